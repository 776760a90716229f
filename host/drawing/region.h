#pragma once

#include <vector>

#include "frame/host/drawing.h"

namespace zv::host {

// Cuts `region` down to what `other` covers too. No region covers everything.
Result IntersectRegion(Region region, Region other);

// A copy of the region; none for none.
Result CopyRegion(Region region, Region* out);

// Disjoint rectangles that make up the region.
std::vector<HostRect> RectsOf(Region region);

// What drawing into `area` of a map may change: its frame, the mask, and the current port's clip if the map
// is that port's, all limit it.
Result NewVisibleRegion(const PixMap& map, const HostRect& area, Region mask, Region* out);

// The region with each of its edges moved inwards: what remains of it where a rectangle reaching `across`
// columns to either side and `down` rows up and down lies wholly inside it.
Result InsetRegion(Region region, int32_t across, int32_t down, Region* out);

// The region that the rectangles cover together; they may overlap.
Result NewRegionFromRects(std::span<const HostRect> rects, Region* out);

}  // namespace zv::host
