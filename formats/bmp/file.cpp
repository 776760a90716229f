/*
 * Turns a depth code into bits per pixel, and from those works out the row, header and file sizes
 * that the compressor uses.
 */
#include "formats/bmp/file.h"

namespace zv::bmp {

uint32_t BitsPerPixelOf(PixelFormat format) {
    switch (format) {
        case 32: return 24;
        case 33: return 1;
        case 36: return 4;
        case 40: return 8;
        default: return format;
    }
}

uint64_t PaddedRowBytes(uint64_t width, uint32_t bitsPerPixel) {
    if (!OneOf(bitsPerPixel, 1, 4, 8, 24)) return 0;
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4;
}

uint64_t BytesBeforeRows(uint32_t bitsPerPixel) {
    const bool hasPalette = OneOf(bitsPerPixel, 1, 4, 8);
    return kHeadersSize + (hasPalette ? kPaletteEntrySize << bitsPerPixel : 0);
}

uint64_t BMPFileSize(DepthCode depth, uint64_t width, uint64_t height) {
    const uint32_t bits = BitsPerPixelOf(depth);
    return BytesBeforeRows(bits) + PaddedRowBytes(width, bits) * height;
}

}  // namespace zv::bmp
