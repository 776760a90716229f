#pragma once

#include "frame/host/math.h"

namespace zv {

inline uint32_t PixelsPerMetre(Fixed dotsPerInch) {
    constexpr int64_t kMetresPerInch = 109092169;  // 0.0254 as a fraction of 2^32
    return HostFixFromRatio(dotsPerInch, kMetresPerInch);
}

}  // namespace zv
