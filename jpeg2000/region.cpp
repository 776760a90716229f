// The slow path: the kit decodes a region of the JP2 file, with its palette and channel definitions applied,
// or of a bare code-stream, and the components are brought to the full resolution and into RGB here: sYCC
// and e-sYCC by their matrices, CMYK as plain CMYK data is drawn.
#include <cmath>
#include <optional>

#include "frame/pixel_convert.h"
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

// e-sYCC to sRGB, by the inverse matrix that ISO/IEC 15444-1 gives for it, at the luma's precision. Unsigned
// chroma is centred on half of that range; signed chroma is centred already.
void EYCCToRGB(std::span<const Plane> planes, int& y, int& cb, int& cr) {
    const int offset = 1 << (planes[0].precision - 1);
    const float luma = float(y);
    const float blue = float(planes[1].isSigned ? cb : cb - offset);
    const float red = float(planes[2].isSigned ? cr : cr - offset);
    y = static_cast<int>(std::lround(luma - 0.0000368F * blue + 1.40199F * red));
    cb = static_cast<int>(std::lround(1.0003F * luma - 0.344125F * blue - 0.7141128F * red));
    cr = static_cast<int>(std::lround(0.999823F * luma + 1.77204F * blue - 0.000008F * red));
}

// How the colour planes, the first ones, make a pixel.
enum class Colours { kGrey, kRGB, kSYCC, kEYCC, kCMYK };

Colours ColoursOf(const Decoded& decoded) {
    const size_t count = decoded.planes.size();
    if (count < 3 || decoded.colour == DecodedColour::kGrey) return Colours::kGrey;
    switch (decoded.colour) {
        case DecodedColour::kSYCC: return Colours::kSYCC;
        case DecodedColour::kEYCC: return Colours::kEYCC;
        case DecodedColour::kCMYK: return count >= 4 ? Colours::kCMYK : Colours::kRGB;
        default: return Colours::kRGB;
    }
}

size_t PlanesOf(Colours colours) {
    switch (colours) {
        case Colours::kGrey: return 1;
        case Colours::kCMYK: return 4;
        default: return 3;
    }
}

// Red, green and blue of the colour planes' values at a pixel.
std::array<uint8_t, 3> RGBOf(Colours colours, std::span<const Plane> planes, std::array<int, 4> value) {
    const auto eight = [&](size_t c) {
        return static_cast<uint8_t>(To8Bits(value[c], planes[c].precision, planes[c].isSigned));
    };
    switch (colours) {
        case Colours::kGrey: return {eight(0), eight(0), eight(0)};
        case Colours::kRGB: return {eight(0), eight(1), eight(2)};
        case Colours::kCMYK: {
            const uint8_t black = eight(3);
            return {LightOfInk(eight(0), black), LightOfInk(eight(1), black), LightOfInk(eight(2), black)};
        }
        case Colours::kSYCC: YCCToRGB(planes[0].precision, value[0], value[1], value[2]); break;
        case Colours::kEYCC: EYCCToRGB(planes, value[0], value[1], value[2]); break;
    }
    // Converted at the luma's precision, unsigned.
    const auto converted = [&](size_t c) {
        return static_cast<uint8_t>(To8Bits(value[c], planes[0].precision, false));
    };
    return {converted(0), converted(1), converted(2)};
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
    const Colours colours = ColoursOf(scratch);
    const size_t colourPlanes = PlanesOf(colours);
    std::vector<PlaneReader> readers;
    for (size_t c = 0; c < colourPlanes; ++c) readers.emplace_back(planes[c], canvas, width);
    // Without channel definitions, the last of two, four or five after the colours of grey, of three colours
    // or of CMYK.
    std::optional<PlaneReader> opacity;
    for (size_t c = colourPlanes; c < planes.size() && !opacity; ++c) {
        const bool isImplicit =
            c + 1 == planes.size() && (OneOf(c, 1, 3) || (c == 4 && colours == Colours::kCMYK));
        if (planes[c].isOpacity || isImplicit) opacity.emplace(planes[c], canvas, width);
    }

    for (int y = 0; y < rows; ++y) {
        const int imageRow = firstRow + y;
        std::array<const int32_t*, 4> source{};
        for (size_t c = 0; c < colourPlanes; ++c) source[c] = readers[c].Row(imageRow);
        const int32_t* alphaRow = opacity ? opacity->Row(imageRow) : nullptr;
        uint8_t* out = target.rows[y];
        for (int x = 0; x < width; ++x) {
            std::array<int, 4> value{};
            for (size_t c = 0; c < colourPlanes; ++c) value[c] = readers[c].At(source[c], x);
            const std::array<uint8_t, 3> rgb = RGBOf(colours, planes, value);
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
