#include "host/drawing/shapes.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "frame/owners.h"
#include "host/drawing/region.h"

namespace zv::host {
namespace {

using Spans = std::vector<HostRect>;

// Columns [left, right) of row y, as far as they lie within.
void AddSpan(Spans& spans, int64_t y, int64_t left, int64_t right, const HostRect& within) {
    if (y < within.top || y >= within.bottom) return;
    left = std::max<int64_t>(left, within.left);
    right = std::min<int64_t>(right, within.right);
    if (left < right) spans.push_back(HostRect::Of(int(y), int(left), int(y + 1), int(right)));
}

Result RegionOf(const Spans& spans, Region* out) {
    return NewRegionFromRects(spans, out);
}

int64_t FloorDivide(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// a / n, rounded half up.
int64_t RoundDivide(int64_t a, int64_t n) {
    return FloorDivide(2 * a + n, 2 * n);
}

struct Span {
    int64_t left = 0;
    int64_t right = 0;  // past the last column

    bool IsEmpty() const { return right <= left; }
};

// The pixels of row y whose centres lie inside the oval of the box. A row of the box always has one: in the
// middle, where the oval is too thin to hold a centre.
Span OvalSpan(const Box& box, int64_t y) {
    const double width = double(box.right) - box.left, height = double(box.bottom) - box.top;
    const double centre = (double(box.left) + box.right) / 2;
    const double down = (double(y) + 0.5 - (double(box.top) + box.bottom) / 2) / (height / 2);
    const double half = width / 2 * std::sqrt(std::max(0.0, 1 - down * down));
    const int64_t left = int64_t(std::ceil(centre - half - 0.5));
    const int64_t right = int64_t(box.left) + box.right - left;  // the mirror image keeps it symmetric
    if (left < right) return {left, right};
    const int64_t middle = int64_t(std::floor(centre));
    return width == std::floor(width / 2) * 2 ? Span{middle - 1, middle + 1} : Span{middle, middle + 1};
}

Span RoundRectSpan(const Shape& shape, int64_t y) {
    const Box& box = shape.box;
    const int32_t cornerWidth = std::min(shape.cornerWidth, box.right - box.left);
    const int32_t cornerHeight = std::min(shape.cornerHeight, box.bottom - box.top);
    if (cornerWidth <= 0 || cornerHeight <= 0) return {box.left, box.right};
    const Box corner{0, 0, cornerHeight, cornerWidth};
    int64_t row = y - box.top;
    if (row >= cornerHeight / 2) {
        const int64_t fromBottom = box.bottom - 1 - y;
        if (fromBottom >= cornerHeight / 2) return {box.left, box.right};
        row = cornerHeight - 1 - fromBottom;
    }
    const Span inCorner = OvalSpan(corner, row);
    return {box.left + inCorner.left, box.right - (cornerWidth - inCorner.right)};
}

// The shape on row y, or nothing outside its box.
Span ShapeSpan(const Shape& shape, int64_t y) {
    if (shape.box.IsEmpty() || y < shape.box.top || y >= shape.box.bottom) return {};
    switch (shape.kind) {
        case ShapeKind::kRect: return {shape.box.left, shape.box.right};
        case ShapeKind::kRoundRect: return RoundRectSpan(shape, y);
        default: return OvalSpan(shape.box, y);
    }
}

// Whether the centre of the pixel lies in the arc's wedge, its angles measured against the box's proportions.
class Wedge {
public:
    explicit Wedge(const Shape& shape) : box_(shape.box) {
        isWhole_ = shape.arcAngle >= 360 || shape.arcAngle <= -360;
        const int32_t start = shape.arcAngle < 0 ? shape.startAngle + shape.arcAngle : shape.startAngle;
        start_ = ((start % 360) + 360) % 360;
        sweep_ = std::abs(shape.arcAngle);
    }

    bool Contains(int64_t x, int64_t y) const {
        if (isWhole_) return true;
        const double across =
            (double(x) + 0.5 - (double(box_.left) + box_.right) / 2) / (double(box_.right) - box_.left);
        const double down =
            (double(y) + 0.5 - (double(box_.top) + box_.bottom) / 2) / (double(box_.bottom) - box_.top);
        const double angle = std::atan2(across, -down) * 180 / std::numbers::pi;
        const double from = std::fmod(angle - start_ + 720, 360);
        return from < sweep_;
    }

private:
    Box box_;
    bool isWhole_ = false;
    int32_t start_ = 0;
    int32_t sweep_ = 0;
};

// Adds the columns of [span) less [hole) that the wedge, if any, lets through.
void AddRow(Spans& spans, int64_t y, Span span, Span hole, const Wedge* wedge, const HostRect& within) {
    span.left = std::max<int64_t>(span.left, within.left);
    span.right = std::min<int64_t>(span.right, within.right);
    const auto add = [&](Span part) {
        if (part.IsEmpty()) return;
        if (!wedge) return AddSpan(spans, y, part.left, part.right, within);
        for (int64_t x = part.left; x < part.right;) {
            while (x < part.right && !wedge->Contains(x, y)) ++x;
            const int64_t first = x;
            while (x < part.right && wedge->Contains(x, y)) ++x;
            AddSpan(spans, y, first, x, within);
        }
    };
    if (hole.IsEmpty()) return add(span);
    add({span.left, std::min(span.right, hole.left)});
    add({std::max(span.left, hole.right), span.right});
}

Result ShapeRegion(const Shape& shape, const Shape* hole, const HostRect& within, Region* out) {
    *out = nullptr;
    Spans spans;
    const std::optional<Wedge> wedge =
        shape.kind == ShapeKind::kArc ? std::optional(Wedge(shape)) : std::nullopt;
    const int64_t first = std::max<int64_t>(shape.box.top, within.top);
    const int64_t last = std::min<int64_t>(shape.box.bottom, within.bottom);
    for (int64_t y = first; y < last; ++y) {
        AddRow(spans, y, ShapeSpan(shape, y), hole ? ShapeSpan(*hole, y) : Span{}, wedge ? &*wedge : nullptr,
               within);
    }
    return RegionOf(spans, out);
}

struct RowReach {
    int64_t left = 0;
    int64_t right = 0;  // the last column
};

// The points of a line: one for each column, or each row, whichever are more, with the other coordinate
// rounded to the nearest. Both ends are points.
class DigitalLine {
public:
    DigitalLine(Point from, Point to)
        : from_(from),
          dx_(int64_t(to.x) - from.x),
          dy_(int64_t(to.y) - from.y),
          steps_(std::max(std::abs(dx_), std::abs(dy_))) {}

    int64_t FirstRow() const { return std::min<int64_t>(from_.y, from_.y + dy_); }
    int64_t LastRow() const { return std::max<int64_t>(from_.y, from_.y + dy_); }

    // The columns of the points on a row between the first and the last, found without walking the line.
    RowReach ReachOf(int64_t y) const {
        if (steps_ == 0) return {from_.x, from_.x};
        if (std::abs(dy_) > std::abs(dx_)) {
            const int64_t x = from_.x + RoundDivide(std::abs(y - from_.y) * dx_, steps_);
            return {x, x};
        }
        // Along the columns the rows never go back, so the points of a row lie together.
        const int64_t sign = dy_ < 0 ? -1 : 1;
        const auto after = [&](int64_t i) { return sign * (RowAt(i) - y); };
        const int64_t first = FirstStep([&](int64_t i) { return after(i) >= 0; });
        const int64_t last = FirstStep([&](int64_t i) { return after(i) > 0; }) - 1;
        const int64_t a = ColumnAt(first), b = ColumnAt(last);
        return {std::min(a, b), std::max(a, b)};
    }

private:
    int64_t RowAt(int64_t i) const { return from_.y + RoundDivide(i * dy_, steps_); }
    int64_t ColumnAt(int64_t i) const { return from_.x + (dx_ < 0 ? -i : i); }

    // The first step at which `holds` does, of steps along which it never stops holding once it does.
    template <class Holds>
    int64_t FirstStep(Holds holds) const {
        int64_t low = 0, high = steps_ + 1;
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            if (holds(middle)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    Point from_;
    int64_t dx_, dy_, steps_;
};

// The pen's rectangle at each point of the line. The line is monotonic, so what the points of a run of rows
// reach is what those of its first and last rows reach.
void AddLine(Spans& spans, Point from, Point to, PenSize pen, const HostRect& within) {
    if (pen.IsEmpty()) return;
    const DigitalLine line(from, to);
    const int64_t top = std::max<int64_t>(within.top, line.FirstRow());
    const int64_t bottom = std::min<int64_t>(within.bottom, line.LastRow() + pen.height);
    for (int64_t y = top; y < bottom; ++y) {
        const RowReach upper = line.ReachOf(std::max(line.FirstRow(), y - pen.height + 1));
        const RowReach lower = line.ReachOf(std::min(line.LastRow(), y));
        AddSpan(spans, y, std::min(upper.left, lower.left), std::max(upper.right, lower.right) + pen.width,
                within);
    }
}

struct Edge {
    double top, bottom;  // of the edge's rows
    double x0, y0, slope;
};

}  // namespace

Result NewShapeArea(const Shape& shape, const HostRect& within, Region* out) {
    return ShapeRegion(shape, nullptr, within, out);
}

Result NewShapeFrame(const Shape& shape, PenSize pen, const HostRect& within, Region* out) {
    *out = nullptr;
    if (pen.IsEmpty()) return RegionOf({}, out);
    Shape inner = shape;
    inner.box = shape.box.Inset(pen.width, pen.height);
    inner.cornerWidth = shape.cornerWidth - 2 * pen.width;
    inner.cornerHeight = shape.cornerHeight - 2 * pen.height;
    return ShapeRegion(shape, inner.box.IsEmpty() ? nullptr : &inner, within, out);
}

Result NewPolygonArea(std::span<const Point> points, const HostRect& within, Region* out) {
    *out = nullptr;
    std::vector<Edge> edges;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        if (a.y == b.y) continue;
        edges.push_back({double(std::min(a.y, b.y)), double(std::max(a.y, b.y)), double(a.x), double(a.y),
                         (double(b.x) - a.x) / (double(b.y) - a.y)});
    }
    std::ranges::sort(edges, {}, &Edge::top);

    Spans spans;
    std::vector<const Edge*> active;
    std::vector<double> crossings;
    size_t next = 0;
    const int64_t first = edges.empty() ? 0 : std::max<int64_t>(within.top, int64_t(edges.front().top));
    for (int64_t y = first; y < within.bottom && (next < edges.size() || !active.empty()); ++y) {
        const double centre = double(y) + 0.5;
        while (next < edges.size() && edges[next].top < centre) active.push_back(&edges[next++]);
        std::erase_if(active, [&](const Edge* edge) { return edge->bottom < centre; });
        crossings.clear();
        for (const Edge* edge : active) crossings.push_back(edge->x0 + (centre - edge->y0) * edge->slope);
        std::ranges::sort(crossings);
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            AddSpan(spans, y, int64_t(std::ceil(crossings[i] - 0.5)),
                    int64_t(std::ceil(crossings[i + 1] - 0.5)), within);
        }
    }
    return RegionOf(spans, out);
}

Result NewPolygonFrame(std::span<const Point> points, PenSize pen, const HostRect& within, Region* out) {
    *out = nullptr;
    Spans spans;
    for (size_t i = 1; i < points.size(); ++i) AddLine(spans, points[i - 1], points[i], pen, within);
    return RegionOf(spans, out);
}

Result NewLineArea(Point from, Point to, PenSize pen, const HostRect& within, Region* out) {
    *out = nullptr;
    Spans spans;
    AddLine(spans, from, to, pen, within);
    return RegionOf(spans, out);
}

Result NewRegionFrame(Region region, PenSize pen, Region* out) {
    *out = nullptr;
    OwnedRegion frame;
    TRY(CopyRegion(region, frame.Out()));
    OwnedRegion inner;
    if (pen.IsEmpty()) {
        TRY(CopyRegion(region, inner.Out()));
    } else {
        TRY(InsetRegion(region, pen.width, pen.height, inner.Out()));
    }
    TRY(HostDrawSubtractRegions(frame, inner, frame));
    *out = frame.Release();
    return kOk;
}

}  // namespace zv::host
