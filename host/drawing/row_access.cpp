/*
 * Converts rows between a map's own format and ARGB, with one case for each format. Maps with a
 * colour table are read through a palette of 256 entries; writing them needs the reverse search,
 * whose tables Prepare sets up, so it must succeed before Write or Shown. The row functions check
 * neither format nor bounds: CheckDrawable covers the format, and coordinates are the caller's
 * duty. The wide functions at the end bypass ARGB to keep all 16 bits of a sample.
 */
#include "host/drawing/row_access.h"

#include "frame/bytes/endian.h"
#include "frame/pixel_rows.h"
#include "host/drawing/color_table.h"

namespace zv::host {
namespace {

// Fills all 256 entries whatever the table's length, so any byte can be used as an index. Only the
// high byte of each 16-bit component is kept.
std::array<ARGB, 256> PaletteOf(const ColorTable& table) {
    std::array<ARGB, 256> palette;
    for (size_t i = 0; i < palette.size(); ++i) {
        const HostRGB color = ColorAt(table, i);
        palette[i] = {255, uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8)};
    }
    return palette;
}

// Repeats the top bits below, so that full intensity stays full.
uint8_t Widen(unsigned word, int shift, int bits) {
    const unsigned value = word >> shift & ((1 << bits) - 1);
    // With 5 bits, 16 becomes 128 | 4 = 132 and 31 becomes 248 | 7 = 255.
    return value << (8 - bits) | value >> (2 * bits - 8);
}

ARGB From555(unsigned word) {
    return {255, Widen(word, 10, 5), Widen(word, 5, 5), Widen(word, 0, 5)};
}

ARGB From565(unsigned word) {
    return {255, Widen(word, 11, 5), Widen(word, 5, 6), Widen(word, 0, 5)};
}

uint16_t To555(ARGB color) {
    // The top bit stays 0, so the result is below 32768 and can index the cache of nearest
    // colours.
    return (color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3;
}

uint16_t To565(ARGB color) {
    return (color.red >> 3) << 11 | (color.green >> 2) << 5 | color.blue >> 3;
}

template <size_t Size, class Convert>
void ReadEach(const uint8_t* in, std::span<ARGB> pixels, Convert convert) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = convert(in + i * Size);
}

template <size_t Size, class Convert>
void WriteEach(uint8_t* out, std::span<const ARGB> pixels, Convert convert) {
    for (size_t i = 0; i < pixels.size(); ++i) convert(out + i * Size, pixels[i]);
}

// Each 8-bit sample fills both halves of its word.
void StoreWide(uint8_t* out, std::initializer_list<uint8_t> samples) {
    // 0xAB is stored as 0xABAB, so 255 becomes 65535, and the byte order does not matter. fill_n
    // returns the end of what it wrote, where the next sample goes.
    for (const uint8_t sample : samples) out = std::fill_n(out, 2, sample);
}

}  // namespace

Result CheckDrawable(const PixMap& map) {
    const PixelFormat format = map.Format();
    const bool isKnown = StandardColorTable(format) || OneOf(format, 16, 24, 32, kGrey16, kAlphaGrey16,
                                                             kRGB48, kARGB64, kLittle555, kLittle565);
    // Addresses are computed from pixelSize but the cases are chosen by format, so the two have to
    // agree.
    if (!isKnown || HostImgPixelFormatDepth(format) != map.pixelSize) return kUnsupportedDepth;
    if (!map.pixelBase || map.frameRect.IsEmpty()) return kBadParameter;
    // cmp_less compares by value whatever the signedness, so a negative row length fails too.
    return std::cmp_less(map.rowBytes, PackedRowBytes(map.frameRect.Width(), map.pixelSize)) ? kBadParameter
                                                                                             : kOk;
}

uint8_t* PixelAddress(const PixMap& map, int x, int y) {
    // Below 8 bits the division rounds down to the shared byte: at 4 bits a pixel, column 5 is bit
    // 20, in byte 2.
    return RowsOf(map)[y - map.frameRect.top] + (x - map.frameRect.left) * map.pixelSize / 8;
}

// Format 24 also takes four bytes a pixel here; its first byte is no alpha, so it is forced to
// 255.
RowReader::RowReader(const PixMap& map, bool isOpaque)
    : map_(map), isOpaque_(isOpaque || map.Format() == 24) {
    if (const ColorTable* table = ColorTableOf(map)) palette_ = PaletteOf(*table);
}

void RowReader::Read(int x, int y, std::span<ARGB> pixels) const {
    using In = const uint8_t*;
    const In in = PixelAddress(map_, x, y);
    switch (map_.Format()) {
        case 24:
        // ARGB has the byte order of these pixels in memory, so the row is copied whole.
        case 32: std::memcpy(pixels.data(), in, pixels.size_bytes()); break;
        case 8:
        case 40: ReadEach<1>(in, pixels, [&](In p) { return palette_[*p]; }); break;
        case 16: ReadEach<2>(in, pixels, [](In p) { return From555(LoadBig<uint16_t>(p)); }); break;
        case kLittle555:
            ReadEach<2>(in, pixels, [](In p) { return From555(LoadLittle<uint16_t>(p)); });
            break;
        case kLittle565:
            ReadEach<2>(in, pixels, [](In p) { return From565(LoadLittle<uint16_t>(p)); });
            break;
        // The samples are big-endian, so the first byte of each is its high one, and the low one
        // is dropped.
        case kGrey16: ReadEach<2>(in, pixels, [](In p) { return ARGB{255, p[0], p[0], p[0]}; }); break;
        case kAlphaGrey16: ReadEach<4>(in, pixels, [](In p) { return ARGB{p[0], p[2], p[2], p[2]}; }); break;
        case kRGB48: ReadEach<6>(in, pixels, [](In p) { return ARGB{255, p[0], p[2], p[4]}; }); break;
        case kARGB64: ReadEach<8>(in, pixels, [](In p) { return ARGB{p[0], p[2], p[4], p[6]}; }); break;
        default:
            // Several pixels share a byte and `x` may fall inside one, so samples are counted from
            // the start of the row.
            const In row = PixelAddress(map_, map_.frameRect.left, y);
            size_t column = x - map_.frameRect.left;
            for (ARGB& pixel : pixels) pixel = palette_[GetPackedSample(row, column++, map_.pixelSize)];
    }
    if (isOpaque_) {
        for (ARGB& pixel : pixels) pixel.alpha = 255;
    }
}

Result RowWriter::Prepare() {
    const ColorTable* table = ColorTableOf(map_);
    if (!table) return kOk;
    // The standard grey table of a depth has the format 32 more, such as 36 for 4 bits. If the
    // colours match, indices come from the luminance and no search tables are needed.
    isGrey_ = ShowSameColors(*table, *StandardColorTable(32 + map_.pixelSize), map_.pixelSize);
    if (isGrey_) return kOk;

    palette_ = PaletteOf(*table);
    // A table longer than the depth can address is cut, so an index always fits its pixel.
    colorCount_ = std::min(table->Count(), size_t{1} << map_.pixelSize);
    // Going downwards stores the lowest index last, so it wins among equal colours.
    for (size_t i = colorCount_; i-- > 0;) exact_[FindExactSlot(palette_[i])] = i + 1;
    return nearest_.AllocateZeroed(1 << 15);
}

size_t RowWriter::FindExactSlot(ARGB color) const {
    // The top 10 bits of the product choose one of 1024 slots. At most 256 are taken, so the
    // probing always ends, at the colour's own slot or at the free one where it belongs.
    size_t slot = std::bit_cast<uint32_t>(color) * 0x9E3779B1u >> 22;
    while (exact_[slot] != 0 && palette_[exact_[slot] - 1] != color) slot = (slot + 1) % exact_.size();
    return slot;
}

uint8_t RowWriter::NearestIndex(ARGB color) const {
    const auto distance = [&](ARGB other) {
        const int red = other.red - color.red, green = other.green - color.green,
                  blue = other.blue - color.blue;
        // Green weighs most and blue least. The sum is at most 9 * 255 * 255, well within an int,
        // and on a tie the lower index wins.
        return 3 * red * red + 4 * green * green + 2 * blue * blue;
    };
    return std::ranges::min_element(palette_.begin(), palette_.begin() + colorCount_, {}, distance) -
           palette_.begin();
}

// Tries the grey formula, then an exact match, then the nearest colour. For 4-bit greys white
// gives 127 / 255 = 0 and black (3825 + 127) / 255 = 15.
uint8_t RowWriter::IndexOf(ARGB color) {
    // A map with a colour table has at most 8 bits a pixel.
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
    if (isGrey_) return ((255 - Luma(color)) * ((1 << map_.pixelSize) - 1) + 127) / 255;
    // Palette entries have an alpha of 255, and the comparison includes alpha, so any other value
    // would never match.
    color.alpha = 255;
    if (const uint16_t exact = exact_[FindExactSlot(color)]) return exact - 1;
    const uint16_t cell = To555(color);
    // The search uses the cell's own colour, not the one asked for, so the answer does not depend
    // on which colour of the cell came first.
    if (nearest_[cell] == 0) nearest_[cell] = NearestIndex(From555(cell)) + 1;
    return nearest_[cell] - 1;
}

// Goes through IndexOf as Write does, so both agree. A 2-bit grey map shows its indices 0 to 3 as
// 255, 170, 85 and 0.
ARGB RowWriter::Shown(ARGB color) {
    const uint8_t index = IndexOf(color);
    if (!isGrey_) return palette_[index];
    // The standard grey tables step evenly from white to black.
    const auto level = static_cast<uint8_t>(255 - index * 255 / ((1 << map_.pixelSize) - 1));
    return {255, level, level, level};
}

void RowWriter::Write(int x, int y, std::span<const ARGB> pixels) {
    using Out = uint8_t*;
    const Out out = PixelAddress(map_, x, y);
    switch (map_.Format()) {
        case 24:
        case 32: std::memcpy(out, pixels.data(), pixels.size_bytes()); break;
        case 8:
        case 40: WriteEach<1>(out, pixels, [&](Out p, ARGB c) { *p = IndexOf(c); }); break;
        case 16: WriteEach<2>(out, pixels, [](Out p, ARGB c) { StoreBig(p, To555(c)); }); break;
        case kLittle555: WriteEach<2>(out, pixels, [](Out p, ARGB c) { StoreLittle(p, To555(c)); }); break;
        case kLittle565: WriteEach<2>(out, pixels, [](Out p, ARGB c) { StoreLittle(p, To565(c)); }); break;
        case kGrey16: WriteEach<2>(out, pixels, [](Out p, ARGB c) { StoreWide(p, {Luma(c)}); }); break;
        case kAlphaGrey16:
            WriteEach<4>(out, pixels, [](Out p, ARGB c) { StoreWide(p, {c.alpha, Luma(c)}); });
            break;
        case kRGB48:
            WriteEach<6>(out, pixels, [](Out p, ARGB c) { StoreWide(p, {c.red, c.green, c.blue}); });
            break;
        case kARGB64:
            WriteEach<8>(out, pixels, [](Out p, ARGB c) { StoreWide(p, {c.alpha, c.red, c.green, c.blue}); });
            break;
        default:
            const Out row = PixelAddress(map_, map_.frameRect.left, y);
            size_t column = x - map_.frameRect.left;
            for (const ARGB pixel : pixels) SetPackedSample(row, column++, map_.pixelSize, IndexOf(pixel));
    }
}

// Offsets are in bytes. The grey formats give red, green and blue the same one, by which
// WriteWideRow recognises them.
std::optional<std::array<int, 4>> WideSampleOffsets(PixelFormat format) {
    switch (format) {
        case kGrey16: return {{-1, 0, 0, 0}};
        case kAlphaGrey16: return {{0, 2, 2, 2}};
        case kRGB48: return {{-1, 0, 2, 4}};
        case kARGB64: return {{0, 2, 4, 6}};
        default: return {};
    }
}

WideRowReader::WideRowReader(const PixMap& map, bool isOpaque)
    : map_(map), offsets_(*WideSampleOffsets(map.Format())) {
    // Marking the alpha as missing makes Read supply 0xFFFF in its place.
    if (isOpaque) offsets_[0] = -1;
}

void WideRowReader::Read(int x, int y, std::span<WideARGB> pixels) const {
    const uint8_t* in = PixelAddress(map_, x, y);
    const size_t size = map_.pixelSize / 8;
    const auto sample = [&](const uint8_t* pixel, int c) {
        return offsets_[c] < 0 ? uint16_t{0xFFFF} : LoadBig<uint16_t>(pixel + offsets_[c]);
    };
    for (WideARGB& pixel : pixels) {
        pixel = {sample(in, 0), sample(in, 1), sample(in, 2), sample(in, 3)};
        in += size;
    }
}

void WriteWideRow(const PixMap& map, int x, int y, std::span<const WideARGB> pixels) {
    const std::array<int, 4> offsets = *WideSampleOffsets(map.Format());
    const bool isGrey = offsets[1] == offsets[3];
    uint8_t* out = PixelAddress(map, x, y);
    const size_t size = map.pixelSize / 8;
    for (const WideARGB& pixel : pixels) {
        // Luma's weights at 16 bits: white gives (256 * 65535 + 128) >> 8 = 65535, and the sum
        // fits an int.
        const uint16_t grey = (77 * pixel.red + 150 * pixel.green + 29 * pixel.blue + 128) >> 8;
        // In a grey map the three colours land on the same two bytes and blue is written last, so
        // blue must hold the grey; green's value is overwritten.
        const std::array<uint16_t, 4> samples{pixel.alpha, isGrey ? grey : pixel.red, pixel.green,
                                              isGrey ? grey : pixel.blue};
        for (int c = 0; c < 4; ++c) {
            if (offsets[c] >= 0) StoreBig(out + offsets[c], samples[c]);
        }
        out += size;
    }
}

}  // namespace zv::host
