/*
 * Converts rows of luminance and two chroma channels to 32-bit colour, 16-bit colour or 8-bit
 * grey, widening them by 1, 2 or 4 on the way. ConvertRow checks the request and picks a converter
 * compiled for that format, factor and way of finding green, so the pixel loops do not test these
 * again. The colour converters share Convert for the arithmetic and limit its results through the
 * clamp table. ToRGB gives a single pixel without that limit.
 */
#include "photocd/color.h"

#include <bit>
#include <cstring>

namespace zv::photocd {
namespace {

// The host's 16.16 multiply as the conversion uses it: the product shifted right by 16.
inline int32_t Multiply(int32_t a, int32_t b) {
    // The product needs 64 bits. The shift rounds down, so a tiny negative product gives -1, not
    // 0.
    return static_cast<int32_t>((int64_t{a} * b) >> 16);
}

template <bool kHasGreenTable>
inline RGB Convert(const ConversionTables& tables, uint8_t y, uint8_t c1, uint8_t c2) {
    // The ycc table is three runs of 256 entries in 16.16 fixed point: light, the blue part by c1
    // and the red part by c2.
    const int32_t light = tables.ycc[y];
    const int32_t blue = tables.ycc[256 + c1];
    const int32_t red = tables.ycc[512 + c2];
    int32_t green;
    if constexpr (kHasGreenTable) {
        // The green table has 1024 entries for the blue part and 1024 for the red. Each half is
        // centred on 512, so whole parts from -512 to 511 find an entry.
        green = light + tables.green[512 + (blue >> 16)] + tables.green[1024 + 512 + (red >> 16)];
    } else {
        // The factors are about -0.194 and -0.509 in 16.16. A blue part of 100 thus lowers green
        // by about 19.4.
        green = light + Multiply(blue, -12714) + Multiply(red, -33358);
    }
    // The results can lie below 0 or above 255, so callers that store bytes must clamp them.
    return {(light + red) >> 16, green >> 16, (light + blue) >> 16};
}

// A pixel as the four bytes A, R, G, B in memory.
inline uint32_t Pack(uint8_t red, uint8_t green, uint8_t blue) {
    // Building from bytes keeps the order in memory the same on any processor.
    return std::bit_cast<uint32_t>(std::array<uint8_t, 4>{255, red, green, blue});
}

// Halves each channel, dropping the low bit; sums of two halves never carry into the next channel.
inline uint32_t Halve(uint32_t pixel) {
    return (pixel >> 1) & 0x7F7F7F7F;
}

// Two halved alphas of 255 add up to 127 + 127 = 254, so each average gets this ORed in to stay
// opaque.
const uint32_t kAlpha = Pack(0, 0, 0);

template <bool kHasGreenTable, int kFactor>
void ConvertTo32(uint8_t* destination, int count, const uint8_t* y, const uint8_t* c1, const uint8_t* c2,
                 const ConversionTables& tables) {
    const uint8_t* clamp = tables.clamp;
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i) {
        const RGB rgb = Convert<kHasGreenTable>(tables, y[i], c1[i], c2[i]);
        const uint32_t pixel = Pack(Clamp(clamp, rgb.red), Clamp(clamp, rgb.green), Clamp(clamp, rgb.blue));
        // The first pixel has nothing to its left, so it is blended with itself.
        if (i == 0) previous = pixel;
        uint32_t out[kFactor];
        if constexpr (kFactor == 1) {
            out[0] = pixel;
        } else if constexpr (kFactor == 2) {
            out[0] = (Halve(previous) + Halve(pixel)) | kAlpha;
            out[1] = pixel;
        } else {
            // The blends come before the pixel and lead up to it. Going from 0 to 100 in a
            // channel, factor 4 writes 25, 50, 75 and 100.
            const uint32_t middle = (Halve(previous) + Halve(pixel)) | kAlpha;
            out[0] = (Halve(previous) + Halve(middle)) | kAlpha;
            out[1] = middle;
            out[2] = (Halve(middle) + Halve(pixel)) | kAlpha;
            out[3] = pixel;
        }
        // memcpy lets the destination have any alignment.
        std::memcpy(destination + 4 * kFactor * size_t(i), out, sizeof out);
        previous = pixel;
    }
}

// Each channel takes the carry of the pixel before it, which starts at 0 on every row.
template <bool kHasGreenTable, int kFactor>
void ConvertTo16(uint8_t* destination, int count, const uint8_t* y, const uint8_t* c1, const uint8_t* c2,
                 const ConversionTables& tables) {
    const uint8_t* clamp = tables.clamp;
    int carryRed = 0, carryGreen = 0, carryBlue = 0;
    for (int i = 0; i < count; ++i) {
        const RGB rgb = Convert<kHasGreenTable>(tables, y[i], c1[i], c2[i]);
        for (int repeat = 0; repeat < kFactor; ++repeat) {
            const int red = Clamp(clamp, rgb.red - carryRed);
            const int green = Clamp(clamp, rgb.green - carryGreen);
            const int blue = Clamp(clamp, rgb.blue - carryBlue);
            // Spreads the loss of cutting 8 bits to 5 along the row. A steady 103 is stored as 12
            // and leaves a carry of -3; the next pixel becomes 106, stored as 13 with a carry of
            // 2, and the one after 101, stored as 12. Repeated pixels pass through this too, so
            // copies of one source pixel can differ.
            carryRed = 4 - red % 8;
            carryGreen = 4 - green % 8;
            carryBlue = 4 - blue % 8;
            // Five bits per channel with the top bit clear, written high byte first.
            const unsigned word = (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
            uint8_t* out = destination + 2 * (size_t(i) * kFactor + repeat);
            out[0] = static_cast<uint8_t>(word >> 8);
            out[1] = static_cast<uint8_t>(word);
        }
    }
}

template <int kFactor>
void ConvertToGrey(uint8_t* destination, int count, const uint8_t* y, const ConversionTables& tables) {
    // Grey is inverted: full light gives 0 and black gives 255.
    const auto grey = [&](int i) { return uint8_t(255 - Clamp(tables.clamp, tables.ycc[y[i]] >> 16)); };
    unsigned here = count > 0 ? grey(0) : 0;
    for (int i = 0; i < count; ++i) {
        // Unlike the 32-bit converter, this one writes the pixel first and then blends towards the
        // next. From 10 to 20 at factor 4, the second byte is 13 and the fourth 18. The last pixel
        // is repeated, so nothing past the row is read.
        const unsigned next = i + 1 < count ? grey(i + 1) : here;
        uint8_t* out = destination + size_t(i) * kFactor;
        out[0] = static_cast<uint8_t>(here);
        if constexpr (kFactor == 2) {
            out[1] = i + 1 < count ? Mean(here, next) : uint8_t(here);
        } else if constexpr (kFactor == 4) {
            const bool last = i + 1 == count;
            out[1] = last ? uint8_t(here) : uint8_t((3 * here + next + 2) / 4);
            out[2] = last ? uint8_t(here) : Mean(here, next);
            out[3] = last ? uint8_t(here) : uint8_t((here + 3 * next + 2) / 4);
        }
        here = next;
    }
}

template <bool kHasGreenTable>
Result ConvertColor(uint8_t* destination, int pixelSize, int factor, int count, const uint8_t* y,
                    const uint8_t* c1, const uint8_t* c2, const ConversionTables& tables) {
    using Converter =
        void (*)(uint8_t*, int, const uint8_t*, const uint8_t*, const uint8_t*, const ConversionTables&);
    static constexpr Converter k32[] = {ConvertTo32<kHasGreenTable, 1>, ConvertTo32<kHasGreenTable, 2>,
                                        ConvertTo32<kHasGreenTable, 4>};
    static constexpr Converter k16[] = {ConvertTo16<kHasGreenTable, 1>, ConvertTo16<kHasGreenTable, 2>,
                                        ConvertTo16<kHasGreenTable, 4>};
    // Relies on ConvertRow having checked the values: any factor but 1 or 2 counts as 4 here, and
    // any size but 32 as 16.
    const int index = factor == 1 ? 0 : factor == 2 ? 1 : 2;
    (pixelSize == 32 ? k32 : k16)[index](destination, count, y, c1, c2, tables);
    return kOk;
}

}  // namespace

RGB ToRGB(const ConversionTables& tables, uint8_t y, uint8_t c1, uint8_t c2) {
    return tables.green ? Convert<true>(tables, y, c1, c2) : Convert<false>(tables, y, c1, c2);
}

Result ConvertRow(uint8_t* destination, int pixelSize, int factor, int count, const uint8_t* y,
                  const uint8_t* c1, const uint8_t* c2, const ConversionTables& tables) {
    // Bad values are refused before anything is written. Otherwise the row takes count * factor *
    // pixelSize / 8 bytes, so 100 pixels doubled at 16 bits fill 400.
    if (!OneOf(factor, 1, 2, 4) || !OneOf(pixelSize, 8, 16, 32)) return kBadParameter;
    // Grey comes from y alone; c1 and c2 are not read.
    if (pixelSize == 8) {
        if (factor == 1) ConvertToGrey<1>(destination, count, y, tables);
        if (factor == 2) ConvertToGrey<2>(destination, count, y, tables);
        if (factor == 4) ConvertToGrey<4>(destination, count, y, tables);
        return kOk;
    }
    return tables.green ? ConvertColor<true>(destination, pixelSize, factor, count, y, c1, c2, tables)
                        : ConvertColor<false>(destination, pixelSize, factor, count, y, c1, c2, tables);
}

}  // namespace zv::photocd
