#pragma once

#include <cstdlib>

#include "frame/bytes/endian.h"

namespace zv {

// Builds a header or record of at most `Capacity` bytes field by field, and reads as the bytes written:
//     TRY(sink.Write(FieldWriter<6>().U32(size).U16(flags)));
// It is for layouts that the code fixes. Writing more than the capacity is a bug, and ends the process.
template <size_t Capacity>
class FieldWriter {
public:
    explicit FieldWriter(std::endian order = std::endian::big) : order_(order) {}

    template <std::integral T>
    FieldWriter& Write(T value, std::endian order) {
        Store(Claim(sizeof value), value, order);
        return *this;
    }

    FieldWriter& U8(uint8_t value) { return Write(value, order_); }
    FieldWriter& U16(uint16_t value) { return Write(value, order_); }
    FieldWriter& U32(uint32_t value) { return Write(value, order_); }
    FieldWriter& Rect(const HostRect& rect) {
        return U16(rect.top).U16(rect.left).U16(rect.bottom).U16(rect.right);
    }
    FieldWriter& RGB(const HostRGB& rgb) { return U16(rgb.red).U16(rgb.green).U16(rgb.blue); }
    FieldWriter& Text(std::string_view text) { return Append(BytesOf(text)); }

    FieldWriter& Append(Bytes bytes) {
        std::ranges::copy(bytes, Claim(bytes.size()));
        return *this;
    }

    FieldWriter& Zeros(size_t count) {
        Claim(count);
        return *this;
    }

    size_t Size() const { return size_; }
    Bytes Written() const { return {bytes_.data(), size_}; }
    operator Bytes() const { return Written(); }

private:
    uint8_t* Claim(size_t count) {
        if (count > Capacity - size_) std::abort();
        return bytes_.data() + std::exchange(size_, size_ + count);
    }

    std::array<uint8_t, Capacity> bytes_{};
    size_t size_ = 0;
    std::endian order_;
};

}  // namespace zv
