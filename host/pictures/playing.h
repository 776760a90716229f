// What playing a picture keeps: the drawing state that its opcodes set, and the canvas that it draws on.
// Each drawing opcode reads its data, makes the area that it covers and hands that to Canvas::Draw with the
// ink that the state gives for its verb.
#pragma once

#include <string>
#include <vector>

#include "frame/bytes/reader.h"
#include "host/drawing/paint.h"
#include "host/drawing/shapes.h"
#include "host/math/affine.h"

namespace zv::host::pict {

// A point as pictures store it, down before across.
inline Point ReadPoint(ByteReader& reader) {
    const int16_t y = reader.I16();
    return {reader.I16(), y};
}

// What a shape opcode does with its shape. Text is painted with the pen's colours in the text mode.
enum class Verb { kFrame, kPaint, kErase, kInvert, kFill };

struct PenState {
    Point location;              // in the picture's coordinates
    uint16_t fraction = 0x8000;  // of a pixel, beyond `location` across, where text goes on
    PenSize size;
    uint16_t mode = uint16_t(Transfer::kPatternCopy);
    Pattern pattern;
};

struct TextState {
    int16_t font = 0;
    uint8_t face = 0;
    uint16_t mode = uint16_t(Transfer::kSourceOr);
    int16_t size = 0;  // 0: the size that a port starts with
    Fixed spaceExtra = 0;
    int16_t characterExtra = 0;  // in 4.12
    Point ratioNumerator{1, 1};
    Point ratioDenominator{1, 1};
    bool hasFractionalWidths = false;
    Point location;  // where the last text began, in the picture's coordinates

    // The names that the picture gave its fonts, by number.
    struct FontName {
        int16_t font;
        std::string name;
    };
    std::vector<FontName> fontNames;
};

struct PictureState {
    PenState pen;
    TextState text;
    Pattern background{kWhitePattern};
    Pattern fill;
    DrawingColors colors;
    bool isHiliting = false;  // the next inverting drawing highlights instead
    Point ovalSize;           // of a rounded rectangle's corners: across in x, down in y
    HostRect lastRect;        // for the opcodes of the "same" shapes
    std::vector<Point> lastPolygon;
    OwnedRegion lastRegion;

    // How the verb paints; the pen's mode is checked here. Highlighting is used up by the first inverting
    // drawing that it changes.
    Result InkFor(Verb verb, Ink* out);
    // The pen's colours in the text mode.
    Result TextInk(Ink* out) const;
};

// The destination, and how the picture's coordinates land on it.
class Canvas {
public:
    Canvas(Port port, const HostRect& destination) : port_(port), destination_(destination) {}

    void SetFrame(const HostRect& frame) { placement_ = Affine::FromRects(frame, destination_); }
    void MoveOrigin(int across, int down);
    const Affine& Placement() const { return placement_; }
    const HostRect& Destination() const { return destination_; }

    // Picture coordinates to the destination's, rounded to the nearest.
    Point Place(Point point) const;
    Box Place(const HostRect& rect) const;
    // Sizes scale but do not move; one that was there stays at least 1.
    PenSize Scale(PenSize size) const;

    // What can be seen of the destination: within its rectangle, the port's pixels and the clip's bounds. A
    // port without pixels sees nothing, but its procedures still learn of each drawing.
    HostRect Visible() const;

    // Reads a clip region; the picture's own, placed.
    Result ReadClip(ByteReader& reader);
    // The destination's rectangle, the picture's clip and `extra` (if any), together.
    Result NewMask(Region extra, Region* out) const;

    // Draws the area, in the destination's coordinates, with the ink, through the port's shape procedure:
    // what the port sees of it lies within the destination's rectangle and the picture's clip.
    Result Draw(uint16_t opcode, Region area, const Ink& ink) const;

    Port GetPort() const { return port_; }

private:
    Port port_;
    HostRect destination_;
    Affine placement_;
    OwnedRegion clip_;
};

}  // namespace zv::host::pict
