// The SGI image file: a 512-byte header, then channel planes of rows from the bottom of the image up, each
// row verbatim or run-length encoded. All fields are big-endian.
#pragma once

#include "frame/host/pixels.h"

namespace zv::sgi {

inline constexpr FourCC kCodecType = ".SGI"_cc;
inline constexpr uint16_t kMagic = 474;
inline constexpr size_t kHeaderSize = 512;
inline constexpr uint8_t kRunLength = 1;  // the storage byte; bit 0 of the description's codecVersion

// A packet byte with this bit is followed by that many literal samples, one without it by a sample to repeat
// that many times; 0 ends the row.
inline constexpr uint8_t kLiteralBit = 0x80;
inline constexpr size_t kLongestPacket = 127;

constexpr size_t PackedRowBound(size_t width) {
    return width + (width + kLongestPacket - 1) / kLongestPacket + 1;
}

// Packs a row of samples, with its ending 0, into `buffer`, which holds PackedRowBound bytes; answers the
// bytes used.
size_t PackRow(Bytes samples, uint8_t* buffer);

// Fills `row` from `packed`, which holds the row's packets. kBadImageData for a packet that passes the row's
// end or its data. A row that ends early leaves the rest of its samples as they were.
Result UnpackRow(Bytes packed, MutableBytes row);

// The most bytes that a packed row of that width can use, its ending 0 included.
constexpr size_t LongestPackedRow(size_t width) {
    return 2 * width + 1;
}

}  // namespace zv::sgi
