/*
 * Builds the standard colour tables at compile time, finds them by depth and copies tables into
 * memory blocks for callers. A standard table carries its depth code as its seed, which is what
 * the lookup compares. Tables made at run time take their seeds from a counter in a separate
 * range, so the two kinds can't be confused. Lookups return pointers to shared constant tables,
 * while the HostDraw functions hand out copies that the caller disposes of.
 */
#include "host/drawing/color_table.h"

#include <atomic>
#include <new>

namespace zv {
namespace {

// Every standard table begins with white and ends with black.
template <class ColorOf>
constexpr ColorTable MakeTable(DepthCode depth, ColorOf colorOf) {
    // The remainder is taken before the shift. Grey codes are 32 above their bit depth, so 34 and
    // 2 both give 4 entries.
    const int count = 1 << depth % 32;
    ColorTable table{static_cast<uint32_t>(depth), 0, static_cast<int16_t>(count - 1), {}};
    for (int i = 0; i < count; ++i) table.entries[i] = {static_cast<uint16_t>(i), colorOf(i)};
    return table;
}

// The step divides 255 evenly at each depth used here, so the last entry is exactly black: 2 bits
// give a step of 85 and the levels 255, 170, 85 and 0.
constexpr ColorTable MakeGreyTable(DepthCode depth) {
    return MakeTable(depth, [step = 255 / ((1 << depth % 32) - 1)](int i) {
        return HostRGB::FromBytes(255 - i * step, 255 - i * step, 255 - i * step);
    });
}

// White, the full and the half-bright hues, two greys and black.
constexpr HostRGB SixteenColors(int i) {
    constexpr std::array<uint32_t, 16> kColors{0xFFFFFF, 0xFFFF00, 0xFF00FF, 0xFF0000, 0x00FFFF, 0x00FF00,
                                               0x0000FF, 0xAAAAAA, 0x555555, 0x808000, 0x800080, 0x800000,
                                               0x008080, 0x008000, 0x000080, 0x000000};
    return HostRGB::FromBytes(kColors[i] >> 16, kColors[i] >> 8 & 0xFF, kColors[i] & 0xFF);
}

// A cube of 6 x 6 x 6 colours, with 40 further greys before its black.
constexpr HostRGB CubeColors(int i) {
    // The index is read as three base-6 digits for red, green and blue: 37 is 1, 0, 1 and gives
    // 204, 255, 204. Index 215 would be the cube's black, so the greys start there at 248 and fall
    // to 6 at 254, with black at 255.
    if (i < 215) return HostRGB::FromBytes(255 - i / 36 * 51, 255 - i / 6 % 6 * 51, 255 - i % 6 * 51);
    const int grey = (255 - i) * 255 / 41;
    return HostRGB::FromBytes(grey, grey, grey);
}

constexpr std::array kStandardTables{
    MakeGreyTable(1),  MakeGreyTable(2),  MakeTable(4, SixteenColors), MakeTable(8, CubeColors),
    MakeGreyTable(33), MakeGreyTable(34), MakeGreyTable(36),           MakeGreyTable(40),
};

}  // namespace

const ColorTable* host::StandardColorTable(int64_t depth) {
    const auto found = std::ranges::find(kStandardTables, depth, &ColorTable::seed);
    return found != kStandardTables.end() ? &*found : nullptr;
}

const ColorTable* host::ColorTableOf(const PixMap& map) {
    const ColorTable* standard = StandardColorTable(map.Format());
    return standard && map.colorTable ? &*map.colorTable : standard;
}

// Only the high byte of each 16-bit component counts: 0x1234 and 0x12FF match, 0x1234 and 0x1334
// do not. Indices past a table's end compare as black.
bool host::ShowSameColors(const ColorTable& a, const ColorTable& b, int bits) {
    for (size_t i = 0; i < size_t{1} << bits; ++i) {
        const HostRGB x = ColorAt(a, i);
        const HostRGB y = ColorAt(b, i);
        if (((x.red ^ y.red) | (x.green ^ y.green) | (x.blue ^ y.blue)) >> 8 != 0) return false;
    }
    return true;
}

Result host::CopyColorTable(const ColorTable& table, ColorTableHandle* out) {
    *out = nullptr;
    Handle block = nullptr;
    TRY(HostMemNewBlock(sizeof table, &block));
    new (block->data) ColorTable(table);
    *out = ColorTableHandle(block);
    return kOk;
}

Result HostDrawNewColorTable(size_t count, ColorTableHandle* out) {
    *out = nullptr;
    ColorTable table{HostDrawNewColorSeed(), 0, static_cast<int16_t>(count - 1), {}};
    // This must come before the loop, which would otherwise write past the entries.
    if (count == 0 || count > table.entries.size()) return kBadParameter;
    for (size_t i = 0; i < count; ++i) table.entries[i].value = i;
    return host::CopyColorTable(table, out);
}

Result HostDrawGetColorTable(DepthCode depth, ColorTableHandle* out) {
    *out = nullptr;
    const ColorTable* table = host::StandardColorTable(depth);
    return table ? host::CopyColorTable(*table, out) : kUnsupportedDepth;
}

void HostDrawDisposeColorTable(ColorTableHandle table) {
    HostMemDisposeBlock(table);
}

// Never that of a standard table.
uint32_t HostDrawNewColorSeed() {
    static std::atomic<uint32_t> serial = 0;
    // The top bit keeps these seeds clear of the depth codes, which end at 40; the first is
    // 0x80000001. The counter is atomic, so threads calling at once get different numbers.
    return 0x80000000 | ++serial;
}

}  // namespace zv
