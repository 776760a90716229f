// The areas that the shapes of pictures cover, by the rules of pictures: coordinates lie between pixels, a
// shape covers the pixels whose centres lie inside it, and a pen is a rectangle that hangs below and to the
// right of its point. Every area is cut to a rectangle, the part of the plane that can be seen, so that
// nothing larger than the destination is ever made.
#pragma once

#include <span>

#include "frame/host/drawing.h"

namespace zv::host {

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const Point&) const = default;
};

// A rectangle of the plane, wider than the 16 bits that a map's coordinates take.
struct Box {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    static Box Of(const HostRect& rect) { return {rect.top, rect.left, rect.bottom, rect.right}; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    Box Inset(int32_t across, int32_t down) const {
        return {top + down, left + across, bottom - down, right - across};
    }
};

struct PenSize {
    int32_t width = 1;
    int32_t height = 1;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

enum class ShapeKind { kRect, kOval, kRoundRect, kArc };

struct Shape {
    ShapeKind kind = ShapeKind::kRect;
    Box box;
    int32_t cornerWidth = 0;  // of the ovals in the corners of a rounded rectangle
    int32_t cornerHeight = 0;
    // Of an arc, in degrees: 0 points up, and the angles run clockwise. 45 points at the top right corner of
    // the box, whatever its proportions.
    int32_t startAngle = 0;
    int32_t arcAngle = 0;
};

// What painting the shape covers: for an arc, the wedge of its oval.
Result NewShapeArea(const Shape& shape, const HostRect& within, Region* out);
// What framing it covers: the shape less the same shape made smaller by the pen on each side. An arc's frame
// is that of its oval within the wedge.
Result NewShapeFrame(const Shape& shape, PenSize pen, const HostRect& within, Region* out);

// The pixels whose centres lie inside the polygon, by the even-odd rule; the last point joins the first.
Result NewPolygonArea(std::span<const Point> points, const HostRect& within, Region* out);
// The pen dragged along each side in turn; nothing joins the last point to the first.
Result NewPolygonFrame(std::span<const Point> points, PenSize pen, const HostRect& within, Region* out);

// What the pen covers on its way from one point to the other, both ends included.
Result NewLineArea(Point from, Point to, PenSize pen, const HostRect& within, Region* out);

// The frame of a region: the region less itself with each edge moved inwards by the pen.
Result NewRegionFrame(Region region, PenSize pen, Region* out);

}  // namespace zv::host
