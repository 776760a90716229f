// What the two FlashPix components and the reader hand each other: the view record that travels in a
// description, and the record of the band that a region read fills.
#pragma once

#include <optional>

#include "frame/host/codec.h"

namespace zv::flashpix {

// Pixel modes of a source image.
inline constexpr uint32_t kModeGrey = 8;
inline constexpr uint32_t kModeRGB = 24;
inline constexpr uint32_t kModeYCC = "YCC "_cc;
inline constexpr uint32_t kModeYCCA = "YCCA"_cc;
inline constexpr uint32_t kModeRGBA = "RGBA"_cc;
inline constexpr uint32_t kModeGreyAlpha = "16GA"_cc;
inline constexpr uint32_t kModeAlpha = "8Alf"_cc;

struct PixelModeRecord {
    uint32_t pixelMode = kModeRGB;
    uint8_t uncalibrated = 0;
    uint8_t hasAlpha = 0;
    uint16_t bitsPerPixel = 0;
};

// The image's parameters. In the 'fpxt' extension it is 192 bytes, big-endian, field by field.
struct FPXViewRecord {
    uint32_t fullHeight = 0;
    uint32_t fullWidth = 0;
    uint32_t resolutionCount = 0;
    uint32_t levelCount = 0;  // 1 + the halvings of the larger side
    float displayWidth = 0;   // inches, or 0
    float displayHeight = 0;
    float aspectRatio = 0;
    float filteringValue = 0;
    float contrast = 0;
    uint8_t hasRegionOfInterest = 0;
    uint8_t hasAffine = 0;
    std::array<float, 4> regionOfInterest{};  // x, y, width, height; the image's height is 1.0
    std::array<float, 16> affine{};
    std::array<float, 16> colorTwist{};
    PixelModeRecord mode;
    uint8_t hasColorTwist = 0;

    static constexpr size_t kStoredSize = 192;
    std::array<uint8_t, kStoredSize> ToBigEndian() const;
    static FPXViewRecord FromBigEndian(Bytes stored);
};

// The band that a region read draws into, and the tile that it draws at the moment.
struct FPXRegionRecord {
    int16_t firstTileRow = 0;
    int16_t firstTileColumn = 0;
    int16_t endTileRow = 0;  // after the last
    int16_t endTileColumn = 0;
    Port owner = nullptr;
    PixMap dstPixMap;  // its pixelFormatCode is the working format during a read: 8, 32 or 'YCCA'
    uint16_t bandFormatWord = 0;
    int16_t bitsPerPixel = 0;  // 8 or 32
    int32_t tileRowSkip = 0;
    uint32_t rowBytes = 0;
    int16_t tileSkipColumns = 0;
    uint8_t* tileDest = nullptr;
    uint8_t* bandBase = nullptr;
    uint8_t* bandEnd = nullptr;
    HostRect tileClip;  // in band pixels
    HostRect bandRect;  // its top left is 0, 0, on a tile corner
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t rowSkip = 0;

    PixelFormat WorkingFormat() const { return dstPixMap.pixelFormatCode; }
};

}  // namespace zv::flashpix
