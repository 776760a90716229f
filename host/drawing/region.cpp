/*
 * Builds, cuts, copies and measures regions on top of pixman's 32-bit regions. A function that
 * makes a region works on an owned one and releases it to the caller once all steps have
 * succeeded, so a failure leaves null in the output. Pixman's false return becomes an
 * out-of-memory result.
 */
#include "host/drawing/region.h"

#include <pixman.h>

#include "host/memory/records.h"

namespace zv {

struct RegionRecord {
    pixman_region32_t area;

    RegionRecord() { pixman_region32_init(&area); }
    // A pixman region can own a heap block of boxes; a memberwise copy would make two records free
    // the same block.
    RegionRecord(const RegionRecord&) = delete;
    RegionRecord& operator=(const RegionRecord&) = delete;
    ~RegionRecord() { pixman_region32_fini(&area); }
};

namespace {

HostRect ToRect(const pixman_box32_t& box) {
    // The order changes here: pixman puts x first, HostRect::Of takes top, left, bottom, right.
    return HostRect::Of(box.y1, box.x1, box.y2, box.x2);
}

Result Checked(pixman_bool_t succeeded) {
    return succeeded ? kOk : kOutOfMemory;
}

}  // namespace

Result host::NewRegionFromRects(std::span<const HostRect> rects, Region* out) {
    *out = nullptr;
    std::vector<pixman_box32_t> boxes;
    for (const HostRect& rect : rects) {
        if (!rect.IsEmpty()) boxes.push_back({rect.left, rect.top, rect.right, rect.bottom});
    }
    OwnedRegion region;
    TRY(NewRecord(region.Out()));
    // The area is already initialised as empty, which owns no heap memory, so initialising it
    // again leaks nothing.
    TRY(Checked(pixman_region32_init_rects(&region->area, boxes.data(), static_cast<int>(boxes.size()))));
    *out = region.Release();
    return kOk;
}

Result host::IntersectRegion(Region region, Region other) {
    // Pixman allows the destination to be an operand, so the cut is made in place.
    return IsRegion(other) ? Checked(pixman_region32_intersect(&region->area, &region->area, &other->area))
                           : kOk;
}

std::vector<HostRect> host::RectsOf(Region region) {
    int count = 0;
    // The boxes still belong to the region, hence the copy.
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->area, &count);
    std::vector<HostRect> rects(count);
    std::transform(boxes, boxes + count, rects.begin(), ToRect);
    return rects;
}

Result host::NewVisibleRegion(const PixMap& map, const HostRect& area, Region mask, Region* out) {
    *out = nullptr;
    OwnedRegion visible;
    TRY(HostDrawRectRegion(area.Intersection(map.frameRect), visible.Out()));
    TRY(IntersectRegion(visible, mask));
    // The port's map is known by its address; an equal PixMap elsewhere does not get the clip.
    if (const Port port = HostDrawGetPort(); port && &port->pixMap == &map) {
        TRY(IntersectRegion(visible, port->clipRegion));
    }
    *out = visible.Release();
    return kOk;
}

Result HostDrawRectRegion(const HostRect& rect, Region* out) {
    return host::NewRegionFromRects({&rect, 1}, out);
}

Result host::CopyRegion(Region region, Region* out) {
    *out = nullptr;
    return IsRegion(region) ? host::NewRegionFromRects(host::RectsOf(region), out) : kOk;
}

// Points p with p, p + 1, ..., p + reach all inside, along one axis, found by doubling the reach: each step
// intersects what is known with itself moved on by one more than its reach.
Result host::InsetRegion(Region region, int32_t across, int32_t down, Region* out) {
    *out = nullptr;
    OwnedRegion inset;
    TRY(CopyRegion(region, inset.Out()));
    const auto erode = [&](int32_t reach, bool isAcross) -> Result {
        const auto moved = [&](Region what, int32_t by) -> Result {
            pixman_region32_translate(&what->area, isAcross ? by : 0, isAcross ? 0 : by);
            return kOk;
        };
        OwnedRegion power, step;  // all points of `power` have `span` more inside them
        TRY(CopyRegion(inset, power.Out()));
        int32_t span = 1, done = 0;
        // Each bit of the reach is one round. With a reach of 6, `done` goes 0, 2, 6 while `span`
        // goes 1, 2, 4.
        for (int64_t left = reach; left > 0; left >>= 1) {
            if (left & 1) {
                TRY(CopyRegion(power, step.Out()));
                TRY(moved(step, -(done + 1)));
                TRY(IntersectRegion(inset, step));
                done += span;
            }
            if (left > 1) {
                TRY(CopyRegion(power, step.Out()));
                TRY(moved(step, -span));
                TRY(IntersectRegion(power, step));
                span *= 2;
            }
        }
        // The kept points lie at the low end of their run, so they move to its middle. Columns 0
        // to 9 with a reach of 6 leave 0 to 3, which move by 3 to 3 to 6.
        return moved(inset, done / 2);
    };
    // Twice the inset, for both sides, which also keeps `done / 2` exact. A negative inset counts
    // as 0.
    TRY(erode(2 * std::max(across, 0), true));
    TRY(erode(2 * std::max(down, 0), false));
    *out = inset.Release();
    return kOk;
}

void HostDrawDisposeRegion(Region region) {
    if (IsRegion(region)) host::DeleteRecord(region);
}

Result HostDrawSubtractRegions(Region from, Region what, Region destination) {
    // The destination may be one of the operands.
    return Checked(pixman_region32_subtract(&destination->area, &from->area, &what->area));
}

bool HostDrawRegionIsEmpty(Region region) {
    return !pixman_region32_not_empty(&region->area);
}

bool HostDrawRegionIsRect(Region region) {
    return pixman_region32_n_rects(&region->area) == 1;
}

HostRect HostDrawRegionBounds(Region region) {
    // An empty pixman region can keep the position of its old extents, so empty regions are all
    // given the same default bounds.
    return HostDrawRegionIsEmpty(region) ? HostRect{} : ToRect(*pixman_region32_extents(&region->area));
}

}  // namespace zv
