// The Brusklet file: a 512-byte header that nothing reads, then the 720 rows of a 576-pixel page, top to
// bottom, one bit a pixel with 1 for black, each row packed on its own with PackBits.
#pragma once

#include "frame/host/pixels.h"

namespace zv::brusklet {

inline constexpr FourCC kCodecType = "PNTG"_cc;
inline constexpr size_t kHeaderSize = 512;
inline constexpr int kPageWidth = 576;
inline constexpr int kPageHeight = 720;
inline constexpr size_t kRowBytes = kPageWidth / 8;

}  // namespace zv::brusklet
