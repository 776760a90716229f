/*
 * Works out in advance which source pixels make up each output column and row, then serves output
 * rows from those tables. Read blends the source rows downwards into a row of floats and then sums
 * across it. Both row buffers are reused by the next call, so one object serves one thread at a
 * time.
 */
#include "host/drawing/resampler.h"

#include <cmath>

namespace zv::host {

Resampler::Axis::Axis(int sourceSize, int size) {
    const double step = double(sourceSize) / size;
    for (int i = 0; i < size; ++i) {
        // A box of one source pixel around the centre is the same as linear interpolation.
        const double centre = (i + 0.5) * step;
        // Shrinking 10 to 4 gives a step of 2.5, so pixel 1 covers 2.5 to 5: source pixels 2, 3
        // and 4, weighing 0.2, 0.4 and 0.4.
        const double radius = std::max(step, 1.0) / 2;
        const double begin = std::max(centre - radius, 0.0);
        const double end = std::min<double>(centre + radius, sourceSize);

        const int first = static_cast<int>(begin);
        const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first, sourceSize - 1);
        // An index, because `weights` moves as it grows.
        taps.push_back({first, last - first + 1, weights.size()});
        for (int at = first; at <= last; ++at) {
            weights.push_back(
                float((std::min<double>(at + 1, end) - std::max<double>(at, begin)) / (end - begin)));
        }
    }
}

Resampler::Resampler(const RowReader& source, const HostRect& from, const HostRect& to)
    : source_(source),
      from_(from),
      to_(to),
      across_(from.Width(), to.Width()),
      down_(from.Height(), to.Height()) {}

void Resampler::Read(int x, int y, std::span<ARGB> pixels) {
    // `pixels` must not be empty, as the first and last columns bound what is read.
    const auto columns = std::span(across_.taps).subspan(x - to_.left, pixels.size());
    const int firstColumn = columns.front().first;
    sourceRow_.resize(columns.back().first + columns.back().count - firstColumn);
    blendedRow_.assign(4 * sourceRow_.size(), 0);

    const Axis::Taps& rows = down_.taps[y - to_.top];
    const auto* samples = reinterpret_cast<const uint8_t*>(sourceRow_.data());
    for (int i = 0; i < rows.count; ++i) {
        source_.Read(from_.left + firstColumn, from_.top + rows.first + i, sourceRow_);
        const float weight = down_.weights[rows.firstWeight + i];
        std::transform(blendedRow_.begin(), blendedRow_.end(), samples, blendedRow_.begin(),
                       [weight](float sum, uint8_t sample) { return sum + weight * float(sample); });
    }

    std::ranges::transform(columns, pixels.begin(), [&](const Axis::Taps& taps) {
        // Starting at a half makes the later truncation round to nearest.
        std::array<float, 4> sum{0.5f, 0.5f, 0.5f, 0.5f};
        const float* pixel = &blendedRow_[4 * size_t(taps.first - firstColumn)];
        for (int i = 0; i < taps.count; ++i, pixel += 4) {
            for (int c = 0; c < 4; ++c) sum[c] += across_.weights[taps.firstWeight + i] * pixel[c];
        }
        const auto byte = [&](int c) { return static_cast<uint8_t>(std::min(sum[c], 255.0f)); };
        return ARGB{byte(0), byte(1), byte(2), byte(3)};
    });
}

}  // namespace zv::host
