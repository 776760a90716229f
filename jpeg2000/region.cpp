// The slow path: the kit decodes a region of the JP2 file, with its palette and channel definitions applied,
// and the components are brought to the full resolution and into RGB here.
#include <cmath>
#include <optional>

#include "jpeg2000/drawing.h"

namespace zv::jp2 {
namespace {

// Where each pixel of a row finds its sample in a component that may be sub-sampled.
struct PlaneReader {
    const Plane* plane = nullptr;
    int canvasY0 = 0;
    std::vector<int32_t> columns;

    PlaneReader(const Plane& p, const CanvasSize& canvas, int width) : plane(&p), canvasY0(canvas.y0) {
        const int64_t originX = (int64_t{canvas.x0} + p.dx - 1) / p.dx;
        columns.resize(width);
        for (int x = 0; x < width; ++x)
            columns[x] = Clamped((int64_t{canvas.x0} + x) / p.dx - originX - p.x, p.width);
    }

    const int32_t* Row(int imageRow) const {
        const Plane& p = *plane;
        const int64_t originY = (int64_t{canvasY0} + p.dy - 1) / p.dy;
        return p.samples +
               size_t(Clamped((int64_t{canvasY0} + imageRow) / p.dy - originY - p.y, p.height)) * p.width;
    }

    static int32_t Clamped(int64_t index, int count) {
        return static_cast<int32_t>(std::clamp<int64_t>(index, 0, std::max(count - 1, 0)));
    }

    int At(const int32_t* row, int x) const { return row[columns[x]]; }
};

// sYCC to sRGB (IEC 61966-2-1 Amendment 1), at the samples' own precision.
void YCCToRGB(int precision, int& y, int& cb, int& cr) {
    const int offset = 1 << (precision - 1);
    const float luma = float(y);
    const float blue = float(cb - offset);
    const float red = float(cr - offset);
    y = static_cast<int>(std::lround(luma + 1.402F * red));
    cb = static_cast<int>(std::lround(luma - 0.344136F * blue - 0.714136F * red));
    cr = static_cast<int>(std::lround(luma + 1.772F * blue));
}

}  // namespace

Result JP2K_RegionDecompress(Codestream& codestream, int firstRow, int endRow, const DrawTarget& target,
                             Decoded& scratch) {
    const CanvasSize canvas = codestream.Canvas();
    const int width = std::min(target.width, canvas.x1 - canvas.x0);
    const int rows = std::min({endRow, canvas.y1 - canvas.y0, firstRow + target.height}) - firstRow;
    if (width <= 0 || rows <= 0) return kOk;
    TRY(codestream.DecodeRegion(canvas.x0, canvas.y0 + firstRow, canvas.x0 + width,
                                canvas.y0 + firstRow + rows, &scratch));
    if (scratch.planes.empty()) return kBadImageData;

    const std::vector<Plane>& planes = scratch.planes;
    const bool isColour = planes.size() >= 3 && scratch.colour != DecodedColour::kGrey;
    const size_t colours = isColour ? 3 : 1;
    std::vector<PlaneReader> readers;
    for (size_t c = 0; c < colours; ++c) readers.emplace_back(planes[c], canvas, width);
    std::optional<PlaneReader> opacity;
    for (size_t c = colours; c < planes.size() && !opacity; ++c) {
        if (planes[c].isOpacity || (planes.size() == 2 && c == 1) || (planes.size() == 4 && c == 3))
            opacity.emplace(planes[c], canvas, width);
    }
    const bool isYCC = isColour && scratch.colour == DecodedColour::kSYCC;

    for (int y = 0; y < rows; ++y) {
        const int imageRow = firstRow + y;
        std::array<const int32_t*, 3> source{};
        for (size_t c = 0; c < colours; ++c) source[c] = readers[c].Row(imageRow);
        const int32_t* alphaRow = opacity ? opacity->Row(imageRow) : nullptr;
        uint8_t* out = target.rows[y];
        for (int x = 0; x < width; ++x) {
            std::array<int, 3> value{};
            for (size_t c = 0; c < colours; ++c) value[c] = readers[c].At(source[c], x);
            const Plane& p0 = planes[0];
            if (isYCC) YCCToRGB(p0.precision, value[0], value[1], value[2]);
            std::array<uint8_t, 3> rgb{};
            for (size_t c = 0; c < colours; ++c) {
                const Plane& p = isYCC ? p0 : planes[c];
                rgb[c] = static_cast<uint8_t>(To8Bits(value[c], p.precision, p.isSigned && !isYCC));
            }
            if (!isColour) rgb[1] = rgb[2] = rgb[0];
            if (target.pixelBytes == 1) {
                out[x] = static_cast<uint8_t>(255 - rgb[0]);
                continue;
            }
            const Plane* alphaPlane = opacity ? opacity->plane : nullptr;
            out[4 * x] = alphaRow ? static_cast<uint8_t>(To8Bits(opacity->At(alphaRow, x),
                                                                 alphaPlane->precision, alphaPlane->isSigned))
                                  : 255;
            out[4 * x + 1] = rgb[0];
            out[4 * x + 2] = rgb[1];
            out[4 * x + 3] = rgb[2];
        }
    }
    return kOk;
}

}  // namespace zv::jp2
