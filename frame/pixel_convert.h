// Row conversions between the host's pixels and the forms that many files share. Rows must not overlap.
#pragma once

#include <algorithm>

#include "frame/host/types.h"

namespace zv {

// The host's grey has 0 for white, that of most files 0 for black. The two rows may be the same.
void InvertBytes(const uint8_t* source, uint8_t* destination, size_t count);

void PackRGB(const uint8_t* argb, uint8_t* rgb, size_t pixels);
void PackBGR(const uint8_t* argb, uint8_t* bgr, size_t pixels);
void PackRGBA(const uint8_t* argb, uint8_t* rgba, size_t pixels);
void PackBGRA(const uint8_t* argb, uint8_t* bgra, size_t pixels);

// Alpha becomes 255.
void UnpackRGB(const uint8_t* rgb, uint8_t* argb, size_t pixels);
void UnpackBGR(const uint8_t* bgr, uint8_t* argb, size_t pixels);
// The alpha stays.
void UnpackBGRA(const uint8_t* bgra, uint8_t* argb, size_t pixels);

// The red, green or blue that a pixel of plain CMYK data shows: 255 less its own ink and black, at least 0.
constexpr uint8_t LightOfInk(uint8_t ink, uint8_t black) {
    return static_cast<uint8_t>(std::max(255 - ink - black, 0));
}

// A colour premultiplied by its alpha made straight, on a scale of 0 to `full`: colour × full / alpha,
// rounded and at most full. The colour of an alpha of 0 stays as it is.
constexpr unsigned Unpremultiplied(unsigned colour, unsigned alpha, unsigned full) {
    if (alpha == 0) return colour;
    return static_cast<unsigned>(std::min<uint64_t>(full, (uint64_t{colour} * full + alpha / 2) / alpha));
}
// A straight colour premultiplied by its alpha: colour × alpha / full, rounded. It gives back the
// premultiplied colour that Unpremultiplied made straight, whenever that was at most its alpha.
constexpr unsigned Premultiplied(unsigned colour, unsigned alpha, unsigned full) {
    return static_cast<unsigned>((uint64_t{colour} * alpha + full / 2) / full);
}

// Pixels of an alpha sample and colour samples, each of one byte or of two big-endian.
struct AlphaPixelForm {
    size_t colours = 3;
    size_t sampleBytes = 1;
    bool isAlphaFirst = true;
};
// Each pixel's colours, in place.
void UnpremultiplyPixels(uint8_t* pixels, size_t count, const AlphaPixelForm& form);
void PremultiplyPixels(uint8_t* pixels, size_t count, const AlphaPixelForm& form);

// 8-bit A R G B colours premultiplied with black over the destination's: each component becomes
// destination × (255 - alpha) / 255 + colour, at most 255, with alpha 255; a pixel of alpha 0 leaves the
// destination as it is.
void BlendPremultipliedBlack(const uint8_t* argb, uint8_t* destination, size_t pixels);

// Pixels of planes of red, green and blue samples, and of alpha where there is a fourth plane (else alpha
// becomes 255). The samples of a plane lie `step` bytes apart; one of two bytes gives its first.
void MergePlanes(std::span<const uint8_t* const> planes, size_t step, uint8_t* argb, size_t pixels);

}  // namespace zv
