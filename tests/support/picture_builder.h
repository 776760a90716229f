// Builds PICT data, without the 512 bytes of a file's header, opcode by opcode.
#pragma once

#include "tests/support/file_builder.h"

namespace zv::test {

class PictureBuilder {
public:
    // Version 2 pictures have opcodes of a word, each at an even offset; version 1 pictures opcodes of a
    // byte.
    explicit PictureBuilder(const HostRect& frame, int version = 2) : version_(version) {
        data_.U16(0).Rect(frame);
        if (version == 1) {
            data_.U8(0x11).U8(1);
        } else {
            data_.U16(0x11).U16(0x02FF).U16(0x0C00).U16(0xFFFE).U16(0).U32(72 << 16).U32(72 << 16);
            data_.Rect(frame).U32(0);
        }
    }

    PictureBuilder& Op(uint16_t opcode) {
        if (version_ == 1) return U8(uint8_t(opcode));
        data_.PadTo(2);
        return U16(opcode);
    }

    PictureBuilder& U8(uint8_t value) {
        return Put([&] { data_.U8(value); });
    }
    PictureBuilder& U16(uint16_t value) {
        return Put([&] { data_.U16(value); });
    }
    PictureBuilder& U32(uint32_t value) {
        return Put([&] { data_.U32(value); });
    }
    PictureBuilder& Rect(const HostRect& rect) {
        return Put([&] { data_.Rect(rect); });
    }
    PictureBuilder& Point(int x, int y) { return U16(uint16_t(y)).U16(uint16_t(x)); }
    PictureBuilder& RGB(uint16_t red, uint16_t green, uint16_t blue) { return U16(red).U16(green).U16(blue); }
    PictureBuilder& Append(Bytes bytes) {
        return Put([&] { data_.Append(bytes); });
    }
    PictureBuilder& Zeros(size_t count) {
        return Put([&] { data_.Zeros(count); });
    }

    // A polygon through the points, given as x, y pairs.
    PictureBuilder& Polygon(std::initializer_list<std::pair<int, int>> points) {
        U16(uint16_t(10 + 4 * points.size())).Rect({});
        for (const auto& [x, y] : points) Point(x, y);
        return *this;
    }

    // The data so far, ended.
    Data Build() const {
        PictureBuilder ended(*this);
        return ended.Op(0xFF).data_.Build();
    }

private:
    template <class Write>
    PictureBuilder& Put(Write write) {
        write();
        return *this;
    }

    FileBuilder data_;
    int version_;
};

}  // namespace zv::test
