// Depth codes, pixel formats, colour tables and pixel maps.
#pragma once

#include "frame/host/memory.h"

namespace zv {

// 0 automatic; 1, 2, 4, 8 indexed; 16 RGB 5-5-5; 24 RGB; 32 ARGB; 33, 34, 36, 40 grey of (code - 32) bits, on
// which 0 is white.
using DepthCode = int16_t;

// A depth code or one of the codes below. Pixels of depth 24 take four bytes, a spare one first, and like all
// others are stored big-endian.
using PixelFormat = uint32_t;

inline constexpr PixelFormat kGrey16 = "b16g"_cc;       // 0 is black
inline constexpr PixelFormat kAlphaGrey16 = "b32a"_cc;  // alpha, then grey
inline constexpr PixelFormat kRGB48 = "b48r"_cc;
inline constexpr PixelFormat kARGB64 = "b64a"_cc;
inline constexpr PixelFormat kCMYK = "cmyk"_cc;
inline constexpr PixelFormat kLittle555 = "L555"_cc;
inline constexpr PixelFormat kLittle565 = "L565"_cc;

constexpr bool IsGreyDepth(int64_t depth) {
    return OneOf(depth, 33, 34, 36, 40);
}

constexpr bool IsIndexedDepth(int64_t depth) {
    return OneOf(depth, 1, 2, 4, 8);
}

// The depth code of an image whose pixels have that format.
constexpr DepthCode DepthOfFormat(PixelFormat format) {
    switch (format) {
        case kGrey16: return 40;
        case kRGB48:
        case kCMYK: return 24;
        case kAlphaGrey16:
        case kARGB64: return 32;
        case kLittle555:
        case kLittle565: return 16;
        default: return static_cast<DepthCode>(format);
    }
}

// The bytes that hold a row of pixels, without padding.
constexpr size_t PackedRowBytes(size_t width, size_t bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

// Bits per pixel in memory; 0 for an unknown format.
int HostImgPixelFormatDepth(PixelFormat format);

struct PixelFormatInfo {
    uint32_t size = sizeof(PixelFormatInfo);
    uint32_t flags = 0;
    uint16_t bitsPerPixel = 0;
};

Result HostImgSetPixelFormatInfo(PixelFormat format, const PixelFormatInfo& info);

struct ColorTableEntry {
    uint16_t value = 0;
    HostRGB rgb;
};

// The block always has room for 256 entries; those past the last are black.
struct ColorTable {
    uint32_t seed = 0;  // a standard table's is its depth code
    uint16_t flags = 0;
    int16_t ctSize = 0;  // entries minus 1
    std::array<ColorTableEntry, 256> entries;

    size_t Count() const { return std::clamp(ctSize + 1, 0, 256); }
};
using ColorTableHandle = HandleTo<ColorTable>;

// A table of 1 to 256 black entries with a seed of its own.
Result HostDrawNewColorTable(size_t count, ColorTableHandle* out);
// A copy of the standard table of an indexed or grey depth.
Result HostDrawGetColorTable(DepthCode depth, ColorTableHandle* out);
void HostDrawDisposeColorTable(ColorTableHandle table);
uint32_t HostDrawNewColorSeed();

struct PixMap {
    uint8_t* pixelBase = nullptr;  // the pixel at the frame's top left
    int32_t rowBytes = 0;
    HostRect frameRect{};
    Fixed horizRes = Resolution{}.horizontal;
    Fixed vertRes = Resolution{}.vertical;
    int16_t pixelSize = 0;
    PixelFormat pixelFormatCode = 0;  // 0: pixelSize says it all
    ColorTableHandle colorTable{};    // null: the standard one

    PixelFormat Format() const { return pixelFormatCode != 0 ? pixelFormatCode : pixelSize; }
};

ptrdiff_t HostImgPixMapPtrRowBytes(const PixMap& map);

}  // namespace zv
