// Text set in outline fonts, as the pixels that it covers. The fonts that pictures name by number or by name
// stand in free faces of the same metrics: a serif, a sans serif, a monospaced and a narrow sans serif one,
// and the bold sans serif for the system font.
#pragma once

#include "frame/host/text.h"
#include "frame/owners.h"

namespace zv::host {

struct TextStyle {
    int16_t font = kApplicationFont;
    std::string_view name;  // the font's own name, where the picture gave one
    uint8_t face = 0;       // Face bits
    int16_t size = 0;       // in the picture's pixels; 0 is 12
    // From the picture's pixels to those drawn, the text ratio included.
    double scaleX = 1;
    double scaleY = 1;
    double spaceExtra = 0;  // in the picture's pixels, added to each space
    double charExtra = 0;   // likewise, to each other character
};

// Whether each pixel of `bounds` is covered: a byte each, row by row.
struct TextCoverage {
    HostRect bounds;
    HostArray<uint8_t> cells;
    double advance = 0;  // how far the pen moves, in pixels drawn

    bool Covers(int x, int y) const {
        return bounds.Contains(HostRect::Of(y, x, y + 1, x + 1)) &&
               cells[size_t(y - bounds.top) * bounds.Width() + (x - bounds.left)] != 0;
    }
};

// Sets text of the Roman encoding with its pen on the baseline at (x, y), in pixels drawn, without smoothing.
// Only the part within `window`, and two pixels around it, is kept. Without a face to set it in,
// kResourceMissing.
Result SetText(Bytes text, const TextStyle& style, double x, double y, const HostRect& window,
               TextCoverage* out);

}  // namespace zv::host
