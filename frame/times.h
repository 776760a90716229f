// Arithmetic on times that answers nothing where a time cannot hold the result, so that no time is cut.
#pragma once

#include <optional>

#include "frame/host/movie_components.h"

namespace zv {

inline std::optional<TimeValue> SumOfTimes(TimeValue a, TimeValue b) {
    TimeValue sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

inline std::optional<TimeValue> ProductOfTimes(TimeValue a, TimeValue b) {
    TimeValue product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

// `value` in units of `from` as units of `to`, rounded towards zero; nothing for a scale that is not
// positive.
inline std::optional<TimeValue> ScaledTime(TimeValue value, TimeScale from, TimeScale to) {
    if (from <= 0 || to <= 0) return std::nullopt;
    if (from == to) return value;
    // value * to / from, as whole units of `from` and the rest, which can neither overflow nor round twice:
    // both parts round towards zero alike, having the sign of `value`.
    const std::optional<TimeValue> whole = ProductOfTimes(value / from, to);
    if (!whole) return std::nullopt;
    return SumOfTimes(*whole, value % from * to / from);
}

// The same for a value whose result is known to be held, such as an offset within a stretch that is held in
// both scales.
inline TimeValue ScaledWithin(TimeValue value, TimeScale from, TimeScale to) {
    return value / from * to + value % from * to / from;
}

}  // namespace zv
