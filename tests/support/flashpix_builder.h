// Writers of compound files and of FlashPix files with known pixels.
#pragma once

#include <map>
#include <variant>

#include "tests/support/images.h"

namespace zv::test {

using ClassId = std::array<uint8_t, 16>;
inline constexpr ClassId kImageViewClass{0x00, 0x67, 0x61, 0x56, 0x54, 0xC1, 0xCE, 0x11,
                                         0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};

// Streams by path, "storage/stream"; those below the cutoff go into the mini stream.
struct CompoundFile {
    std::map<std::string, Data> streams{};
    ClassId rootClass = kImageViewClass;
    uint32_t miniCutoff = 4096;

    // Where the parts landed: each stream's first sector, and the entry of each name.
    struct Layout {
        std::map<std::string, uint32_t> firstSector;
        std::map<std::string, uint32_t> entry;
        uint32_t directorySector = 0;
    };
    Data Build(Layout* layout = nullptr) const;
};

// The byte offset of a sector, and of a sector's entry in the first FAT sector (sector 0).
constexpr size_t SectorOffset(uint32_t sector) {
    return 512 + size_t{sector} * 512;
}
constexpr size_t FatEntryOffset(uint32_t sector) {
    return SectorOffset(0) + 4 * size_t{sector};
}
constexpr size_t EntryOffset(uint32_t directorySector, uint32_t entry) {
    return SectorOffset(directorySector) + 128 * size_t{entry};
}

// A property set of one section. Vectors of u32 and of floats, blobs and wide strings, or a value of any
// type given by its bytes.
struct RawValue {
    uint32_t type;
    Data bytes;
};
using PropertyInput =
    std::variant<uint32_t, float, std::vector<uint32_t>, std::vector<float>, Data, std::u16string, RawValue>;
Data PropertySet(const std::map<uint32_t, PropertyInput>& values);

enum class Coding { kRaw, kFlat, kJPEG, kSharedJPEG };

struct FlashPixInput {
    Image image;
    int channels = 3;  // 1 grey, 3 colour, 4 colour and opacity
    int space = 3;     // 3 RGB, 2 PhotoYCC
    Coding coding = Coding::kRaw;
    std::u16string title{};
    std::optional<Data> profile{};
    std::map<uint32_t, PropertyInput> transform{};
    std::map<uint32_t, PropertyInput> contents{};  // more of the Image Contents
    std::map<uint32_t, PropertyInput> info{};      // more of the Image Info
    uint32_t miniCutoff = 4096;
    bool jpegAsStored = false;  // JPEG channels as they are, without YCbCr
};

// The file, and its levels, smallest first: each the even pixels of the next.
Data FlashPixFile(const FlashPixInput& input, std::vector<Image>* levels = nullptr,
                  CompoundFile::Layout* layout = nullptr);
CompoundFile FlashPixStreams(const FlashPixInput& input, std::vector<Image>* out = nullptr);

// A 64x64 JPEG tile and the tables it leaves out, each a whole stream. Colour is coded as YCbCr made from
// RGB, or with `asStored` the channels as they are; four channels put the opacity last.
struct SharedTile {
    Data tables;
    Data tile;
};
SharedTile EncodeSharedTile(const Image& tile, int channels = 3, bool asStored = false);

}  // namespace zv::test
