// What the codecs have in common.
#pragma once

#include <optional>

#include "frame/host/codec.h"
#include "frame/pixel_rows.h"
#include "frame/storage.h"

namespace zv {

Result LoadCodecInfo(ComponentInstance instance, ResourceId id, CodecInfoRecord& out);

template <ResourceId id>
Result AnswerCodecInfo(ComponentStorageHeader& self, CodecInfoRecord& out) {
    return LoadCodecInfo(self.instance, id, out);
}

template <uint32_t quality>
Result AnswerTimeAndQuality(ComponentStorageHeader&, const PixMap*, const HostRect*, DepthCode,
                            uint32_t* spatialQuality, uint32_t* temporalQuality, uint32_t* time) {
    StoreIfWanted(spatialQuality, quality);
    StoreIfWanted(temporalQuality, 0);
    StoreIfWanted(time, 0);
    return kOk;
}

inline constexpr auto CodecNormalQuality = AnswerTimeAndQuality<kNormalQuality>;
inline constexpr auto CodecLosslessQuality = AnswerTimeAndQuality<kLosslessQuality>;

inline Result CodecSelectorUnimplemented() {
    return kNotAvailable;
}

// What the PNG and TIFF compressors want for an image of that depth from a source of that format: a depth or
// a 16-bit format, of which only the one that applies is stored. Each out-parameter may be null.
Result PixelFormatBitDepth(DepthCode depth, PixelFormat source, DepthCode* wantedDepth,
                           PixelFormat* wantedFormat, uint32_t* bitsPerPixel);

// The 8-bit samples of each pixel of an image of that depth: one for grey and for 8-bit indices, three for
// RGB, four for ARGB; 0 for any other depth.
constexpr int ChannelsOfDepth(DepthCode depth) {
    switch (depth) {
        case 8:
        case 40: return 1;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// Stores a MaxCompressedSize answer; kOutOfMemory when no block can be that large.
Result AnswerSize(uint64_t size, uint32_t& out);

// Asks for the whole image as one band without padding.
void AskForOneBand(CodecCapsRecord& caps, const ImageDesc& desc);

// Offers the host these destination formats, the preferred one first. `list` keeps them for the host to read.
Result OfferPixelFormats(BandDecodeParams& params, OwnedHandle& list, PixelFormat first,
                         PixelFormat second = 0);

// The source rows of a band; kBadParameter unless the map has the description's size and a known pixel size.
Result GetSourceRows(const BandEncodeParams& params, ConstPixelRows* out);

// The destination rows of a band; kBadParameter unless the map has pixels of that size and room for that
// many, counted from the band's top left.
Result GetBandRows(const BandDecodeParams& params, int pixelSize, int width, int height, PixelRows* out);

// The colours of an image of indices: those of the description's table, or of the standard table of `depth`
// when it has none. Entries past the table's end are black.
Result GetPaletteColors(ImageDescHandle desc, DepthCode depth, std::span<HostRGB> colors);

// Rows `top` to `bottom` of an image, the latter not included.
struct RowRange {
    uint32_t top = 0;
    uint32_t bottom = 0;
};

// The rows of an image of `height` rows that the band's clip can show, widened at each end by the whole part
// of the matrix's horizontal scale, for what the host's resampling reaches. None without a clip.
std::optional<RowRange> RowsUnderClip(const BandDecodeParams& params, uint32_t height);

// A zeroed work buffer of `rows` rows of `rowBytes` each, or of fewer while there is not memory for more;
// answers how many it holds. kOutOfMemory when not even one row can be had.
Result AllocateWorkRows(HostArray<uint8_t>& buffer, size_t rowBytes, size_t rows, size_t* rowsHeld);

// Records a finished compression of `size` bytes, if this band is the last.
void FinishCompressedBand(BandEncodeParams& params, size_t size);

// Tells the progress procedure, if there is one, of the beginning and the end of a scope.
class [[nodiscard]] ProgressScope {
public:
    explicit ProgressScope(const ProgressHook& hook);
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    ~ProgressScope();

    // kAborted when the procedure asks to stop.
    Result Report(int64_t done, int64_t total) const;

private:
    ProgressHook hook_;
};

}  // namespace zv
