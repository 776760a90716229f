// Painting an area of a pixel map the way pictures paint: a source (a pattern, a bitmap or pixels) is put
// into the area in a transfer mode, pixel by pixel, with the colours of the drawing. Nothing is smoothed.
#pragma once

#include <optional>

#include "frame/owners.h"
#include "host/drawing/row_access.h"

namespace zv::host {

// The transfer modes of pictures. The pattern modes are the source modes with a pattern for a source.
enum class Transfer : uint16_t {
    kSourceCopy = 0,
    kSourceOr = 1,
    kSourceXor = 2,
    kSourceBic = 3,
    kNotSourceCopy = 4,
    kNotSourceOr = 5,
    kNotSourceXor = 6,
    kNotSourceBic = 7,
    kPatternCopy = 8,
    kPatternOr = 9,
    kPatternXor = 10,
    kPatternBic = 11,
    kNotPatternCopy = 12,
    kNotPatternOr = 13,
    kNotPatternXor = 14,
    kNotPatternBic = 15,
    kBlend = 32,
    kAddPin = 33,
    kAddOver = 34,
    kSubtractPin = 35,
    kTransparent = 36,
    kAddMaximum = 37,
    kSubtractOver = 38,
    kAddMinimum = 39,
    kHilite = 50,
};

// Asks for the drawing to be dithered; it changes nothing else of the mode.
inline constexpr uint16_t kDitherFlag = 64;

// The mode that a stored mode word asks for, without its dither flag; none for a word that names no mode.
std::optional<Transfer> TransferOf(uint16_t mode);

// 8 rows of 8 bits; a set bit shows the foreground colour.
using PatternBits = std::array<uint8_t, 8>;

inline constexpr PatternBits kBlackPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr PatternBits kWhitePattern{};

// A pattern repeats from the top left of the map's frame, whatever is drawn where.
struct Pattern {
    Pattern() = default;
    explicit Pattern(const PatternBits& oneBit) : bits(oneBit) {}

    PatternBits bits = kBlackPattern;
    // A colour pattern, whose colours stand as they are. None for a 1-bit one.
    OwnedOffscreen pixels;

    bool HasColors() const { return bool(pixels); }
};

// A 1-bit image, whose set bits are black. Its top left lies at `left`, `top` of the map.
struct Bitmap {
    Bytes bits;
    size_t rowBytes = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool IsSet(int x, int y) const;
};

// What the mode puts in: one of the three.
struct Source {
    const Pattern* pattern = nullptr;
    const Bitmap* bitmap = nullptr;  // set bits black, the rest white, and white around it
    const PixMap* pixels = nullptr;  // 32-bit pixels at their own frame's coordinates
};

struct DrawingColors {
    HostRGB foreground{0, 0, 0};
    HostRGB background{0xFFFF, 0xFFFF, 0xFFFF};
    HostRGB operation{0, 0, 0};  // the weight of a blend, the limit of the pinned modes
    HostRGB hilite{0, 0, 0};
};

struct Ink {
    Source source;
    Transfer mode = Transfer::kPatternCopy;
    DrawingColors colors;
};

// Whether the ink can only put black and white, and so fits a map of 1 bit.
bool IsMonochrome(const Ink& ink);

// Paints what the area covers, limited further by the map's frame and, when the map is the current port's,
// by its clip. The area is in the map's coordinates.
Result PaintArea(const PixMap& map, Region area, const Ink& ink);

}  // namespace zv::host

namespace zv {

// What a port's shape procedure is given besides the opcode and the bounds: only the host reads it.
struct ShapeDrawing {
    Region area = nullptr;
    host::Ink ink;
};

}  // namespace zv
