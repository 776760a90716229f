// The compressed data of one image: a PhotoCD image pack or raw PhotoYCC 4:2:0 rows, in memory or through
// the data-loading procedure. Every read is checked against the end of the data.
#pragma once

#include "frame/bytes/data_source.h"

namespace zv::photocd {

inline constexpr size_t kSectorBytes = 2048;

class PackData {
public:
    void Attach(const BandDecodeParams& params);
    // Over the data of a CompressedImageSize call.
    void Attach(ImageDescHandle desc, const uint8_t* data, int32_t bytes, const DataLoadHook* hook);

    bool InMemory() const { return source_.InMemory(); }
    uint64_t Size() const { return source_.Size(); }

    // kBadImageData where the bytes are not all there; the procedure's failure is kDataProcFailed.
    Result ReadAt(uint64_t position, MutableBytes out);
    // In memory only: the bytes themselves.
    Result ViewAt(uint64_t position, uint64_t count, Bytes* out) const;

private:
    DataSource source_;
    Bytes memory_;
};

// Where a pack keeps what the decoder reads.
inline constexpr uint64_t kPackMarkOffset = 0x800;
inline constexpr uint64_t kSectorFieldsOffset = 0x1603;
inline constexpr uint64_t kHeaderBytes = 3 * kSectorBytes;
inline constexpr uint64_t kBaseSectionEnd = 384 * kSectorBytes;

struct PackHeader {
    bool isRaw = false;
    uint16_t sectors4Base = 0;   // where the 4Base section ends and the 16Base section begins
    uint16_t sectors16Base = 0;  // where the 16Base section ends
};

// Raw data when the description's size is that of raw rows, or it is 0 for a 192x128 image without the
// pack's mark; a pack when the mark is there; otherwise kBadImageData.
Result ProbeHeader(PackData& data, const ImageDesc& desc, PackHeader* out);

// The base images of a pack: their width, height and offset.
struct BaseImage {
    int width;
    int height;
    uint64_t offset;
};
bool FindBaseImage(int width, BaseImage* out);

}  // namespace zv::photocd
