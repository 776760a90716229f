/*
 * Moves pixels between maps by one of three ways: a plain copy of rows between maps of one form,
 * 16-bit samples between wide formats, and rows of ARGB for the rest, blending included. The entry
 * points check the request and settle the rectangles; ForEachVisibleRow then cuts the area down to
 * the visible region and hands on one piece of a row at a time. Painter blends, dithers and writes
 * the ARGB pieces, and must be prepared before its first row. TransferTransformed has
 * TransferToRect make a reduced copy, which it then samples point by point.
 */
#include "host/drawing/transfer.h"

#include <cmath>
#include <cstring>

#include "frame/bytes/endian.h"
#include "frame/pixel_rows.h"
#include "host/drawing/color_table.h"
#include "host/drawing/dither.h"
#include "host/drawing/region.h"
#include "host/drawing/resampler.h"
#include "host/pictures/recorder.h"

namespace zv::host {
namespace {

// The modes differ in what the top colour already holds. Straight alpha still has to be weighted;
// over black it is weighted already; over white it also holds the white that showed through, which
// is `rest` and is taken off first. Black at alpha 128 over white is stored as 127: 127 - 127
// gives 0, and only the ground's share is added.
ARGB Blend(ARGB over, ARGB under, GraphicsMode mode) {
    if (over.alpha == 0) return under;
    const int rest = 255 - over.alpha;
    const auto mix = [&](int top, int bottom) {
        const int weighted = mode == GraphicsMode::kStraightAlpha        ? top * over.alpha
                             : mode == GraphicsMode::kPremultipliedWhite ? std::max(top - rest, 0) * 255
                                                                         : top * 255;
        // A premultiplied colour larger than its alpha allows would pass 255 and wrap in the byte.
        return static_cast<uint8_t>(std::min((weighted + bottom * rest) / 255, 255));
    };
    return {static_cast<uint8_t>(over.alpha + under.alpha * rest / 255), mix(over.red, under.red),
            mix(over.green, under.green), mix(over.blue, under.blue)};
}

// Calls `draw(x, y, width)` for each row of what is visible of `area`: from the top down, and the pieces of
// a row from the left, as error diffusion needs them. The rectangles of a region lie in bands of one top.
template <class Draw>
Result ForEachVisibleRow(const TransferTarget& target, const HostRect& area, Draw draw) {
    OwnedRegion visible;
    TRY(NewVisibleRegion(target.map, area, target.mask, visible.Out()));
    const std::vector<HostRect> rects = RectsOf(visible);
    // Rectangles `band` to `end` - 1 share a top, and the first one's bottom serves for all of
    // them. With two side by side, row y is drawn in both before y + 1 is begun; going rectangle
    // by rectangle would break the order for the ditherer.
    for (size_t band = 0, end = 0; band < rects.size(); band = end) {
        end = band;
        while (end < rects.size() && rects[end].top == rects[band].top) ++end;
        for (int y = rects[band].top; y < rects[band].bottom; ++y) {
            for (size_t i = band; i < end; ++i) draw(rects[i].left, y, size_t(rects[i].Width()));
        }
    }
    return kOk;
}

// Puts rows of ARGB into the target, in its mode.
class Painter {
public:
    // Keeps a reference to the target, which must outlive the painter. The ditherer is given
    // `writer_`, so that member has to stay declared before it.
    explicit Painter(const TransferTarget& target)
        : target_(target), reader_(target.map, false), writer_(target.map), ditherer_(target.map, writer_) {}

    Result Prepare() {
        TRY(row_.Allocate(target_.map.frameRect.Width()));
        // The pixels underneath are read only for blending, so other modes go without the second
        // row.
        if (IsBlend(target_.mode)) TRY(under_.Allocate(row_.size()));
        TRY(writer_.Prepare());
        return dithers_ ? ditherer_.Prepare() : kOk;
    }

    // Room for the pixels of the next Paint.
    std::span<ARGB> Row(size_t width) const { return row_.Span().first(width); }

    // Changes `pixels` in place. Blending comes before dithering, so that the error passed on is
    // that of the colour finally shown and not of the one laid over it.
    void Paint(int x, int y, std::span<ARGB> pixels) {
        if (IsBlend(target_.mode)) {
            reader_.Read(x, y, under_.Span().first(pixels.size()));
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Blend(pixels[i], under_[i], target_.mode);
        }
        if (dithers_) ditherer_.Diffuse(x, y, pixels);
        writer_.Write(x, y, pixels);
    }

private:
    const TransferTarget& target_;
    RowReader reader_;
    RowWriter writer_;
    Ditherer ditherer_;
    bool dithers_ = Dithers(target_.map, target_.mode);
    HostArray<ARGB> row_;
    HostArray<ARGB> under_;
};

// Paints what `read(x, y, pixels)` gives for the visible part of `area`.
template <class Read>
Result PaintArea(const TransferTarget& target, const HostRect& area, Read read) {
    Painter painter(target);
    TRY(painter.Prepare());
    return ForEachVisibleRow(target, area, [&](int x, int y, size_t width) {
        read(x, y, painter.Row(width));
        painter.Paint(x, y, painter.Row(width));
    });
}

// Between maps of one form.
void CopyRow(const PixMap& from, int fromX, int fromY, const PixMap& to, int x, int y, size_t width) {
    const size_t bits = from.pixelSize;
    const size_t fromColumn = fromX - from.frameRect.left;
    const size_t column = x - to.frameRect.left;
    size_t done = 0;
    // Whole bytes can be moved only if both rows start on a byte. Thirteen one-bit pixels move as
    // 13 / 8 = 1 byte, which makes `done` 8, and the loop below sets the other five. Pixels of 8
    // bits and more leave nothing for the loop.
    if (fromColumn * bits % 8 == 0 && column * bits % 8 == 0) {
        std::memmove(PixelAddress(to, x, y), PixelAddress(from, fromX, fromY), width * bits / 8);
        done = width * bits / 8 * 8 / bits;
    }
    const uint8_t* fromRow = PixelAddress(from, from.frameRect.left, fromY);
    uint8_t* row = PixelAddress(to, to.frameRect.left, y);
    for (; done < width; ++done) {
        SetPackedSample(row, column + done, bits, GetPackedSample(fromRow, fromColumn + done, bits));
    }
}

// Between two formats of 16-bit samples, which rows of ARGB would cut to 8.
void ConvertWideRow(const PixMap& from, int fromX, int fromY, const PixMap& to, int x, int y, size_t width) {
    std::vector<WideARGB> row(width);
    WideRowReader(from, false).Read(fromX, fromY, row);
    WriteWideRow(to, x, y, row);
}

Result TransferUnscaled(const TransferSource& source, const TransferTarget& target, const HostRect& to) {
    // Added to a target position, these give the source position: with the source at 10 and the
    // target at 4, dx is 6 and column 5 is read from column 11.
    const int dx = source.rect.left - to.left;
    const int dy = source.rect.top - to.top;
    const bool isSameForm = HasForm(target.map, source.map.Format(), ColorTableOf(source.map));
    const bool isWide = WideSampleOffsets(source.map.Format()) && WideSampleOffsets(target.map.Format());
    // Neither shortcut looks at the pixels underneath, so blending has to take the ARGB way even
    // between maps of one form.
    if (IsBlend(target.mode) || !(isSameForm || isWide)) {
        const RowReader reader(source.map, source.isOpaque);
        return PaintArea(target, to,
                         [&](int x, int y, std::span<ARGB> row) { reader.Read(x + dx, y + dy, row); });
    }
    return ForEachVisibleRow(target, to, [&](int x, int y, size_t width) {
        (isSameForm ? CopyRow : ConvertWideRow)(source.map, x + dx, y + dy, target.map, x, y, width);
        // HasForm lets 24-bit and 32-bit maps pass for one another, so the copy may have brought
        // along a fourth byte that is no alpha. It is overwritten here, piece by piece, only where
        // pixels were drawn.
        if (source.isOpaque || source.map.Format() == 24) {
            MakeOpaque(target.map, HostRect::Of(y, x, y + 1, x + int(width)));
        }
    });
}

Result CheckTransfer(const TransferSource& source, const TransferTarget& target) {
    // A pair of CMYK maps skips CheckDrawable, since unscaled rows can be copied without being
    // turned into ARGB. Blending would need that step, so it is refused for them.
    if (target.map.Format() != kCMYK || source.map.Format() != kCMYK) {
        TRY(CheckDrawable(source.map));
        TRY(CheckDrawable(target.map));
    } else if (IsBlend(target.mode)) {
        return kUnsupportedDepth;
    }
    if (source.rect.IsEmpty() || !source.map.frameRect.Contains(source.rect)) return kBadParameter;
    return IsBlend(target.mode) || OneOf(target.mode, GraphicsMode::kCopy, GraphicsMode::kSourceCopy)
               ? kOk
               : kUnsupportedFeature;
}

// The colour at a point of a 32-bit map whose frame is at the origin.
ARGB SampleBilinear(const PixMap& map, double x, double y) {
    // Pixel centres lie at halves, so 0.5 is taken off to count from the first centre: x = 2.75
    // becomes 2.25, which is three quarters of pixel 2 and one quarter of pixel 3. The clamp
    // repeats the edge pixels for points beyond the outermost centres.
    x = std::clamp<double>(x - 0.5, 0, map.frameRect.right - 1);
    y = std::clamp<double>(y - 0.5, 0, map.frameRect.bottom - 1);
    const int left = int(x), top = int(y);
    const uint8_t* upper = PixelAddress(map, left, top);
    // On a whole coordinate the neighbour is the pixel itself. The last row and column, where the
    // clamp leaves no fraction, thus read nothing beyond the map.
    const uint8_t* lower = y > top ? upper + map.rowBytes : upper;
    const int next = x > left ? 4 : 0;
    const auto sample = [&](int c) {
        // Between 0 and 255, where adding a half rounds; lround would cost a call a sample.
        // NOLINTNEXTLINE(bugprone-incorrect-roundings)
        return static_cast<uint8_t>(std::lerp(std::lerp(upper[c], upper[c + next], x - left),
                                              std::lerp(lower[c], lower[c + next], x - left), y - top) +
                                    0.5);
    };
    return {sample(0), sample(1), sample(2), sample(3)};
}

}  // namespace

// Indexed pixels mean the same only if both sides have a table and the tables show the same
// colours at this depth; a table on one side alone is a mismatch. Without tables the formats must
// agree, save that 24 and 32 count as one.
bool HasForm(const PixMap& map, PixelFormat format, const ColorTable* table) {
    if (HostImgPixelFormatDepth(format) != map.pixelSize) return false;
    const ColorTable* own = ColorTableOf(map);
    if (own || table) return own && table && ShowSameColors(*own, *table, map.pixelSize);
    return format == map.Format() || (OneOf(format, 24, 32) && OneOf(map.Format(), 24, 32));
}

// The alpha is the first byte in memory, which is the lowest one of a little-endian load. The
// rectangle is not clipped here, so it must lie within the frame. Other formats are left as they
// are.
void MakeOpaque(const PixMap& map, const HostRect& rect) {
    if (!OneOf(map.Format(), 24, 32)) return;
    const size_t width = rect.Width();
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = PixelAddress(map, rect.left, y);
        for (size_t x = 0; x < width; ++x) StoreLittle(row + 4 * x, LoadLittle<uint32_t>(row + 4 * x) | 0xFF);
    }
}

Result TransferToRect(const TransferSource& source, const TransferTarget& target, const HostRect& to) {
    TRY(CheckTransfer(source, target));
    // Comes after the checks, so a bad request fails even when nothing of it would show. It also
    // turns away an empty `to` before any scaling is worked out from it.
    if (to.Intersection(target.map.frameRect).IsEmpty()) return kOk;
    if (to.Width() == source.rect.Width() && to.Height() == source.rect.Height()) {
        return TransferUnscaled(source, target, to);
    }
    // CheckTransfer lets a pair of CMYK maps by without this check, but scaling has to read the
    // source through a row reader.
    TRY(CheckDrawable(source.map));
    if (WideSampleOffsets(source.map.Format()) && WideSampleOffsets(target.map.Format()) &&
        !IsBlend(target.mode)) {
        // Scaled in 16 bits, so that a scaled image of 16-bit samples keeps them.
        const WideRowReader reader(source.map, source.isOpaque);
        Resampler resampler(reader, source.rect, to);
        std::vector<WideARGB> row;
        return ForEachVisibleRow(target, to, [&](int x, int y, size_t width) {
            row.resize(width);
            resampler.Read(x, y, row);
            WriteWideRow(target.map, x, y, row);
        });
    }
    const RowReader reader(source.map, source.isOpaque);
    Resampler resampler(reader, source.rect, to);
    return PaintArea(target, to, [&](int x, int y, std::span<ARGB> row) { resampler.Read(x, y, row); });
}

// First scales down, which averages, and then samples that copy.
Result TransferTransformed(const TransferSource& source, const TransferTarget& target,
                           const Affine& transform) {
    HostRect bounds = source.rect;
    if (transform.TransformRect(&bounds) && transform.IsUpright())
        return TransferToRect(source, target, bounds);
    TRY(CheckDrawable(target.map));

    // The length of the transformed unit vector is the scale along that side. A side of 100 at
    // scale 0.25 gives 25, and at scale 3 it stays 100: the copy is never larger than the source,
    // and never less than one pixel.
    const auto reduced = [](int size, double scale) {
        return int(std::clamp<double>(size * scale + 0.5, 1, size));
    };
    const HostRect frame =
        HostRect::OfSize(reduced(source.rect.Width(), std::hypot(transform.a, transform.b)),
                         reduced(source.rect.Height(), std::hypot(transform.c, transform.d)));
    // Leads from the target back to the reduced copy. A transform that flattens the image to a
    // line or a point has no inverse.
    const std::optional<Affine> back = Affine::FromRects(frame, source.rect).Then(transform).Inverse();
    if (!back) return kBadParameter;
    OwnedOffscreen copy;
    TRY(HostImgNewOffscreen(copy.Out(), 32, frame));
    // Plain copy without a mask; the target's own mode and mask apply once, when the painter puts
    // down the result.
    TRY(TransferToRect(source, {copy->pixMap}, frame));

    Painter painter(target);
    TRY(painter.Prepare());
    return ForEachVisibleRow(target, bounds, [&](int left, int y, size_t width) {
        // The image is convex, so the pixels of a row that it covers lie together.
        const std::span<ARGB> row = painter.Row(width);
        size_t first = 0, end = 0;
        for (size_t i = 0; i < width; ++i) {
            const double x = left + double(i) + 0.5;
            const double u = back->X(x, y + 0.5), v = back->Y(x, y + 0.5);
            // Written as a negation so that a NaN coordinate is skipped too.
            if (!(u >= 0 && u < frame.right && v >= 0 && v < frame.bottom)) continue;
            if (end == 0) first = i;
            end = i + 1;
            row[i] = SampleBilinear(copy->pixMap, u, v);
        }
        // Only the covered stretch is painted, because the row's storage is reused and holds old
        // pixels outside it. If no centre fell inside, `first` and `end` are both 0 and the
        // stretch is empty.
        painter.Paint(left + int(first), y, row.subspan(first, end - first));
    });
}

}  // namespace zv::host

namespace zv {

Result host::CopyPixelsInto(const PixMap& source, const PixMap& destination, const HostRect& from,
                            const HostRect& to, GraphicsMode mode, Region mask) {
    // Of a source rectangle that passes the frame, only what is there is drawn.
    const HostRect present = from.Intersection(source.frameRect);
    if (present.IsEmpty() || to.IsEmpty()) return kOk;
    HostRect place = present;
    // Mapping the clipped part by the full rectangles keeps the scale. If 0 to 10 goes to 0 to 20
    // and the frame ends at 6, then 0 to 6 goes to 0 to 12.
    HostDrawMapRect(&place, from, to);
    return host::TransferToRect({source, present}, {destination, mode, mask}, place);
}

Result host::EraseInto(const PixMap& map, const HostRect& rect) {
    TRY(host::CheckDrawable(map));
    const HostRect area = rect.Intersection(map.frameRect);
    if (area.IsEmpty()) return kOk;

    // One white row in the port's own form, copied to each row of the area.
    OwnedOffscreen white;
    // Starts at the frame's left edge and not the area's, so that a pixel has the same column in
    // both maps. CopyRow can then move whole bytes wherever a piece starts on one.
    const HostRect strip = HostRect::Of(0, map.frameRect.left, 1, area.right);
    TRY(HostImgNewOffscreen(white.Out(), map.Format(), strip, map.colorTable));
    TRY(host::PaintArea({white->pixMap}, strip, [](int, int, std::span<host::ARGB> row) {
        std::ranges::fill(row, host::ARGB{255, 255, 255, 255});
    }));
    return host::ForEachVisibleRow({map}, area, [&](int x, int y, size_t width) {
        host::CopyRow(white->pixMap, x, 0, map, x, y, width);
    });
}

Result HostDrawCopyPixels(const PixMap& source, const PixMap& destination, const HostRect& from,
                          const HostRect& to, GraphicsMode mode, Region mask) {
    // A port with procedures gets the call instead of the pixels: nothing is drawn here, and the
    // procedure's result is returned.
    if (const DrawingProcs* procs = host::pict::ProcsFor(destination))
        return procs->bits(source, from, to, mode, mask);
    return host::CopyPixelsInto(source, destination, from, to, mode, mask);
}

Result HostDrawEraseRect(const HostRect& rect) {
    const Port port = HostDrawGetPort();
    if (!port) return kBadParameter;
    if (const DrawingProcs* procs = host::pict::ProcsFor(port->pixMap))
        return procs->shape(host::pict::kEraseRect, rect, nullptr);
    return host::EraseInto(port->pixMap, rect);
}

}  // namespace zv
