/*
 * Copies decoded tiles into the destination's pixel layout and converts a band of pixels in place
 * to display colours, applying a view's colour twist and contrast. ChooseConversion picks the
 * conversion for a colour mode and fills the lookup tables it needs; RunConversion then applies
 * it, and expects the same view, mode and tables. The tables are kept between calls and built when
 * first needed. A twist that ignores its input can be reduced to a constant colour, which the fill
 * functions write instead of tile data.
 */
#include "flashpix/colour.h"

#include <cmath>

#include "flashpix/errors.h"

namespace zv::flashpix {
namespace {

// Source rows lie this many pixels apart, even where the target takes fewer columns.
constexpr int kTileSide = 64;

// The display curve of PhotoYCC, from 8-bit RGB as the matrices make it (up to 360) to display values.
constexpr std::array<uint8_t, 361> kPhotoYccCurve{
    0,   1,   1,   2,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  22,  23,  24,  25,  26,  28,  29,  30,  31,  33,  34,  35,  36,  38,  39,  40,  41,  43,  44,
    45,  47,  48,  49,  51,  52,  53,  55,  56,  57,  59,  60,  61,  63,  64,  65,  67,  68,  70,  71,  72,
    74,  75,  76,  78,  79,  81,  82,  83,  85,  86,  88,  89,  91,  92,  93,  95,  96,  98,  99,  101, 102,
    103, 105, 106, 108, 109, 111, 112, 113, 115, 116, 118, 119, 121, 122, 123, 125, 126, 128, 129, 130, 132,
    133, 134, 136, 137, 138, 140, 141, 142, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157, 158, 159,
    160, 162, 163, 164, 165, 166, 168, 169, 170, 171, 172, 174, 175, 176, 177, 178, 179, 180, 182, 183, 184,
    185, 186, 187, 188, 189, 190, 191, 192, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 204, 205,
    206, 207, 208, 209, 210, 211, 212, 213, 213, 214, 215, 216, 217, 217, 218, 219, 220, 221, 221, 222, 223,
    223, 224, 225, 225, 226, 227, 227, 228, 229, 229, 230, 230, 231, 231, 232, 233, 233, 234, 234, 235, 235,
    236, 236, 236, 237, 237, 238, 238, 238, 239, 239, 240, 240, 240, 241, 241, 241, 242, 242, 242, 242, 243,
    243, 243, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246, 246, 246, 247, 247, 247, 247, 247,
    247, 248, 248, 248, 248, 248, 248, 249, 249, 249, 249, 249, 249, 249, 249, 249, 250, 250, 250, 250, 250,
    250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 251, 252, 252,
    252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253,
    253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255,
};

// The matrices are stored row by row, with the offsets in elements 3, 7 and 11 and a last row of 0
// 0 0 1.
constexpr Matrix4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// This and the next matrix undo each other: 1 / 181.9 is about 0.005498, and 156 / 111.4 is about
// 1.4.
constexpr Matrix4 kNormToYcc8{181.9f, 0, 0, 0, 0, 111.4f, 0, 156.0f, 0, 0, 135.64f, 137.0f, 0, 0, 0, 1};
constexpr Matrix4 kYcc8ToNorm{0.005498f, 0, 0,         0,      0, 0.008977f, 0, -1.4f,
                              0,         0, 0.007373f, -1.01f, 0, 0,         0, 1};
// Red is Y + C2, green is Y - 0.194 C1 - 0.509 C2 and blue is Y + C1. In the inverse below, C1 is
// blue less Y and C2 is red less Y.
constexpr Matrix4 kYccToRgb{1, 0, 1, 0, 1, -0.194f, -0.509f, 0, 1, 1, 0, 0, 0, 0, 0, 1};
constexpr Matrix4 kRgbToYcc{0.299f, 0.587f,  0.114f,  0, -0.299f, -0.587f, 0.886f, 0,
                            0.701f, -0.587f, -0.114f, 0, 0,       0,       0,      1};
constexpr Matrix4 kRgb8ToNorm{0.004047f, 0, 0, 0, 0, 0.004047f, 0, 0, 0, 0, 0.004047f, 0, 0, 0, 0, 1};
constexpr Matrix4 kNormToRgb8{247.1f, 0, 0, 0, 0, 247.1f, 0, 0, 0, 0, 247.1f, 0, 0, 0, 0, 1};

// The place of value 0 in the clamp table; the entries before it serve negative sums.
constexpr int kClampOffset = 2880;
constexpr size_t kTableLength = 2048;

// A x B, with B acting first.
Matrix4 Times(const Matrix4& a, const Matrix4& b) {
    Matrix4 product = kIdentity;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The last row of `b` is taken as 0 0 0 1, so a's own offset enters the last column
            // once. The product's last row stays that of the identity.
            float sum = j == 3 ? a[i * 4 + 3] : 0.0f;
            for (int k = 0; k < 3; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
            product[i * 4 + j] = sum;
        }
    }
    return product;
}

Matrix4 YccMatrix(const Matrix4& twist) {
    // Read from right to left: bytes to normalised YCC, the twist, then RGB and its byte scale.
    return Times(Times(Times(kNormToRgb8, kYccToRgb), twist), kYcc8ToNorm);
}

Matrix4 RgbMatrix(const Matrix4& twist) {
    // The twist works on YCC, so RGB is taken there first and back afterwards.
    return Times(Times(Times(Times(kNormToRgb8, kYccToRgb), twist), kRgbToYcc), kRgb8ToNorm);
}

bool IsYcc(uint32_t mode) {
    return OneOf(mode, kModeYCC, kModeYCCA);
}

bool IsRgb(uint32_t mode) {
    return OneOf(mode, kModeRGB, kModeRGBA);
}

Result BuildYccTables(ConversionTables& tables) {
    // The factors are constants, so tables once built serve every view.
    if (!tables.ycc.empty()) return kOk;
    tables.ycc.resize(5 * kTableLength);
    // The factors are products of the matrices above times 65536: 247.1 * 0.005498 is about
    // 1.3585, which gives 89034. Shifting by 13 instead of 16 leaves the entries in eighths of a
    // step, which the clamp table rounds away.
    constexpr std::array<int64_t, 5> kFactors{89034, 119398, -28202, -60774, 145373};
    for (size_t table = 0; table < kFactors.size(); ++table) {
        for (size_t i = 0; i < kTableLength; ++i) {
            tables.ycc[table * kTableLength + i] = static_cast<int32_t>((int64_t(i) * kFactors[table]) >> 13);
        }
    }
    return kOk;
}

Result BuildClampTable(ConversionTables& tables) {
    if (!tables.clamp.empty()) return kOk;
    tables.clamp.assign(11520, 255);
    std::fill_n(tables.clamp.begin(), kClampOffset, 0);
    // Sums arrive in eighths, so adding 4 before the shift rounds to the nearest step: 1977 gives
    // entry 247 of the curve. Sums below 0 find the zeros filled in above, and those past the
    // curve find 255.
    for (int k = 0; k < 2876; ++k) tables.clamp[kClampOffset + k] = kPhotoYccCurve[(k + 4) >> 3];
    std::fill_n(tables.clamp.begin() + 5756, 4, kPhotoYccCurve[359]);
    return kOk;
}

// A power curve that leaves the level 0.43 where it is. Contrast above 1 darkens what lies below
// that level and brightens what lies above: with contrast 2, entry 55 becomes 27.
uint8_t ContrastEntry(int i, float contrast) {
    const double knee = 0.4300000071525574;
    double t = knee * std::pow((i / 256.0) / knee, double{contrast});
    // Without this cap a full level would scale to 256; 0.999 * 256 truncates to 255.
    if (t >= 1.0) t = 0.9990000128746033;
    return static_cast<uint8_t>(TruncatedWithin(256 * t, 0, 255));
}

Result BuildContrastTable(float contrast, ConversionTables& tables) {
    // Unlike the other tables this one depends on the view, so it is rebuilt when the contrast
    // differs from the one it was made for.
    if (!tables.contrast.empty() && tables.contrastValue == contrast) return kOk;
    tables.contrast.resize(256);
    for (int i = 0; i < 256; ++i) tables.contrast[i] = ContrastEntry(i, contrast);
    tables.contrastValue = contrast;
    return kOk;
}

// Every pixel of the band.
template <class Action>
void ForEachPixel(const FPXRegionRecord& record, size_t pixelBytes, Action action) {
    for (uint32_t y = 0; y < record.rows; ++y) {
        uint8_t* pixel = record.bandBase + size_t{y} * record.rowBytes;
        for (uint32_t x = 0; x < record.columns; ++x, pixel += pixelBytes) action(pixel);
    }
}

void RunYccTables(const ConversionTables& tables, const FPXRegionRecord& record) {
    const int32_t* a = &tables.ycc[0];
    const int32_t* b = &tables.ycc[kTableLength];
    const int32_t* c = &tables.ycc[2 * kTableLength];
    const int32_t* d = &tables.ycc[3 * kTableLength];
    const int32_t* e = &tables.ycc[4 * kTableLength];
    // Pointing at value 0 lets negative sums index directly. With byte inputs the sums run from
    // -2768 to 4528, well within the table.
    const uint8_t* clamp = tables.clamp.data() + kClampOffset;
    ForEachPixel(record, 4, [&](uint8_t* pixel) {
        const int y = a[pixel[1]];
        // Both chroma bytes are read before the writes below, because the result goes back into
        // the same pixel.
        const uint8_t c1 = pixel[2];
        const uint8_t c2 = pixel[3];
        // The constants are the chroma offsets in eighths: 247.1 * 1.01 * 8 is about 1997. For Y
        // 182 and C2 137, red is 1978 + 1996 - 1997 = 1977. Byte 0, the alpha, is left alone.
        pixel[1] = clamp[y + b[c2] - 1997];
        pixel[2] = clamp[y + c[c1] + d[c2] + 1553];
        pixel[3] = clamp[y + e[c1] - 2768];
    });
}

Result RunGeneral(const ViewTransform& view, const ConversionTables& tables, uint32_t mode,
                  const FPXRegionRecord& record) {
    if (OneOf(mode, kModeGrey, kModeAlpha, kModeGreyAlpha)) return kOk;
    if (!IsYcc(mode) && !IsRgb(mode)) return kUnsupportedColour;
    const bool hasContrast = view.contrast && *view.contrast != 1.0f;
    // The table is not built here; ChooseConversion must have done it.
    if (hasContrast && tables.contrast.empty()) return kBadParameter;
    const bool hasTwist = view.colorTwist && !IsIdentity(*view.colorTwist);
    const Matrix4 twist = hasTwist ? *view.colorTwist : kIdentity;
    const Matrix4 m = IsYcc(mode) ? YccMatrix(twist) : hasTwist ? RgbMatrix(twist) : kIdentity;
    // The curve takes PhotoYCC's whole range, up to 360; RGB stays within a byte.
    const float top = IsYcc(mode) ? 360.0f : 255.0f;

    ForEachPixel(record, 4, [&](uint8_t* pixel) {
        const int alpha = pixel[0];
        std::array<float, 3> x{float(pixel[1]), float(pixel[2]), float(pixel[3])};
        if (mode == kModeYCCA && alpha != 0) {
            // The channels are divided by alpha first, since the matrix offsets suit full-strength
            // colour: 91 at alpha 128 becomes about 181. Alpha is multiplied back in before the
            // curve. At alpha 0 the division is left out, and the later product is 0.
            for (float& channel : x) channel *= 255.0f / alpha;
        }
        std::array<float, 3> v = x;
        if (hasTwist || IsYcc(mode)) {
            for (int i = 0; i < 3; ++i) {
                const float sum = m[i * 4] * x[0] + m[i * 4 + 1] * x[1] + m[i * 4 + 2] * x[2] + m[i * 4 + 3];
                // The bound keeps a YCC value a valid index, as the curve's last entry is number
                // 360.
                v[i] = static_cast<float>(TruncatedWithin(sum, 0, static_cast<int>(top)));
            }
        }
        for (int i = 0; i < 3; ++i) {
            int value = static_cast<int>(v[i]);
            if (mode == kModeYCC) {
                value = kPhotoYccCurve[value];
            } else if (mode == kModeYCCA) {
                value = kPhotoYccCurve[TruncatedWithin(v[i] * alpha / 255.0f, 0, 360)];
            }
            // Contrast works on display values, so it comes after the curve.
            if (hasContrast) value = tables.contrast[std::clamp(value, 0, 255)];
            pixel[1 + i] = static_cast<uint8_t>(value);
        }
    });
    return kOk;
}

}  // namespace

float ContrastOfByte(float value, float contrast) {
    // Computes the one entry directly, so no contrast table has to exist. The value is cut to a
    // whole byte first.
    return ContrastEntry(TruncatedWithin(value, 0, 255), contrast);
}

bool IsIdentity(const Matrix4& matrix) {
    // The comparison is exact: a matrix that differs by a rounding error counts as a twist.
    return matrix == kIdentity;
}

std::optional<Colour3> ConstantTwist(const Matrix4& m) {
    // With these elements zero the result no longer depends on the input colour, and the offsets
    // alone remain. A single other value, or a last element that is not 1, gives an empty answer.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) {
        if (m[i] != 0.0f) return {};
    }
    if (m[15] != 1.0f) return {};
    return Colour3{m[3], m[7], m[11]};
}

std::array<int, 3> YccConstant(const Colour3& c) {
    // Putting the colour into the offsets of an identity lets Times scale it and add the byte
    // offsets: {1, 0, 0} gives 181, 156, 137.
    Matrix4 constant = kIdentity;
    constant[3] = c[0];
    constant[7] = c[1];
    constant[11] = c[2];
    const Matrix4 ycc = Times(kNormToYcc8, constant);
    const auto at = [](float value) { return TruncatedWithin(value, -65536, 65536); };
    return {at(ycc[3]), at(ycc[7]), at(ycc[11])};
}

std::array<int, 3> RgbConstant(const Colour3& c) {
    // Results may lie outside a byte; FillConstantWithOpacity clamps after it has applied the
    // opacity. The sums are the rows of kYccToRgb written out, so {1, 0, 0} gives 247 three times.
    const auto at = [](float value) { return TruncatedWithin(247.1f * value, -65536, 65536); };
    return {at(c[0] + c[2]), at(c[0] - 0.194f * c[1] - 0.509f * c[2]), at(c[0] + c[1])};
}

Result ChooseConversion(const ViewTransform& view, ConversionTables& tables, uint32_t mode,
                        FPXRegionRecord& record, Conversion* out) {
    *out = Conversion::kNone;
    const bool hasContrast = view.contrast && *view.contrast != 1.0f;
    const bool hasTwist = view.colorTwist && !IsIdentity(*view.colorTwist);
    const bool hasConstant = view.constantColor.has_value();
    const PixelFormat working = record.WorkingFormat();
    // RGB and grey are already display values, so without contrast or a twist they need nothing.
    if (!hasContrast && !hasTwist && !IsYcc(mode)) return kOk;

    if (OneOf(mode, kModeGrey, kModeGreyAlpha)) {
        // A twist alone does not change grey.
        if (!hasContrast) return kOk;
        TRY(BuildContrastTable(*view.contrast, tables));
        *out = working == 32 || mode == kModeGreyAlpha ? Conversion::kGreyContrastTo32
                                                       : Conversion::kGreyContrast;
        return kOk;
    }
    // This changes the caller's record: a constant colour is written as four-byte pixels, so the
    // destination becomes 32 bits deep unless it works in 8.
    if (hasConstant && working != 8) record.dstPixMap.pixelFormatCode = 32;

    if (!hasContrast) {
        if (hasTwist) {
            // The conversion stays kNone, because a constant colour needs no twist applied to the
            // band.
            if (hasConstant) return kOk;
            if (!IsYcc(mode) && !IsRgb(mode)) return kUnsupportedColour;
            *out = IsYcc(mode) ? Conversion::kYccTwist : Conversion::kRgbTwist;
            return kOk;
        }
        if (IsRgb(mode)) return kOk;
        if (!IsYcc(mode)) return kUnsupportedColour;
        *out = mode == kModeYCC ? Conversion::kYccTables : Conversion::kYccaGeneral;
    } else if (!hasTwist) {
        if (!IsYcc(mode) && !IsRgb(mode)) return kUnsupportedColour;
        TRY(BuildContrastTable(*view.contrast, tables));
        *out = mode == kModeYCC    ? Conversion::kYccContrast
               : mode == kModeYCCA ? Conversion::kYccaContrast
                                   : Conversion::kRgbContrast;
    } else if (!hasConstant) {
        // With contrast, a twist and a constant colour together, no branch is taken and kNone
        // stands.
        TRY(BuildContrastTable(*view.contrast, tables));
        *out = Conversion::kTwistAndContrast;
    }
    if (*out == Conversion::kYccTables || *out == Conversion::kYccaGeneral) {
        TRY(BuildYccTables(tables));
        TRY(BuildClampTable(tables));
    }
    return kOk;
}

// With a twist and a constant colour, contrast reaches the constant instead: see the tile reader.
Result RunConversion(const ViewTransform& view, const ConversionTables& tables, uint32_t mode,
                     Conversion kind, const FPXRegionRecord& record) {
    switch (kind) {
        case Conversion::kNone: return kOk;
        case Conversion::kYccTables:
            // Empty tables mean that ChooseConversion has not prepared them for this conversion.
            if (tables.ycc.empty() || tables.clamp.empty()) return kBadParameter;
            RunYccTables(tables, record);
            return kOk;
        case Conversion::kGreyContrast:
            // Grey of one byte is stored inverted, as CopyGreyTo8 writes it, so it is turned back
            // for the lookup and inverted again. A stored 200 is grey 55; contrast 2 makes that
            // 27, stored as 228.
            ForEachPixel(record, 1, [&](uint8_t* pixel) { *pixel = 255 - tables.contrast[255 - *pixel]; });
            return kOk;
        case Conversion::kGreyContrastTo32:
        case Conversion::kRgbContrast:
            ForEachPixel(record, 4, [&](uint8_t* pixel) {
                // Starting at 1 leaves the alpha byte as it is.
                for (int i = 1; i < 4; ++i) pixel[i] = tables.contrast[pixel[i]];
            });
            return kOk;
        default: return RunGeneral(view, tables, mode, record);
    }
}

TileTarget TargetOf(const FPXRegionRecord& record) {
    // The size is that of the clip, so a tile cut off at an edge copies fewer columns and rows.
    return {record.tileDest, record.rowBytes, record.tileClip.Width(), record.tileClip.Height()};
}

namespace {

// The target must be no larger than a tile when there is source data. With SourceBytes 0 the
// source pointer never moves, so the fills can pass null and ignore it.
template <size_t SourceBytes, size_t DestBytes, class Convert>
void CopyTile(const uint8_t* tile, const TileTarget& target, Convert convert) {
    for (int y = 0; y < target.height; ++y) {
        const uint8_t* from = tile + size_t(y) * kTileSide * SourceBytes;
        uint8_t* to = target.dest + y * target.rowBytes;
        for (int x = 0; x < target.width; ++x, from += SourceBytes, to += DestBytes) convert(from, to);
    }
}

}  // namespace

void CopyRgb24(const uint8_t* tile, const TileTarget& target) {
    CopyTile<3, 4>(tile, target, [](const uint8_t* s, uint8_t* d) {
        // The first byte is 0 here, whereas CopyGreyTo32 writes 255.
        d[0] = 0;
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    });
}

void CopyFourChannel(const uint8_t* tile, const TileTarget& target) {
    CopyTile<4, 4>(tile, target, [](const uint8_t* s, uint8_t* d) {
        // Opacity comes last in the source and first in the destination.
        d[0] = s[3];
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    });
}

void CopyGreyTo32(const uint8_t* tile, const TileTarget& target) {
    CopyTile<1, 4>(tile, target, [](const uint8_t* s, uint8_t* d) {
        d[0] = 255;
        d[1] = d[2] = d[3] = s[0];
    });
}

void CopyGreyTo8(const uint8_t* tile, const TileTarget& target) {
    CopyTile<1, 1>(tile, target, [](const uint8_t* s, uint8_t* d) { d[0] = 255 - s[0]; });
}

void FillConstant(const Colour3& constant, const TileTarget& target) {
    std::array<uint8_t, 3> bytes;
    for (int i = 0; i < 3; ++i) bytes[i] = static_cast<uint8_t>(TruncatedWithin(constant[i], 0, 255));
    // Writes from the second byte on, so whatever the alpha byte held stays; FillPixel replaces
    // all four.
    CopyTile<0, 4>(nullptr, target, [&](const uint8_t*, uint8_t* d) { std::ranges::copy(bytes, d + 1); });
}

void FillConstantWithOpacity(const std::array<int, 3>& c, const uint8_t* tile, const TileTarget& target) {
    CopyTile<4, 4>(tile, target, [&](const uint8_t* s, uint8_t* d) {
        const int alpha = s[3];
        d[0] = static_cast<uint8_t>(alpha);
        if (alpha == 255 || alpha == 0) {
            for (int i = 0; i < 3; ++i)
                d[1 + i] = alpha == 0 ? 0 : static_cast<uint8_t>(std::clamp(c[i], 0, 255));
            return;
        }
        // Opacity becomes a fraction of 65536: alpha 128 gives 32896, which takes a channel of 200
        // to 100. The constants can reach 65536, so the product needs 64 bits. Clamping follows
        // the scaling, so a channel of 400 still gives 200 at that alpha.
        const int64_t f = int64_t{alpha} * 65536 / 255;
        for (int i = 0; i < 3; ++i)
            d[1 + i] = static_cast<uint8_t>(std::clamp<int64_t>((f * c[i] + 128) >> 16, 0, 255));
    });
}

void FillPixel(const std::array<uint8_t, 4>& pixel, const TileTarget& target) {
    CopyTile<0, 4>(nullptr, target, [&](const uint8_t*, uint8_t* d) { std::ranges::copy(pixel, d); });
}

}  // namespace zv::flashpix
