#pragma once

#include "frame/bytes/endian.h"

namespace zv {

// Reads fields from untrusted bytes. Past the end it yields zeros and remembers the overrun, so that a run of
// fields needs one check, after the last.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(Bytes bytes, std::endian order = std::endian::big) : bytes_(bytes), order_(order) {}

    size_t Position() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return Remaining() == 0; }
    Bytes Rest() const { return bytes_.subspan(position_); }

    bool Overran() const { return overran_; }
    Result Status(Result overrun = kBadImageData) const { return overran_ ? overrun : kOk; }

    // Exactly `count` bytes, or none.
    Bytes Take(uint64_t count) {
        if (count > Remaining()) [[unlikely]] {
            overran_ = true;
            position_ = bytes_.size();
            return {};
        }
        return bytes_.subspan(std::exchange(position_, position_ + count), count);
    }

    void Skip(uint64_t count) { Take(count); }

    void SeekTo(uint64_t position) {
        position_ = 0;
        Skip(position);
    }

    template <std::integral T>
    T Read(std::endian order) {
        const Bytes field = Take(sizeof(T));
        return field.empty() ? T{} : Load<T>(field.data(), order);
    }

    uint8_t U8() { return Read<uint8_t>(order_); }
    uint16_t U16() { return Read<uint16_t>(order_); }
    uint32_t U32() { return Read<uint32_t>(order_); }
    uint64_t U64() { return Read<uint64_t>(order_); }
    int16_t I16() { return Read<int16_t>(order_); }
    int32_t I32() { return Read<int32_t>(order_); }

    HostRect Rect() { return {I16(), I16(), I16(), I16()}; }
    HostRGB RGB() { return {U16(), U16(), U16()}; }
    // Text behind a length byte.
    std::string_view CountedText() { return TextOf(Take(U8())); }

private:
    Bytes bytes_;
    size_t position_ = 0;
    std::endian order_ = std::endian::big;
    bool overran_ = false;
};

}  // namespace zv
