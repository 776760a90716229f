// ImportTIFF, the graphics importer of TIFF files, and the reading of its directories.
#pragma once

#include <optional>

#include "frame/importer_support.h"
#include "tiff/entries.h"

namespace zv::tiff {

struct ImportTIFF : ImporterStorage {
    uint8_t storedFlagByte = 0;
};

// Importer flags: count an old-style JPEG thumbnail as the second image, and read directories leniently.
inline constexpr uint32_t kRelaxedFlag = 0x80000000;

// The JPEG compressions, which only relaxed mode takes: the old style of TIFF 6.0, section 22, that Exif
// thumbnails use, and the new one.
inline constexpr uint32_t kOldJPEGCompression = 6;
inline constexpr uint32_t kJPEGCompression = 7;

// A window over the file, read through the importer's target. Every operation opens its own.
class ImportWindow : public FileBytes {
public:
    explicit ImportWindow(const ImportTIFF& self) : self_(self) {}

    Result Open();
    uint64_t Size() const override { return size_; }
    Result Fetch(uint64_t offset, size_t count, Bytes* out) override;

private:
    static constexpr size_t kCapacity = kMaxFetch + 256;

    const ImportTIFF& self_;
    HostArray<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t valid_ = 0;
    uint32_t size_ = 0;
};

// The current image, from GetImageIndex on the target.
Result CurrentImageIndex(const ImportTIFF& self, uint32_t* out);

// What GetImageDesc and the others want of the parser. With a list, the parser is in metadata mode.
struct ParseRequest {
    UserData metadata = nullptr;
    bool wantsColorTable = false;
    bool wantsResolution = false;
    bool wantsProfile = false;
};

struct ParsedImage {
    HostRect bounds{};
    OwnedColorTable colorTable;
    Resolution resolution{};
    DepthCode depth = 0;
    PixelFormat pixelFormat = 0;  // beyond the depth
    uint32_t depthWithoutAlpha = 0;
    uint32_t planar = 0;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    std::optional<uint32_t> rowsPerStrip;
    std::optional<uint32_t> compression;
    uint32_t jpegOffset = 0;  // of an old-style JPEG image, read in relaxed mode
    uint32_t jpegLength = 0;
    bool hasExifIFD = false;
    OwnedHandle profile;
};

Result TIFFParseDirectory(const ImportTIFF& self, const ParseRequest& request, ParsedImage* out);

// The metadata items of a directory (and of its Exif and GPS directories).
Result TIFFDirectoryToUserData(FileBytes& file, const Header& header, const Directory& directory,
                               uint32_t imageIndex, UserData list);

// The raw bytes of a BYTE, ASCII or UNDEFINED tag.
Result TIFFReadTagBytes(FileBytes& file, const TagRecord& tag, OwnedHandle& out);

}  // namespace zv::tiff
