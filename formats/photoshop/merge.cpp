/*
 * Turns one row of decoded channel planes into pixels. The mergers share one signature and differ
 * in plane order, sample width and what becomes of the transparency: some write it out, while the
 * three built on Blend lay the colours over the pixels already in the destination. Two further
 * functions alter planes in place and have to run before a merger reads them. No state is kept
 * between calls.
 */
#include "formats/photoshop/merge.h"

#include <cstring>

#include "frame/bytes/endian.h"
#include "frame/pixel_convert.h"

namespace zv::photoshop {
namespace {

// Calls pixel(samples, destination) with the 8-bit samples of each pixel.
template <size_t Planes, size_t PixelBytes, class Pixel>
void ForEachPixel(const PlaneRows& rows, uint8_t* destination, size_t width, Pixel pixel) {
    const size_t step = rows.sampleBytes;
    for (size_t x = 0; x < width; ++x, destination += PixelBytes) {
        std::array<unsigned, Planes> samples;
        // Samples are big-endian, so the byte at x * step is the high one of a 16-bit sample:
        // 0x1234 gives 0x12.
        for (size_t k = 0; k < Planes; ++k) samples[k] = rows.planes[k][x * step];
        pixel(samples, destination);
    }
}

// Copies the 16-bit samples of the planes, in that order, into each pixel.
template <size_t... Order>
void Interleave16(const PlaneRows& rows, uint8_t* destination, size_t width) {
    constexpr std::array order{Order...};
    for (size_t x = 0; x < width; ++x) {
        for (size_t k = 0; k < order.size(); ++k) {
            // The bytes are copied unchanged, so the pixels stay big-endian. With four planes,
            // pixel 1 begins at byte 2 * (1 * 4 + 0) = 8.
            std::memcpy(destination + 2 * (x * order.size() + k), rows.planes[order[k]] + 2 * x, 2);
        }
    }
}

// Over the destination's colour, with the composed component that `compose` makes of the sample and the
// alpha. Opaque pixels replace the destination, transparent ones leave it alone.
template <class Compose>
void Blend(const PlaneRows& rows, uint8_t* destination, size_t width, Compose compose) {
    ForEachPixel<4, 4>(rows, destination, width, [&](const std::array<unsigned, 4>& s, uint8_t* argb) {
        const unsigned alpha = s[3];
        if (alpha == 0) return;
        argb[0] = 255;
        for (size_t k = 0; k < 3; ++k) {
            // compose returns the colour's share scaled by 255. A straight sample of 200 at alpha
            // 128 over 100 gives (100 * 127 + 200 * 128) / 255 = 150. A premultiplied sample above
            // its alpha can pass 255, hence the cap below.
            const unsigned blended =
                alpha == 255 ? s[k] : (argb[k + 1] * (255 - alpha) + compose(s[k], alpha)) / 255;
            argb[k + 1] = static_cast<uint8_t>(std::min(blended, 255u));
        }
    });
}

}  // namespace

void PhotoshopCopyGrey(const PlaneRows& rows, uint8_t* destination, size_t width) {
    ForEachPixel<1, 1>(rows, destination, width, [](auto& s, uint8_t* grey) { grey[0] = s[0]; });
}

void PhotoshopMergeRGB(const PlaneRows& rows, uint8_t* destination, size_t width) {
    MergePlanes(std::span(rows.planes).first(3), rows.sampleBytes, destination, width);
}

void PhotoshopMergeARGB(const PlaneRows& rows, uint8_t* destination, size_t width) {
    MergePlanes(rows.planes, rows.sampleBytes, destination, width);
}

void PhotoshopMergeStraightAlpha(const PlaneRows& rows, uint8_t* destination, size_t width) {
    Blend(rows, destination, width, [](unsigned sample, unsigned alpha) { return sample * alpha; });
}

// The samples are premultiplied with white: take the white back out.
void PhotoshopMergeWhiteAlpha(const PlaneRows& rows, uint8_t* destination, size_t width) {
    // At alpha 128 the white's share is 127, so a sample of 227 leaves 100, and 100 * 255 cancels
    // the division in Blend. A sample below 127 gives 0, because the unsigned difference would
    // wrap.
    Blend(rows, destination, width, [](unsigned sample, unsigned alpha) {
        return sample > 255 - alpha ? (sample - (255 - alpha)) * 255 : 0;
    });
}

void PhotoshopMergeBlackAlpha(const PlaneRows& rows, uint8_t* destination, size_t width) {
    // The samples are premultiplied already, so the factor of 255 just cancels the division in
    // Blend.
    Blend(rows, destination, width, [](unsigned sample, unsigned) { return sample * 255; });
}

void PhotoshopMergeCMYK(const PlaneRows& rows, uint8_t* destination, size_t width) {
    ForEachPixel<4, 4>(rows, destination, width, [](auto& s, uint8_t* inks) {
        for (size_t k = 0; k < 4; ++k) inks[k] = static_cast<uint8_t>(255 - s[k]);
    });
}

void PhotoshopUnmatWhite(uint8_t* samples, const uint8_t* alpha, size_t sampleBytes, size_t width) {
    // Less the white that the transparency let through, the colour is premultiplied by its alpha.
    const auto unmat = [](unsigned sample, unsigned a, unsigned white) {
        // For bytes, a sample of 227 at alpha 128 leaves 227 + 128 - 255 = 100, which divided by
        // the alpha is about 199. The comparison comes first since the unsigned subtraction could
        // wrap.
        return Unpremultiplied(sample + a > white ? sample + a - white : 0, a, white);
    };
    if (sampleBytes == 1) {
        for (size_t x = 0; x < width; ++x) {
            if (alpha[x] != 0) samples[x] = static_cast<uint8_t>(unmat(samples[x], alpha[x], 255));
        }
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        const auto a = LoadBig<uint16_t>(alpha + 2 * x);
        if (a != 0)
            StoreBig(samples + 2 * x,
                     static_cast<uint16_t>(unmat(LoadBig<uint16_t>(samples + 2 * x), a, 65535)));
    }
}

void PhotoshopInksToLight(std::span<uint8_t* const, 4> inks, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        // 255 minus the stored value is the amount of ink. The first three planes are overwritten
        // with light, while the black plane stays as it was.
        const auto black = static_cast<uint8_t>(255 - inks[3][x]);
        for (size_t k = 0; k < 3; ++k) inks[k][x] = LightOfInk(static_cast<uint8_t>(255 - inks[k][x]), black);
    }
}

void PhotoshopMerge64(const PlaneRows& rows, uint8_t* destination, size_t width) {
    // Plane 3, the alpha, goes first in each pixel.
    Interleave16<3, 0, 1, 2>(rows, destination, width);
}

void PhotoshopMerge48(const PlaneRows& rows, uint8_t* destination, size_t width) {
    Interleave16<0, 1, 2>(rows, destination, width);
}

void PhotoshopMerge32Grey(const PlaneRows& rows, uint8_t* destination, size_t width) {
    Interleave16<0, 1>(rows, destination, width);
}

void PhotoshopCopyGrey16(const PlaneRows& rows, uint8_t* destination, size_t width) {
    Interleave16<0>(rows, destination, width);
}

}  // namespace zv::photoshop
