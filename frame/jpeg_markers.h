// The markers of a JPEG stream (T.81, table B.1) that the stream's readers and writers look at. Each is the
// byte after kMarker.
#pragma once

#include <cstdint>

#include "frame/host/types.h"

namespace zv::jpeg {

inline constexpr uint8_t kMarker = 0xFF;
inline constexpr uint8_t kStartOfImage = 0xD8;
inline constexpr uint8_t kEndOfImage = 0xD9;
inline constexpr uint8_t kStartOfScan = 0xDA;
inline constexpr uint8_t kComment = 0xFE;
inline constexpr uint8_t kAPP0 = 0xE0;   // JFIF
inline constexpr uint8_t kAPP1 = 0xE1;   // Exif
inline constexpr uint8_t kAPP2 = 0xE2;   // ICC profile
inline constexpr uint8_t kAPP14 = 0xEE;  // Adobe
inline constexpr uint8_t kAPP15 = 0xEF;

// Every start of frame: C0-C3, C5-C7, C9-CB and CD-CF; C4 is a Huffman table, C8 is reserved, CC is an
// arithmetic conditioning table.
constexpr bool IsFrameHeader(uint8_t marker) {
    return (marker & 0xF0) == 0xC0 && !OneOf(marker, 0xC4, 0xC8, 0xCC);
}

// D0-D7, which stand inside the entropy-coded data.
constexpr bool IsRestartMarker(uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

}  // namespace zv::jpeg
