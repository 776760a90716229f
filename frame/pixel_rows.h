#pragma once

#include "frame/host/pixels.h"

namespace zv {

// Rows of pixels, a fixed distance apart. Whoever makes one has checked how many there are.
template <class Byte>
struct BasicPixelRows {
    Byte* first = nullptr;
    ptrdiff_t stride = 0;

    Byte* operator[](ptrdiff_t row) const { return first + row * stride; }
    BasicPixelRows From(ptrdiff_t row, ptrdiff_t byte = 0) const { return {(*this)[row] + byte, stride}; }
    operator BasicPixelRows<const Byte>() const { return {first, stride}; }
};

using PixelRows = BasicPixelRows<uint8_t>;
using ConstPixelRows = BasicPixelRows<const uint8_t>;

inline PixelRows RowsOf(const PixMap& map) {
    return {map.pixelBase, HostImgPixMapPtrRowBytes(map)};
}

// Sample `x` of a row of 1-, 2-, 4- or 8-bit samples, packed from the most significant bit.
inline unsigned GetPackedSample(const uint8_t* row, size_t x, unsigned bits) {
    const size_t bit = x * bits;
    return row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
}

inline void SetPackedSample(uint8_t* row, size_t x, unsigned bits, unsigned sample) {
    const size_t bit = x * bits;
    const unsigned shift = 8 - bits - bit % 8;
    row[bit / 8] = (row[bit / 8] & ~(((1u << bits) - 1) << shift)) | sample << shift;
}

}  // namespace zv
