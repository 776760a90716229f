/*
 * Reorders the components of 8-bit pixels row by row, and applies or removes alpha in place or
 * over a destination. Where a pixel moves as a whole word, the loads and stores name their byte
 * order, so the result is the same on a machine of either endianness. The two functions that
 * change premultiplication share one walk over the samples and differ only in the formula they
 * pass to it. No state is kept between calls.
 */
#include "frame/pixel_convert.h"

#include "frame/bytes/endian.h"

// Three-byte pixels move as four-byte words, the extra byte being that of the next pixel. Only the last pixel
// of a row, which has no next, goes byte by byte.

namespace zv {
namespace {

template <bool HasAlpha>
void MergePlanesOf(const uint8_t* const* planes, size_t step, uint8_t* argb, size_t pixels) {
    // One offset serves all the planes. A step of 2 reads bytes 0, 2, 4 and so on, the high halves
    // of big-endian samples.
    for (size_t at = 0; pixels > 0; --pixels, at += step, argb += 4) {
        argb[0] = HasAlpha ? planes[3][at] : 255;
        argb[1] = planes[0][at];
        argb[2] = planes[1][at];
        argb[3] = planes[2][at];
    }
}

// Calls `colour(sample, alpha, full)` for each colour sample of each pixel, and stores what it answers.
template <class Colour>
void ForEachColour(uint8_t* pixels, size_t count, const AlphaPixelForm& form, Colour colour) {
    const size_t bytes = form.sampleBytes;
    // For three colours of two bytes a pixel takes 8 bytes. Alpha first means alpha at 0 and
    // colours from 2; alpha last means colours from 0 and alpha at 6.
    const size_t pixelBytes = (form.colours + 1) * bytes;
    const size_t alphaAt = form.isAlphaFirst ? 0 : form.colours * bytes;
    const size_t firstColour = form.isAlphaFirst ? bytes : 0;
    for (uint8_t* pixel = pixels; count > 0; --count, pixel += pixelBytes) {
        uint8_t* samples = pixel + firstColour;
        if (bytes == 1) {
            const unsigned alpha = pixel[alphaAt];
            for (size_t k = 0; k < form.colours; ++k)
                samples[k] = static_cast<uint8_t>(colour(samples[k], alpha, 255));
        } else {
            const unsigned alpha = LoadBig<uint16_t>(pixel + alphaAt);
            for (size_t k = 0; k < form.colours; ++k) {
                uint8_t* at = samples + 2 * k;
                StoreBig(at, static_cast<uint16_t>(colour(LoadBig<uint16_t>(at), alpha, 65535)));
            }
        }
    }
}

}  // namespace

void UnpremultiplyPixels(uint8_t* pixels, size_t count, const AlphaPixelForm& form) {
    // For example, a byte of 64 with alpha 128 becomes (64 × 255 + 64) / 128 = 128.
    ForEachColour(pixels, count, form, Unpremultiplied);
}

void PremultiplyPixels(uint8_t* pixels, size_t count, const AlphaPixelForm& form) {
    ForEachColour(pixels, count, form, Premultiplied);
}

void BlendPremultipliedBlack(const uint8_t* argb, uint8_t* destination, size_t pixels) {
    for (; pixels > 0; --pixels, argb += 4, destination += 4) {
        const unsigned alpha = argb[0];
        if (alpha == 0) continue;
        destination[0] = 255;
        for (size_t k = 1; k < 4; ++k) {
            // Both terms share one division, which rounds down: 100 with alpha 128 over 200 gives
            // (25400 + 25500) / 255 = 199. A colour greater than its alpha can take the sum past
            // 255, so it is clamped before it is narrowed.
            const unsigned blended = (destination[k] * (255 - alpha) + argb[k] * 255u) / 255;
            destination[k] = static_cast<uint8_t>(std::min(blended, 255u));
        }
    }
}

void InvertBytes(const uint8_t* source, uint8_t* destination, size_t count) {
    for (size_t i = 0; i < count; ++i) destination[i] = ~source[i];
}

void PackRGB(const uint8_t* argb, uint8_t* rgb, size_t pixels) {
    // The last pixel is copied outside the loop, so an empty row has to leave here.
    if (pixels == 0) return;
    // The fourth byte written is the next pixel's alpha, which the next pass or the final copy
    // overwrites.
    for (; pixels > 1; --pixels, argb += 4, rgb += 3) std::memcpy(rgb, argb + 1, 4);
    std::memcpy(rgb, argb + 1, 3);
}

void PackBGR(const uint8_t* argb, uint8_t* bgr, size_t pixels) {
    if (pixels == 0) return;
    for (; pixels > 1; --pixels, argb += 4, bgr += 3) StoreLittle(bgr, LoadBig<uint32_t>(argb));
    std::reverse_copy(argb + 1, argb + 4, bgr);
}

void PackRGBA(const uint8_t* argb, uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        // A R G B loads as 0xBBGGRRAA; rotated it is 0xAABBGGRR, which is stored as R G B A.
        StoreLittle(rgba + 4 * i, std::rotr(LoadLittle<uint32_t>(argb + 4 * i), 8));
    }
}

void PackBGRA(const uint8_t* argb, uint8_t* bgra, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) StoreLittle(bgra + 4 * i, LoadBig<uint32_t>(argb + 4 * i));
}

void UnpackRGB(const uint8_t* rgb, uint8_t* argb, size_t pixels) {
    if (pixels == 0) return;
    // The shift pushes out the next pixel's red and frees the low byte, stored first, for alpha.
    for (; pixels > 1; --pixels, rgb += 3, argb += 4)
        StoreLittle(argb, LoadLittle<uint32_t>(rgb) << 8 | 0xFF);
    argb[0] = 0xFF;
    std::memcpy(argb + 1, rgb, 3);
}

void UnpackBGR(const uint8_t* bgr, uint8_t* argb, size_t pixels) {
    if (pixels == 0) return;
    // The top byte holds the next pixel's blue until the OR turns it into alpha.
    for (; pixels > 1; --pixels, bgr += 3, argb += 4) StoreBig(argb, LoadLittle<uint32_t>(bgr) | 0xFF000000);
    argb[0] = 0xFF;
    std::reverse_copy(bgr, bgr + 3, argb + 1);
}

void UnpackBGRA(const uint8_t* bgra, uint8_t* argb, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) StoreBig(argb + 4 * i, LoadLittle<uint32_t>(bgra + 4 * i));
}

void MergePlanes(std::span<const uint8_t* const> planes, size_t step, uint8_t* argb, size_t pixels) {
    if (planes.size() > 3) {
        MergePlanesOf<true>(planes.data(), step, argb, pixels);
    } else {
        MergePlanesOf<false>(planes.data(), step, argb, pixels);
    }
}

}  // namespace zv
