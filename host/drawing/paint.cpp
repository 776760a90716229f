// The boolean modes work on the bits of each 8-bit component, as they would on the bits of a 1-bit pixel:
// black is the ink, so "or" puts the foreground where the source is black and leaves the rest. A 1-bit
// source (a pattern, a bitmap) and copied pixels are coloured by the drawing's foreground and background;
// the colours of a colour pattern stand as they are. The arithmetic modes work on the components.
#include "host/drawing/paint.h"

#include "host/drawing/region.h"

namespace zv::host {
namespace {

constexpr ARGB kBlack{255, 0, 0, 0};
constexpr ARGB kWhite{255, 255, 255, 255};

ARGB ToARGB(const HostRGB& color) {
    // The high byte of each 16-bit component is kept, so 0x80FF becomes 0x80.
    return {255, uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8)};
}

bool IsBlackOrWhite(const HostRGB& color) {
    const ARGB argb = ToARGB(color);
    return argb == kBlack || argb == kWhite;
}

bool IsBoolean(Transfer mode) {
    // Modes 0 to 15 are the boolean ones; the others go through CombineArithmetic.
    return uint16_t(mode) < 16;
}

bool Colorizes(const Source& source) {
    return !source.pattern || !source.pattern->HasColors();
}

// The colours that the mode works with, as 8-bit components.
struct Palette {
    ARGB foreground, background, operation, hilite;
    // Weights keep all 16 bits of the operation colour, while the colours above are cut to 8.
    std::array<uint16_t, 3> weight;  // of the source in a blend, out of 65535
};

// The third argument is the component's number, 0 to 2 for red, green and blue, by which the blend
// and pin modes find their own weight or limit.
template <class Combine>
ARGB EachComponent(ARGB a, ARGB b, Combine combine) {
    return {255, uint8_t(combine(a.red, b.red, 0)), uint8_t(combine(a.green, b.green, 1)),
            uint8_t(combine(a.blue, b.blue, 2))};
}

ARGB Bitwise(ARGB a, ARGB b, int (*op)(int, int)) {
    return EachComponent(a, b, [&](int x, int y, int) { return op(x, y); });
}

// Where `ink` has bits, the colour; elsewhere what is under.
ARGB Mix(ARGB under, ARGB ink, ARGB color) {
    return {255, uint8_t((under.red & ~ink.red) | (color.red & ink.red)),
            uint8_t((under.green & ~ink.green) | (color.green & ink.green)),
            uint8_t((under.blue & ~ink.blue) | (color.blue & ink.blue))};
}

ARGB Inverse(ARGB color) {
    return {255, uint8_t(~color.red), uint8_t(~color.green), uint8_t(~color.blue)};
}

bool SameColor(ARGB a, ARGB b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Only the low three bits of the mode count, so modes 8 to 15 act as 0 to 7. Bit 2 selects the
// "not" form, and the low two bits select copy, or, exclusive or, and clearing to the background.
ARGB CombineBoolean(Transfer mode, ARGB source, ARGB under, const Palette& colors) {
    const int kind = uint16_t(mode) & 7;
    // The ink is what the source has of black; the "not" modes take its white instead.
    const ARGB ink = kind < 4 ? Inverse(source) : source;
    switch (kind & 3) {
        case 0: return Mix(colors.background, ink, colors.foreground);
        case 1: return Mix(under, ink, colors.foreground);
        case 2: return Bitwise(under, ink, [](int x, int y) { return x ^ y; });
        default: return Mix(under, ink, colors.background);
    }
}

// The colour arrives with foreground and background already applied; isInk matters only to
// highlighting.
ARGB CombineArithmetic(Transfer mode, ARGB color, ARGB under, bool isInk, const Palette& colors) {
    const ARGB pin = colors.operation;
    switch (mode) {
        case Transfer::kBlend:
            return EachComponent(color, under, [&](int c, int d, int i) {
                const int w = colors.weight[i];
                // Adding 32767 rounds the quotient: 255 over 0 at weight 32768 gives 128. The
                // largest sum is about 16.7 million and fits an int.
                return (c * w + d * (65535 - w) + 32767) / 65535;
            });
        case Transfer::kAddPin:
            // The operation colour is the ceiling here and the floor in kSubtractPin: 200 + 100
            // with a pin of 220 gives 220. Indexing from red relies on red, green and blue lying
            // in that order in ARGB.
            return EachComponent(color, under,
                                 [&](int c, int d, int i) { return std::min(c + d, int((&pin.red)[i])); });
        case Transfer::kAddOver:
            // The sum wraps where kAddPin would stop: 200 + 100 gives 44.
            return EachComponent(color, under, [](int c, int d, int) { return (c + d) & 255; });
        case Transfer::kSubtractPin:
            return EachComponent(color, under,
                                 [&](int c, int d, int i) { return std::max(d - c, int((&pin.red)[i])); });
        case Transfer::kTransparent: return SameColor(color, colors.background) ? under : color;
        case Transfer::kAddMaximum:
            return EachComponent(color, under, [](int c, int d, int) { return std::max(c, d); });
        case Transfer::kSubtractOver:
            return EachComponent(color, under, [](int c, int d, int) { return (d - c) & 255; });
        case Transfer::kAddMinimum:
            return EachComponent(color, under, [](int c, int d, int) { return std::min(c, d); });
        // Pixels of any other colour keep it, so highlighting the same area twice restores it.
        default:  // highlighting swaps the background and the highlight colour under the ink
            if (!isInk) return under;
            if (SameColor(under, colors.background)) return colors.hilite;
            if (SameColor(under, colors.hilite)) return colors.background;
            return {255, under.red, under.green, under.blue};
    }
}

// Fills a row with the source's colours at x, y and onwards.
class SourceReader {
public:
    // Patterns are anchored to the map's top left corner and not to the painted area, so areas
    // painted one by one join without a seam. The source is held by reference and must outlive the
    // reader.
    SourceReader(const Source& source, const PixMap& map)
        : source_(source), origin_{map.frameRect.left, map.frameRect.top} {
        if (source.pixels) reader_.emplace(*source.pixels, false);
        if (source.pattern && source.pattern->HasColors())
            reader_.emplace(source.pattern->pixels->pixMap, false);
    }

    // This must run before Read, which needs a buffer for one row of a colour pattern. For other
    // sources there is nothing to allocate.
    Result Prepare() {
        if (source_.pattern && source_.pattern->HasColors())
            TRY(patternRow_.Allocate(source_.pattern->pixels->pixMap.frameRect.Width()));
        return kOk;
    }

    // The row's position is in the map's coordinates and must not lie left of or above the map's
    // corner for a colour pattern, since the remainders below would turn negative.
    void Read(int x, int y, std::span<ARGB> row) {
        if (source_.pixels) return reader_->Read(x, y, row);
        if (source_.bitmap) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = source_.bitmap->IsSet(x + int(i), y) ? kBlack : kWhite;
            return;
        }
        const Pattern& pattern = *source_.pattern;
        const int across = x - origin_[0];
        const int down = y - origin_[1];
        if (pattern.HasColors()) {
            const HostRect& frame = pattern.pixels->pixMap.frameRect;
            const int width = frame.Width();
            // One full pattern row is fetched and then repeated across: with a width of 8,
            // starting at 6, the columns run 6, 7, 0, 1.
            reader_->Read(frame.left, frame.top + down % frame.Height(), patternRow_.Span());
            for (size_t i = 0; i < row.size(); ++i) row[i] = patternRow_[(across + int(i)) % width];
            return;
        }
        // The pattern repeats every 8 rows and columns, with the highest bit leftmost: 0xAA starts
        // black, white, black.
        const uint8_t bits = pattern.bits[down & 7];
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = bits >> (7 - ((across + int(i)) & 7)) & 1 ? kBlack : kWhite;
    }

private:
    const Source& source_;
    std::array<int, 2> origin_;
    std::optional<RowReader> reader_;
    HostArray<ARGB> patternRow_;
};

// For a colour pattern in a boolean mode, black and white as the two colours make Mix give the
// pattern's colours back unchanged. The arithmetic modes still get the real background, because
// kTransparent and highlighting compare with it.
Palette PaletteOf(const Ink& ink) {
    const DrawingColors& colors = ink.colors;
    const bool colorizes = Colorizes(ink.source);
    return {.foreground = colorizes ? ToARGB(colors.foreground) : kBlack,
            .background = colorizes || !IsBoolean(ink.mode) ? ToARGB(colors.background) : kWhite,
            .operation = ToARGB(colors.operation),
            .hilite = ToARGB(colors.hilite),
            .weight = {colors.operation.red, colors.operation.green, colors.operation.blue}};
}

}  // namespace

// The dither flag is dropped from a mode, and the flag alone means mode 0. Numbers outside 0 to
// 15, 32 to 39 and kHilite give no transfer.
std::optional<Transfer> TransferOf(uint16_t mode) {
    if (mode != kDitherFlag) mode &= ~kDitherFlag;
    if (mode == kDitherFlag) mode = 0;
    if (mode < 16 || (mode >= 32 && mode <= 39) || mode == uint16_t(Transfer::kHilite)) return Transfer{mode};
    return {};
}

// Points outside the bitmap count as unset, so they read as white. Inside, column 10 is bit 5 of
// the row's second byte.
bool Bitmap::IsSet(int x, int y) const {
    x -= left;
    y -= top;
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return bits[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8) & 1;
}

// Only the colours that the mode uses are tested: highlighting ignores the foreground, and the
// boolean modes ignore the highlight colour. Pixel sources and colour patterns are ruled out
// whatever their colours.
bool IsMonochrome(const Ink& ink) {
    if (ink.source.pixels || !Colorizes(ink.source)) return false;
    if (ink.mode == Transfer::kHilite)
        return IsBlackOrWhite(ink.colors.background) && IsBlackOrWhite(ink.colors.hilite);
    return IsBoolean(ink.mode) && IsBlackOrWhite(ink.colors.foreground) &&
           IsBlackOrWhite(ink.colors.background);
}

// The area is cut down to what is visible in the map, then each row of each rectangle is read from
// source and map, combined pixel by pixel and written back.
Result PaintArea(const PixMap& map, Region area, const Ink& ink) {
    TRY(CheckDrawable(map));
    HostRect bounds = HostDrawRegionBounds(area);
    // Source pixels share the map's coordinates, so nothing is painted where the source has none.
    if (ink.source.pixels) bounds = bounds.Intersection(ink.source.pixels->frameRect);
    // SourceReader takes the pattern for granted when there are no pixels and no bitmap, so an
    // empty source has to stop here.
    if (!ink.source.pattern && !ink.source.bitmap && !ink.source.pixels) return kBadParameter;
    OwnedRegion visible;
    TRY(NewVisibleRegion(map, bounds, area, visible.Out()));

    const Palette colors = PaletteOf(ink);
    const bool colorizes = Colorizes(ink.source);
    SourceReader source(ink.source, map);
    TRY(source.Prepare());
    const RowReader reader(map, false);
    RowWriter writer(map);
    TRY(writer.Prepare());
    // Both buffers are as wide as the map and serve every rectangle, which relies on the visible
    // region staying inside the map.
    HostArray<ARGB> sourceRow, row;
    TRY(sourceRow.Allocate(map.frameRect.Width()));
    TRY(row.Allocate(map.frameRect.Width()));

    for (const HostRect& rect : RectsOf(visible)) {
        const size_t width = rect.Width();
        const std::span<ARGB> in = sourceRow.Span().first(width), out = row.Span().first(width);
        for (int y = rect.top; y < rect.bottom; ++y) {
            source.Read(rect.left, y, in);
            // What is already in the map is read first, since most modes combine with it; the
            // result then replaces it in the same buffer.
            reader.Read(rect.left, y, out);
            for (size_t i = 0; i < width; ++i) {
                if (IsBoolean(ink.mode)) {
                    // The source goes in uncoloured, because CombineBoolean applies the foreground
                    // and background itself.
                    out[i] = CombineBoolean(ink.mode, in[i], out[i], colors);
                    continue;
                }
                // This is judged on the source before colouring, so anything but pure white counts
                // as ink.
                const bool isInk = !SameColor(in[i], kWhite);
                const ARGB color =
                    colorizes ? Mix(colors.background, Inverse(in[i]), colors.foreground) : in[i];
                out[i] = CombineArithmetic(ink.mode, color, out[i], isInk, colors);
            }
            writer.Write(rect.left, y, out);
        }
    }
    return kOk;
}

}  // namespace zv::host
