// The parts of a Photoshop file (version 1) that the importer describes: the header, the colour table, the
// image resources, the layer records and where the composite image lies. All fields are big-endian.
#pragma once

#include <optional>

#include "frame/importer_support.h"

namespace zv::photoshop {

enum class ColorMode : uint16_t {
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kRGB = 3,
    kCMYK = 4,
    kDuotone = 8,
};

inline constexpr size_t kHeaderSize = 26;

struct PhotoshopHeader {
    uint16_t channels = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t bitsPerChannel = 0;
    ColorMode mode{};
};

// Nothing unless the bytes begin with the signature and version 1.
std::optional<PhotoshopHeader> ReadPhotoshopHeader(Bytes bytes);

// Positions count from the start of the importer's data.
struct PhotoshopLayerRecord {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int16_t channels = 0;
    uint64_t channelsPos = 0;  // of the channel list: each channel's i16 id and u32 data length
    uint64_t dataOffset = 0;   // of the first channel's compression field
    uint64_t dataLength = 0;   // of all its channels
    uint32_t blendKey = 0;
    uint8_t opacity = 0;
    uint8_t clipping = 0;
    uint8_t flags = 0;
    uint64_t namePos = 0;         // of the name's length byte; 0: no name
    uint64_t unicodeNamePos = 0;  // of the data of the 'luni' block; 0: none
};

struct PhotoshopFile {
    PhotoshopHeader header;
    HostArray<PhotoshopLayerRecord> layers;
    OwnedColorTable colorTable;  // of the grey and indexed modes; 0 shows black
    OwnedHandle imageResources;  // the section's data, without its length
    uint16_t compositeCompression = 0;
    uint64_t compositeOffset = 0;  // after the compression field
    uint64_t compositeSize = 0;
    bool mergedAlpha = false;  // the composite's first alpha channel is its transparency
};

Result ParsePhotoshopFile(const ImporterStorage& self, PhotoshopFile* out);

}  // namespace zv::photoshop
