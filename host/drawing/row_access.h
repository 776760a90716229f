// Reading and writing any pixel map as rows of 8-bit ARGB. Coordinates are the map's, and lie within its
// frame.
#pragma once

#include <array>
#include <optional>

#include "frame/owners.h"

namespace zv::host {

struct ARGB {
    uint8_t alpha, red, green, blue;

    bool operator==(const ARGB&) const = default;
};

// The weights add up to 256, so a grey keeps its value.
inline uint8_t Luma(ARGB color) {
    return (77 * color.red + 150 * color.green + 29 * color.blue + 128) >> 8;
}

// A pixel of 16-bit samples, as the maps of 16-bit samples hold them.
struct WideARGB {
    uint16_t alpha, red, green, blue;

    bool operator==(const WideARGB&) const = default;
};

// Whether the map is in order, and has a format that the two classes below know.
Result CheckDrawable(const PixMap& map);

// The byte that holds the pixel, or the first of them.
uint8_t* PixelAddress(const PixMap& map, int x, int y);

class RowReader {
public:
    using Pixel = ARGB;

    // With `isOpaque` the map's alpha, or its spare byte, reads as 255.
    RowReader(const PixMap& map, bool isOpaque);

    void Read(int x, int y, std::span<ARGB> pixels) const;

private:
    const PixMap& map_;
    bool isOpaque_;
    std::array<ARGB, 256> palette_{};
};

class RowWriter {
public:
    explicit RowWriter(const PixMap& map) : map_(map) {}

    Result Prepare();
    void Write(int x, int y, std::span<const ARGB> pixels);
    // Whether the map's indices are the standard greys; known once prepared.
    bool ShowsGreys() const { return isGrey_; }
    // The colour of the index that a colour would be written as, in a map with a colour table.
    ARGB Shown(ARGB color);

private:
    uint8_t IndexOf(ARGB color);
    uint8_t NearestIndex(ARGB color) const;
    size_t FindExactSlot(ARGB color) const;

    const PixMap& map_;
    bool isGrey_ = false;
    size_t colorCount_ = 0;
    std::array<ARGB, 256> palette_{};
    std::array<uint16_t, 1024> exact_{};  // a hash table of the palette: index + 1, or 0
    HostArray<uint16_t> nearest_;         // for each cell of 5-5-5 colour space: index + 1, or 0 until needed
};

// Where alpha, red, green and blue lie in a pixel of 16-bit samples, -1 for a missing alpha; nothing for a
// format of other samples.
std::optional<std::array<int, 4>> WideSampleOffsets(PixelFormat format);

// Rows of a map of 16-bit samples, which rows of ARGB would cut to 8 bits. A grey reads into red, green and
// blue; a missing alpha reads as full.
class WideRowReader {
public:
    using Pixel = WideARGB;

    // The map's format has WideSampleOffsets. With `isOpaque` its alpha reads as full.
    WideRowReader(const PixMap& map, bool isOpaque);

    void Read(int x, int y, std::span<WideARGB> pixels) const;

private:
    const PixMap& map_;
    std::array<int, 4> offsets_;
};

// Into a map of 16-bit samples; a grey one takes the luminance.
void WriteWideRow(const PixMap& map, int x, int y, std::span<const WideARGB> pixels);

}  // namespace zv::host
