// What the JPEG 2000 components share besides the boxes.
#pragma once

#include "frame/host/types.h"

namespace zv::jp2 {

inline constexpr uint32_t kComponentVersion = 0x10005;  // the importer and the exporter
inline constexpr uint32_t kCodecVersion = 0x2000A;

// A box, a marker or a sub-box that is not there.
inline constexpr Result kNotFound{-1};

// The codec information of 'mjp2', which both codecs answer.
inline constexpr int16_t kCodecInfoId = -18069;

// Widths and heights of the host's images are 16-bit.
constexpr bool FitsCoordinates(int64_t extent) {
    return extent >= 1 && extent <= kMaxCoordinate;
}

}  // namespace zv::jp2
