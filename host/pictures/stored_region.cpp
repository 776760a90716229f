// A stored region is its size, its bounds and, unless it is just that rectangle, a list of rows. Each gives
// the columns at which inside and outside swap, compared with the rows above. 0x7FFF ends a row, and the
// list.
#include "host/pictures/stored_region.h"

#include <set>

#include "host/drawing/region.h"

namespace zv::host::pict {

Result ReadRegion(ByteReader& reader, const Affine& placement, Region* out) {
    constexpr int16_t kEnd = 0x7FFF;
    constexpr size_t kMaxRects = 1 << 16;
    ByteReader stored(reader.Take(std::max<int>(reader.U16(), 2) - 2));
    const HostRect bounds = stored.Rect();
    TRY(stored.Status());

    std::vector<HostRect> rects;
    if (stored.AtEnd()) rects.push_back(bounds);
    std::set<int16_t> edges;
    for (int16_t top = 0, y = 0; !stored.AtEnd() && (y = stored.I16()) != kEnd; top = y) {
        for (auto edge = edges.begin(); edge != edges.end();) {
            const int16_t left = *edge++;
            if (edge != edges.end()) rects.push_back({top, left, y, *edge++});
        }
        if (rects.size() > kMaxRects) return kUnsupportedFeature;
        for (int16_t x = 0; !stored.AtEnd() && (x = stored.I16()) != kEnd;) {
            if (edges.erase(x) == 0) edges.insert(x);
        }
    }
    TRY(stored.Status());

    std::erase_if(rects, [](const HostRect& rect) { return rect.IsEmpty(); });
    for (HostRect& rect : rects) placement.TransformRect(&rect);
    return NewRegionFromRects(rects, out);
}

}  // namespace zv::host::pict
