// PackBits (TIFF 6.0, section 9): a header byte n from 0 to 127 is followed by n + 1 literal bytes, one from
// -1 to -127 by a byte that is repeated 1 - n times.
#pragma once

#include "frame/host/types.h"

namespace zv {

// The formats disagree about the header -128.
enum class PackBitsHeader128 { kNoOperation, kRepeats129 };

// Fills `row` from the front of `packed`, and advances `packed` past what it used. kBadImageData when the
// data ends first, or a packet passes the end of the row. A `unit` of 2 counts and repeats pairs of bytes.
Result UnpackBits(Bytes& packed, MutableBytes row, PackBitsHeader128 header128, size_t unit = 1);

inline constexpr size_t kLongestPacket = 128;

constexpr size_t PackBitsBound(size_t size, size_t maxPacket = kLongestPacket) {
    return size + (size + maxPacket - 1) / maxPacket;
}

// Packs a row into `buffer`, which must hold PackBitsBound bytes, and answers the part that it used.
Bytes PackBits(Bytes row, MutableBytes buffer, size_t maxPacket = kLongestPacket);

}  // namespace zv
