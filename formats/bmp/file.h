// The layout of a Windows BMP file, which the compressor writes and the exporter sizes.
#pragma once

#include "frame/host/pixels.h"

namespace zv::bmp {

inline constexpr FourCC kCodecType = "WRLE"_cc;
inline constexpr FourCC kHeaderOptionAtom = "bmeh"_cc;

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kInfoHeaderSize = 40;
inline constexpr size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
inline constexpr size_t kPaletteEntrySize = 4;
// The fields that are known only once the rows are written.
inline constexpr size_t kFileSizeOffset = 2;
inline constexpr size_t kPixelOffsetOffset = 10;

// Bits per pixel of the file for a source format or depth code; grey becomes a palette of greys.
uint32_t BitsPerPixelOf(PixelFormat format);

// A row padded to a multiple of 4 bytes; 0 for a bit count that BMP does not take.
uint64_t PaddedRowBytes(uint64_t width, uint32_t bitsPerPixel);

// The headers and palette together.
uint64_t BytesBeforeRows(uint32_t bitsPerPixel);

uint64_t BMPFileSize(DepthCode depth, uint64_t width, uint64_t height);

}  // namespace zv::bmp
