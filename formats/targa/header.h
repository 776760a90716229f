// The Targa file header, which the importer and the decompressor both read. All fields are little-endian.
#pragma once

#include "frame/host/pixels.h"

namespace zv::targa {

inline constexpr FourCC kCodecType = "tga "_cc;
inline constexpr size_t kHeaderSize = 18;

// Bits of the image descriptor.
inline constexpr uint8_t kTopRowFirst = 0x20;
inline constexpr uint8_t kRightToLeft = 0x10;

struct Header {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;

    bool IsRunLength() const { return imageType & 8; }
    bool IsGrey() const { return (imageType & 7) == 3; }
    bool IsColorMapped() const { return (imageType & 7) == 1; }
    // 15-bit entries take two bytes, as 16-bit ones do.
    size_t MapEntryBytes() const { return std::max((mapEntryBits + 7) / 8, 1); }
    uint64_t MapOffset() const { return kHeaderSize + idLength; }
    uint64_t MapBytes() const { return uint64_t{mapLength} * MapEntryBytes(); }
};

Header ParseHeader(Bytes bytes);

// The header's fields that the importer insists on, and the depth code of the image they describe.
Result CheckHeader(const Header& header, DepthCode* depth);

// The colour of a map entry of that many bytes: grey, 5-5-5, or blue, green, red and perhaps alpha.
HostRGB MapEntryColor(Bytes entry);

// Bytes of a pixel in the file for a description of that depth; 0 for a depth that Targa cannot hold.
size_t FilePixelBytes(DepthCode depth);

}  // namespace zv::targa
