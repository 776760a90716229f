// Text set in outline fonts, as the pixels that it covers. The fonts that pictures name by number or by name
// stand in free faces of the same metrics: a serif, a sans serif, a monospaced and a narrow sans serif one,
// and the bold sans serif for the system font.
#pragma once

#include "frame/host/text.h"
#include "frame/owners.h"
#include "host/drawing/paint.h"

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
    // Widths as the outlines give them; otherwise each is rounded to whole pixels.
    bool hasFractionalWidths = false;
};

// The pixels that the text covers: set bits of rows of `bounds`, the leftmost in the high bit.
struct TextCoverage {
    HostRect line;  // from the font's ascent to its descent along the pen's way, within the window
    HostRect bounds;
    size_t rowBytes = 0;
    HostArray<uint8_t> bits;
    double advance = 0;  // how far the pen moves, in pixels drawn

    Bitmap AsBitmap() const {
        return {bits.Span(), rowBytes, bounds.left, bounds.top, bounds.Width(), bounds.Height()};
    }
};

// Sets text of the Roman encoding with its pen on the baseline at (x, y), in pixels drawn, without smoothing.
// Only the part within `window`, and two pixels around it, is kept. Without a face to set it in,
// kResourceMissing; in a font of symbols, which no face stands in for, kUnsupportedFeature.
Result SetText(Bytes text, const TextStyle& style, double x, double y, const HostRect& window,
               TextCoverage* out);

}  // namespace zv::host
