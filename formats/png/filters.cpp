/*
 * Applies PNG's row filters, either one fixed type or the cheapest for each row. Allocate comes
 * first, then BeginPass for each pass, and Filter once for each row, which must already stand in
 * current_. Filter swaps the row buffers, so each row becomes the prior of the next.
 */
#include "formats/png/filters.h"

#include <cstdlib>

#include "formats/png/options.h"

namespace zv::png {
namespace {

constexpr size_t kLeadBytes = 16;  // at least the largest pixel

// In 16 bits and without branches, so that it vectorises.
uint8_t Paeth(uint8_t left, uint8_t up, uint8_t upLeft) {
    const auto magnitude = [](int16_t value) { return std::max<int16_t>(value, -value); };
    // The prediction is left + up - upLeft, so its distance from left is up - upLeft. For left 10,
    // up 20 and upLeft 12 the distances are 8, 2 and 6, and up wins. Ties must go to left, then
    // up, as PNG decoders do the same.
    const int16_t fromLeft = up - upLeft;
    const int16_t fromUp = left - upLeft;
    const int16_t toLeft = magnitude(fromLeft);
    const int16_t toUp = magnitude(fromUp);
    const int16_t toUpLeft = magnitude(fromLeft + fromUp);
    const uint8_t other = toUp <= toUpLeft ? up : upLeft;
    return toLeft <= std::min(toUp, toUpLeft) ? left : other;
}

template <class Predict>
void Subtract(const uint8_t* row, const uint8_t* prior, size_t step, size_t size, uint8_t* __restrict out,
              Predict predict) {
    // For the first pixel this reads the zeroed lead bytes before the row.
    const uint8_t* left = row - step;
    const uint8_t* upLeft = prior - step;
    for (size_t i = 0; i < size; ++i) out[i] = row[i] - predict(left[i], prior[i], upLeft[i]);
}

// The sum of the bytes' magnitudes as signed numbers, in the form that has an instruction of its own.
int Cost(Bytes filtered) {
    int sum = 0;
    // 0xFF counts as 1: flipped to 0x7F, it is 127 - 128 = -1.
    for (const uint8_t byte : filtered) sum += std::abs(static_cast<uint8_t>(byte ^ 0x80) - 0x80);
    return sum;
}

}  // namespace

Result RowFilter::Allocate(size_t maxRowBytes) {
    const size_t stride = kLeadBytes + maxRowBytes;
    TRY(block_.AllocateZeroed(4 * stride));
    current_ = block_.data() + kLeadBytes;
    prior_ = current_ + stride;
    // One byte early, so that the data after the type byte is aligned like the other rows.
    best_ = prior_ + stride - 1;
    trial_ = best_ + stride;
    return kOk;
}

// PNG predicts a pass's first row from zeros, but prior_ may still hold the last row of the pass
// before. The size must not exceed what Allocate was given.
void RowFilter::BeginPass(size_t rowBytes) {
    rowBytes_ = rowBytes;
    std::fill_n(prior_, rowBytes, 0);
}

void RowFilter::Apply(uint32_t type, uint8_t* filtered) const {
    const auto with = [&](auto predict) {
        Subtract(current_, prior_, step_, rowBytes_, filtered + 1, predict);
    };
    filtered[0] = type;
    switch (type) {
        case 0: return with([](uint8_t, uint8_t, uint8_t) { return 0; });
        case 1: return with([](uint8_t left, uint8_t, uint8_t) { return left; });
        case 2: return with([](uint8_t, uint8_t up, uint8_t) { return up; });
        case 3: return with([](uint8_t left, uint8_t up, uint8_t) { return (left + up) / 2; });
        default:
            return with([](uint8_t left, uint8_t up, uint8_t upLeft) { return Paeth(left, up, upLeft); });
    }
}

// The adaptive choice is the cheapest type, and among equals the lowest.
Bytes RowFilter::Filter() {
    const size_t size = 1 + rowBytes_;
    Apply(setting_ == kAdaptiveFilter ? 0 : setting_, best_);
    if (setting_ == kAdaptiveFilter) {
        int bestCost = Cost({best_, size});
        for (uint32_t type = 1; type < kFilterTypes; ++type) {
            Apply(type, trial_);
            if (const int cost = Cost({trial_, size}); cost < bestCost) {
                bestCost = cost;
                // Swapping the pointers keeps the winner without copying; the loser is overwritten
                // by the next trial.
                std::swap(best_, trial_);
            }
        }
    }
    std::swap(current_, prior_);
    // Valid until the next call, which reuses the buffer.
    return {best_, size};
}

}  // namespace zv::png
