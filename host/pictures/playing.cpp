/*
 * Turns the state that a picture has set into ink, and places its coordinates, clip and shapes on
 * the port. PictureState chooses the mode and pattern for a verb; Canvas maps geometry through its
 * placement and limits drawing to the destination and the clip. Each clip is read under the
 * placement of that moment, so the order of origin and clip changes matters.
 */
#include "host/pictures/playing.h"

#include <cmath>

#include "frame/host/pictures.h"
#include "host/drawing/region.h"
#include "host/pictures/recorder.h"
#include "host/pictures/stored_region.h"

namespace zv::host::pict {
namespace {

// Far beyond any map, and still far from overflowing what the geometry adds to it.
constexpr double kFarthest = 1 << 28;

// Halves round up: 2.5 gives 3 and -2.5 gives -2. Clamping comes before the cast, since converting
// a double out of int32_t's range is undefined.
int32_t Rounded(double value) {
    return int32_t(std::clamp(std::floor(value + 0.5), -kFarthest, kFarthest));
}

// A positive size never vanishes: 1 at a scale of 0.25 stays 1. Mirroring does not make it
// negative.
int32_t Scaled(int32_t size, double scale) {
    return size <= 0 ? size : std::max(1, Rounded(size * std::abs(scale)));
}

bool IsInverting(Transfer mode) {
    return OneOf(mode, Transfer::kSourceXor, Transfer::kPatternXor);
}

}  // namespace

Result PictureState::InkFor(Verb verb, Ink* out) {
    // Static because the ink keeps the pattern's address after the return. The other patterns
    // belong to this state, which must outlive the ink.
    static const Pattern kInverting;
    std::optional<Transfer> mode = Transfer::kPatternCopy;
    const Pattern* pattern = &pen.pattern;
    switch (verb) {
        case Verb::kFrame:
        case Verb::kPaint: mode = TransferOf(pen.mode); break;
        case Verb::kErase: pattern = &background; break;
        case Verb::kInvert:
            mode = Transfer::kPatternXor;
            pattern = &kInverting;
            break;
        case Verb::kFill: pattern = &fill; break;
    }
    if (!mode) return kUnsupportedFeature;
    // Hiliting is spent on the first ink that inverts; the next one inverts as usual. Other modes
    // leave it pending.
    if (isHiliting && IsInverting(*mode)) {
        mode = Transfer::kHilite;
        isHiliting = false;
    }
    *out = {.source = {.pattern = pattern}, .mode = *mode, .colors = colors};
    return kOk;
}

Result PictureState::TextInk(Ink* out) const {
    const std::optional<Transfer> mode = TransferOf(text.mode);
    if (!mode) return kUnsupportedFeature;
    *out = {.source = {}, .mode = *mode, .colors = colors};
    return kOk;
}

void Canvas::MoveOrigin(int across, int down) {
    // The shift applies before the placement, in the picture's units: at double scale, moving the
    // origin by 10 shifts drawing by 20 pixels.
    placement_ = Affine{.tx = -double(across), .ty = -double(down)}.Then(placement_);
}

Point Canvas::Place(Point point) const {
    return {Rounded(placement_.X(point.x, point.y)), Rounded(placement_.Y(point.x, point.y))};
}

Box Canvas::Place(const HostRect& rect) const {
    // Corners are rounded, not sizes, so rectangles that share an edge still share it once scaled.
    const Point topLeft = Place(Point{rect.left, rect.top});
    const Point bottomRight = Place(Point{rect.right, rect.bottom});
    return {topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
}

PenSize Canvas::Scale(PenSize size) const {
    return {Scaled(size.width, placement_.a), Scaled(size.height, placement_.d)};
}

HostRect Canvas::Visible() const {
    const HostRect shown = destination_.Intersection(port_->pixMap.frameRect);
    // Only the clip's bounds, so this can take in more than a clip of another shape lets through.
    return clip_ ? shown.Intersection(HostDrawRegionBounds(clip_)) : shown;
}

Result Canvas::ReadClip(ByteReader& reader) {
    return ReadRegion(reader, placement_, clip_.Out());
}

Result Canvas::NewMask(Region extra, Region* out) const {
    *out = nullptr;
    OwnedRegion mask;
    // Starting from the destination gives a region to narrow even when the picture has set no
    // clip.
    TRY(HostDrawRectRegion(destination_, mask.Out()));
    TRY(IntersectRegion(mask, clip_));
    TRY(IntersectRegion(mask, extra));
    *out = mask.Release();
    return kOk;
}

Result Canvas::Draw(uint16_t opcode, Region area, const Ink& ink) const {
    OwnedRegion visible;
    TRY(NewMask(area, visible.Out()));
    if (const DrawingProcs* procs = ProcsFor(port_->pixMap)) {
        // `drawing` and `visible` last only for this call.
        const ShapeDrawing drawing{.area = visible, .ink = ink};
        return procs->shape(opcode, HostDrawRegionBounds(visible), &drawing);
    }
    return PaintArea(port_->pixMap, visible, ink);
}

}  // namespace zv::host::pict
