// PhotoYCC to the destination's pixels: 32-bit ARGB, 16-bit RGB 5-5-5 with error diffusion, or 8-bit grey on
// the host's table, where 0 is white.
#pragma once

#include "photocd/tables.h"

namespace zv::photocd {

// Clamps to 0..255 as the clamp table does, also beyond its range.
inline uint8_t Clamp(const uint8_t* clampTable, int value) {
    return clampTable[std::clamp(value, -256, 511) + 256];
}

inline uint8_t Mean(unsigned a, unsigned b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}

struct RGB {
    int red;  // before clamping
    int green;
    int blue;
};

// The colour of one sample, through the green table or, without it, by multiplying.
RGB ToRGB(const ConversionTables& tables, uint8_t y, uint8_t c1, uint8_t c2);

// Converts `count` samples to count x `factor` pixels of that size (8, 16 or 32 bits); the chroma rows are
// not read for grey. kBadParameter for another size or factor.
Result ConvertRow(uint8_t* destination, int pixelSize, int factor, int count, const uint8_t* y,
                  const uint8_t* c1, const uint8_t* c2, const ConversionTables& tables);

}  // namespace zv::photocd
