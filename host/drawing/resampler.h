#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host/drawing/row_access.h"

namespace zv::host {

// Scales a rectangle of a map, row by row. An axis that shrinks averages the area that each pixel covers; one
// that grows is interpolated linearly. (pixman's filters multiply 16.16 weights, which is too coarse for the
// reductions that thumbnails need.) The reader gives rows of 8-bit ARGB, or of 16-bit samples
// (WideRowReader), and the samples keep their size.
template <class Reader = RowReader>
class Resampler {
public:
    using Pixel = typename Reader::Pixel;

    Resampler(const Reader& source, const HostRect& from, const HostRect& to)
        : source_(source),
          from_(from),
          to_(to),
          across_(from.Width(), to.Width()),
          down_(from.Height(), to.Height()) {}

    // `x` and `y` lie in `to`.
    void Read(int x, int y, std::span<Pixel> pixels);

private:
    using Sample = decltype(Pixel::alpha);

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

    const Reader& source_;
    HostRect from_;
    HostRect to_;
    Axis across_;
    Axis down_;
    std::vector<Pixel> sourceRow_;
    std::vector<float> blendedRow_;
};

template <class Reader>
Resampler<Reader>::Axis::Axis(int sourceSize, int size) {
    const double step = double(sourceSize) / size;
    for (int i = 0; i < size; ++i) {
        // A box of one source pixel around the centre is the same as linear interpolation.
        const double centre = (i + 0.5) * step;
        const double radius = std::max(step, 1.0) / 2;
        const double begin = std::max(centre - radius, 0.0);
        const double end = std::min<double>(centre + radius, sourceSize);

        const int first = static_cast<int>(begin);
        const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, sourceSize - 1);
        taps.push_back({first, last - first + 1, weights.size()});
        for (int at = first; at <= last; ++at) {
            weights.push_back(
                float((std::min<double>(at + 1, end) - std::max<double>(at, begin)) / (end - begin)));
        }
    }
}

template <class Reader>
void Resampler<Reader>::Read(int x, int y, std::span<Pixel> pixels) {
    const auto columns = std::span(across_.taps).subspan(x - to_.left, pixels.size());
    const int firstColumn = columns.front().first;
    sourceRow_.resize(columns.back().first + columns.back().count - firstColumn);
    blendedRow_.assign(4 * sourceRow_.size(), 0);

    const typename Axis::Taps& rows = down_.taps[y - to_.top];
    const auto* samples = reinterpret_cast<const Sample*>(sourceRow_.data());
    for (int i = 0; i < rows.count; ++i) {
        source_.Read(from_.left + firstColumn, from_.top + rows.first + i, sourceRow_);
        const float weight = down_.weights[rows.firstWeight + i];
        std::transform(blendedRow_.begin(), blendedRow_.end(), samples, blendedRow_.begin(),
                       [weight](float sum, Sample sample) { return sum + weight * float(sample); });
    }

    std::ranges::transform(columns, pixels.begin(), [&](const typename Axis::Taps& taps) {
        std::array<float, 4> sum{0.5f, 0.5f, 0.5f, 0.5f};
        const float* pixel = &blendedRow_[4 * size_t(taps.first - firstColumn)];
        for (int i = 0; i < taps.count; ++i, pixel += 4) {
            for (int c = 0; c < 4; ++c) sum[c] += across_.weights[taps.firstWeight + i] * pixel[c];
        }
        constexpr float kTop = std::numeric_limits<Sample>::max();
        const auto sample = [&](int c) { return static_cast<Sample>(std::min(sum[c], kTop)); };
        return Pixel{sample(0), sample(1), sample(2), sample(3)};
    });
}

}  // namespace zv::host
