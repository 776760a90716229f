#pragma once

#include <vector>

#include "host/drawing/row_access.h"

namespace zv::host {

// Scales a rectangle of a map, row by row. An axis that shrinks averages the area that each pixel covers; one
// that grows is interpolated linearly. (pixman's filters multiply 16.16 weights, which is too coarse for the
// reductions that thumbnails need.)
class Resampler {
public:
    Resampler(const RowReader& source, const HostRect& from, const HostRect& to);

    // `x` and `y` lie in `to`.
    void Read(int x, int y, std::span<ARGB> pixels);

private:
    // For each pixel along one axis, the source pixels that make it up, and their weights.
    struct Axis {
        struct Taps {
            int first;
            int count;
            size_t firstWeight;
        };

        Axis(int sourceSize, int size);

        std::vector<Taps> taps;
        std::vector<float> weights;
    };

    const RowReader& source_;
    HostRect from_;
    HostRect to_;
    Axis across_;
    Axis down_;
    std::vector<ARGB> sourceRow_;
    std::vector<float> blendedRow_;
};

}  // namespace zv::host
