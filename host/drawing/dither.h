// Error diffusion, for drawing into a map that holds fewer colours than what is drawn into it.
#pragma once

#include "frame/host/drawing.h"
#include "host/drawing/row_access.h"

namespace zv::host {

// Whether drawing into the map in that mode diffuses what each pixel misses: a copy that dithers, into a map
// of indices.
bool Dithers(const PixMap& map, GraphicsMode mode);

// Floyd-Steinberg diffusion: each pixel becomes the colour of the map nearest to it with what its neighbours
// above and to the left missed added, and hands on what it misses in turn. A colour that the map holds has
// nothing to hand on, so pixels that are all such colours arrive exactly. Into a grey map only the grey
// level is diffused, since a grey map cannot miss a hue that it never shows.
class Ditherer {
public:
    Ditherer(const PixMap& map, RowWriter& writer);

    // After the writer's.
    Result Prepare();
    // Replaces the pixels by the colours that they are to be written as. Rows come from the top down, and
    // the pieces of one row from the left; a row that does not follow the one before starts afresh.
    void Diffuse(int x, int y, std::span<ARGB> pixels);

private:
    void StartRow(int y);

    const PixMap& map_;
    RowWriter& writer_;
    int channels_ = 3;
    int row_ = 0;
    bool hasRow_ = false;
    // Two rows of what the pixels are owed, in sixteenths, with a column on either side: this row's, then
    // the next's.
    HostArray<int32_t> owed_;
};

}  // namespace zv::host
