// How the host's pixels become PNG's samples.
#pragma once

#include "frame/host/pixels.h"

namespace zv::png {

enum class ColorType : uint8_t { kGrey = 0, kRGB = 2, kPalette = 3, kGreyAlpha = 4, kRGBA = 6 };

struct Layout {
    PixelFormat source;
    uint8_t bitDepth;
    uint8_t channels;
    ColorType colorType;
    // Turns that many bytes of samples out of the host's pixels.
    void (*convert)(const uint8_t* pixels, uint8_t* samples, size_t bytes);

    size_t BitsPerPixel() const { return bitDepth * channels; }
};

// Null for a format that PNG cannot hold.
const Layout* FindLayout(PixelFormat source);

// Copies `count` pixels of that many bits, every `step`-th from the `first`, so that they lie together.
void GatherPixels(const uint8_t* row, size_t bits, size_t first, size_t step, size_t count,
                  uint8_t* gathered);

}  // namespace zv::png
