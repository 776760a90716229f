// How decoded tiles become the host's pixels: the tile copiers, the choice of a conversion from the source's
// mode and the view's colour twist and contrast, and the passes over a band that run it.
#pragma once

#include <vector>

#include "flashpix/records.h"

namespace zv::flashpix {

// A value from a file, cut toward zero and held within the bounds; NaN is 0.
inline int TruncatedWithin(double value, int low, int high) {
    if (!(value == value)) return 0;
    return static_cast<int>(std::clamp(value, double(low), double(high)));
}

// 4x4, row by row; the last row is 0 0 0 1.
using Matrix4 = std::array<float, 16>;
using Colour3 = std::array<float, 3>;

// What a view's Transform asks for; each absent unless the file has it.
struct ViewTransform {
    std::optional<float> aspectRatio;
    std::optional<float> filteringValue;
    std::optional<float> contrast;
    std::optional<std::array<float, 4>> regionOfInterest;
    std::optional<Matrix4> affine;
    std::optional<Matrix4> colorTwist;
    std::optional<Colour3> constantColor;  // when the twist gives every input one colour
};

// Built by the first read that needs them, and kept with the view.
struct ConversionTables {
    std::vector<int32_t> ycc;    // five arrays of 2048
    std::vector<uint8_t> clamp;  // the display curve, from an offset of 2880
    float contrastValue = 1.0f;
    std::vector<uint8_t> contrast;  // 256 entries, once built
};

enum class Conversion {
    kNone,
    kTwistAndContrast,
    kYccTables,
    kYccaGeneral,
    kYccContrast,
    kYccaContrast,
    kRgbTwist,
    kYccTwist,
    kGreyContrast,
    kGreyContrastTo32,
    kRgbContrast,
};

Result ChooseConversion(const ViewTransform& view, ConversionTables& tables, uint32_t mode,
                        FPXRegionRecord& record, Conversion* out);
Result RunConversion(const ViewTransform& view, const ConversionTables& tables, uint32_t mode,
                     Conversion kind, const FPXRegionRecord& record);

bool IsIdentity(const Matrix4& matrix);
// A value of a constant colour, taken as a byte, through the contrast curve.
float ContrastOfByte(float value, float contrast);
// The colour of a twist whose 3x3 part is zero: its translation column.
std::optional<Colour3> ConstantTwist(const Matrix4& matrix);
std::array<int, 3> YccConstant(const Colour3& constant);
std::array<int, 3> RgbConstant(const Colour3& constant);

// A tile's part in `record.tileClip`, from the tile's 64x64 pixels into the destination at `tileDest`.
struct TileTarget {
    uint8_t* dest;
    size_t rowBytes;
    int width;
    int height;
};
TileTarget TargetOf(const FPXRegionRecord& record);

void CopyRgb24(const uint8_t* tile, const TileTarget& target);
void CopyFourChannel(const uint8_t* tile, const TileTarget& target);
void CopyGreyTo32(const uint8_t* tile, const TileTarget& target);
void CopyGreyTo8(const uint8_t* tile, const TileTarget& target);
void FillConstant(const Colour3& constant, const TileTarget& target);
void FillConstantWithOpacity(const std::array<int, 3>& constant, const uint8_t* tile,
                             const TileTarget& target);
void FillPixel(const std::array<uint8_t, 4>& pixel, const TileTarget& target);

}  // namespace zv::flashpix
