// The fast path: each tile is decoded at the level asked for and written straight into the host's buffer.
#include "jpeg2000/drawing.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

struct LineSamples {
    const int32_t* samples;
    int precision;
    bool isSigned;

    int operator[](int x) const { return To8Bits(samples[x], precision, isSigned); }
};

// One row of a tile. Two components are grey and opacity; grey is drawn in the grey of the host.
void JP2ConvertLineToPixels(std::span<const LineSamples> lines, uint8_t* __restrict row, int width,
                            int pixelBytes) {
    const LineSamples& first = lines[0];
    if (pixelBytes == 1) {
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(255 - first[x]);
        return;
    }
    const size_t count = lines.size();
    for (int x = 0; x < width; ++x, row += 4) {
        const uint8_t value = static_cast<uint8_t>(first[x]);
        if (count < 3) {
            row[0] = count == 2 ? static_cast<uint8_t>(lines[1][x]) : 255;
            row[1] = row[2] = row[3] = value;
        } else {
            row[0] = count == 4 ? static_cast<uint8_t>(lines[3][x]) : 255;
            row[1] = value;
            row[2] = static_cast<uint8_t>(lines[1][x]);
            row[3] = static_cast<uint8_t>(lines[2][x]);
        }
    }
}

}  // namespace

Result TileDecompress(Codestream& codestream, int tile, int components, const DrawTarget& target,
                      Decoded& scratch) {
    TRY(codestream.DecodeTile(tile, &scratch));
    if (scratch.planes.size() < size_t(components) || components < 1) return kBadImageData;

    const Plane& first = scratch.planes[0];
    std::array<LineSamples, 4> lines{};
    for (int c = 0; c < components; ++c) {
        const Plane& plane = scratch.planes[c];
        // Every component has the first one's samples: the header said so, and the kit must agree.
        if (plane.width != first.width || plane.height != first.height || plane.x != first.x ||
            plane.y != first.y)
            return kBadImageData;
        lines[c] = {plane.samples, plane.precision, plane.isSigned};
    }
    if (first.x < 0 || first.y < 0 || int64_t{first.x} + first.width > target.width ||
        int64_t{first.y} + first.height > target.height)
        return kBadImageData;

    for (int y = 0; y < first.height; ++y) {
        uint8_t* row = target.rows[first.y + y] + size_t(first.x) * target.pixelBytes;
        JP2ConvertLineToPixels(std::span(lines).first(components), row, first.width, target.pixelBytes);
        for (int c = 0; c < components; ++c) lines[c].samples += first.width;
    }
    return kOk;
}

}  // namespace zv::jp2
