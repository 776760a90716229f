// Each shape opcode's low three bits give the verb (frame, paint, erase, invert, fill; the other three are
// reserved), bit 3 that the shape is the last one of its kind, the rest the kind. The rectangle of the last
// rectangle, rounded rectangle, oval or arc is one and the same.
#include "host/pictures/shape_opcodes.h"

#include "host/pictures/opcodes.h"
#include "host/pictures/stored_region.h"

namespace zv::host::pict {
namespace {

// The values are the opcode's bits from 4 up, so their order is fixed: 0x5C gives 5, the ovals.
// The kinds below kPolygons are those that rest on a rectangle, which PlayShapeOpcode tests with a
// comparison.
enum Kind { kRectangles = 3, kRoundRects, kOvals, kArcs, kPolygons, kRegions };

// A stored polygon: its size, its bounds, then its points.
Result ReadPolygon(ByteReader& reader, std::vector<Point>* out) {
    // The size counts its own two bytes and the eight of the bounds, so a size of 22 leaves 12
    // bytes, which are 3 points.
    constexpr size_t kHeaderSize = 10;
    const uint16_t size = reader.U16();
    TRY(reader.Status());
    if (size < kHeaderSize || (size - kHeaderSize) % 4 != 0) return kBadImageData;
    // The two bytes of the size are already read. Taking the rest as one piece puts the outer
    // reader behind the polygon, and `out` changes only at the end, so a bad polygon leaves the
    // last one in place.
    ByteReader stored(reader.Take(size - 2));
    TRY(reader.Status());
    stored.Skip(8);  // the bounds
    std::vector<Point> points((size - kHeaderSize) / 4);
    for (Point& point : points) point = ReadPoint(stored);
    TRY(stored.Status());
    *out = std::move(points);
    return kOk;
}

// The ink is fetched only once the caller has made the area, because InkFor can use up the
// highlighting; that is also why the state is not const.
Result DrawArea(uint16_t opcode, Verb verb, Region area, PictureState& state, const Canvas& canvas) {
    Ink ink;
    TRY(state.InkFor(verb, &ink));
    return canvas.Draw(opcode, area, ink);
}

Result DrawShape(uint16_t opcode, Verb verb, const Shape& shape, PictureState& state, const Canvas& canvas) {
    OwnedRegion area;
    if (verb == Verb::kFrame) {
        TRY(NewShapeFrame(shape, canvas.Scale(state.pen.size), canvas.Visible(), area.Out()));
    } else {
        TRY(NewShapeArea(shape, canvas.Visible(), area.Out()));
    }
    return DrawArea(opcode, verb, area, state, canvas);
}

// lastPolygon stays in the picture's coordinates and is placed anew for each drawing, so a "same"
// polygon follows an origin that has moved since.
Result DrawPolygon(uint16_t opcode, Verb verb, PictureState& state, const Canvas& canvas) {
    std::vector<Point> points;
    for (const Point& point : state.lastPolygon) points.push_back(canvas.Place(point));
    OwnedRegion area;
    if (verb == Verb::kFrame) {
        TRY(NewPolygonFrame(points, canvas.Scale(state.pen.size), canvas.Visible(), area.Out()));
    } else {
        TRY(NewPolygonArea(points, canvas.Visible(), area.Out()));
    }
    return DrawArea(opcode, verb, area, state, canvas);
}

Result DrawRegion(uint16_t opcode, Verb verb, PictureState& state, const Canvas& canvas) {
    // lastRegion was placed when it was read, so it goes to the canvas as it is, without another
    // placing.
    if (verb != Verb::kFrame) return DrawArea(opcode, verb, state.lastRegion, state, canvas);
    OwnedRegion frame;
    TRY(NewRegionFrame(state.lastRegion, canvas.Scale(state.pen.size), frame.Out()));
    return DrawArea(opcode, verb, frame, state, canvas);
}

}  // namespace

bool IsLineOpcode(uint16_t opcode) {
    return opcode >= kLine && opcode <= kShortLineFrom;
}

bool IsShapeOpcode(uint16_t opcode) {
    return opcode >= kFirstShape && opcode <= kLastShape;
}

Result PlayLineOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas) {
    PenState& pen = state.pen;
    Point from = pen.location;
    if (OneOf(opcode, kLine, kShortLine)) from = ReadPoint(reader);
    Point to;
    if (OneOf(opcode, kLine, kLineFrom)) {
        to = ReadPoint(reader);
    } else {
        // The short forms store signed steps, across before down, unlike ReadPoint. From x 10, y
        // 20 the bytes 0xFB and 3 lead to x 5, y 23.
        const int8_t across = int8_t(reader.U8());
        to = {from.x + across, from.y + int8_t(reader.U8())};
    }
    // The pen moves only when the data was complete, and before the drawing, so that a following
    // line without a start of its own goes on from here.
    TRY(reader.Status());
    pen.location = to;
    pen.fraction = PenState{}.fraction;
    OwnedRegion area;
    TRY(NewLineArea(canvas.Place(from), canvas.Place(to), canvas.Scale(pen.size), canvas.Visible(),
                    area.Out()));
    return DrawArea(opcode, Verb::kFrame, area, state, canvas);
}

Result PlayShapeOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas) {
    const int kind = opcode >> 4;
    const bool isSame = opcode & 8;
    const int verbBits = opcode & 7;
    if (verbBits > 4) return SkipReservedOpcode(opcode, reader) ? reader.Status() : kUnsupportedFeature;

    Shape shape;
    shape.kind = kind == kRoundRects ? ShapeKind::kRoundRect
                 : kind == kOvals    ? ShapeKind::kOval
                 : kind == kArcs     ? ShapeKind::kArc
                                     : ShapeKind::kRect;
    if (kind == kPolygons && !isSame) TRY(ReadPolygon(reader, &state.lastPolygon));
    if (kind == kRegions && !isSame) TRY(ReadRegion(reader, canvas.Placement(), state.lastRegion.Out()));
    if (kind < kPolygons && !isSame) state.lastRect = reader.Rect();
    // The angles follow the opcode even when the rectangle is the last one, so "same" arcs read
    // them too.
    if (kind == kArcs) {
        shape.startAngle = reader.I16();
        shape.arcAngle = reader.I16();
    }
    TRY(reader.Status());

    // The cast relies on the order of Verb; 5 to 7 have returned above.
    const Verb verb = Verb(verbBits);
    if (kind == kPolygons) return DrawPolygon(opcode, verb, state, canvas);
    // A "same" region before any region was read has nothing to draw, which is no error.
    if (kind == kRegions) return state.lastRegion ? DrawRegion(opcode, verb, state, canvas) : kOk;
    shape.box = canvas.Place(state.lastRect);
    const PenSize corner = canvas.Scale({state.ovalSize.x, state.ovalSize.y});
    shape.cornerWidth = corner.width;
    shape.cornerHeight = corner.height;
    return DrawShape(opcode, verb, shape, state, canvas);
}

}  // namespace zv::host::pict
