// How both paths of the decompressor turn decoded samples into the host's pixels: ARGB bytes, or grey bytes
// on which 0 is white, with every sample scaled to 8 bits by its precision.
#pragma once

#include "frame/pixel_rows.h"
#include "jpeg2000/kit.h"

namespace zv::jp2 {

// Where the decoded pixels go: `pixelBytes` is 1 for grey, 4 for ARGB.
struct DrawTarget {
    PixelRows rows;
    int pixelBytes = 4;
    int width = 0;
    int height = 0;
};

// The fast path's: decodes one tile and writes it where it lies. kBadImageData when the kit fails within the
// tile (its message went to the error collector) or the tile does not fit the target.
Result TileDecompress(Codestream& codestream, int tile, int components, const DrawTarget& target,
                      Decoded& scratch);

// The slow path's: decodes the image rows from `firstRow` to `endRow` at full resolution, with the JP2
// header's palette, channels and colour space, into the target's rows from its first.
Result JP2K_RegionDecompress(Codestream& codestream, int firstRow, int endRow, const DrawTarget& target,
                             Decoded& scratch);

// A sample of that precision, as 8 bits.
inline int To8Bits(int64_t sample, int precision, bool isSigned) {
    if (isSigned) sample += int64_t{1} << (precision - 1);
    const int64_t top = (int64_t{1} << precision) - 1;
    sample = std::clamp<int64_t>(sample, 0, top);
    if (precision > 8) return static_cast<int>(sample >> (precision - 8));
    if (precision < 8) return static_cast<int>(sample * 255 / top);
    return static_cast<int>(sample);
}

}  // namespace zv::jp2
