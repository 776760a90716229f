// Builds PICT data, without the 512 bytes of a file's header, opcode by opcode.
#pragma once

#include "frame/host/text.h"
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

// A picture that sets every kind of drawing state and draws every kind of line and shape in each of its
// forms: for seeds and for tests that need a picture of everything.
inline Data PictureOfEveryShape(int version = 2) {
    const HostRect frame = HostRect::OfSize(40, 30);
    PictureBuilder picture(frame, version);
    picture.Op(0x01).U16(10).Rect(frame).Op(0x07).Point(2, 1).Op(0x0B).Point(6, 4);
    picture.Op(0x09).U32(0xAA55AA55).U32(0xAA55AA55).Op(0x0A).U32(0x11224488).U32(0x11224488);
    picture.Op(0x0E).U32(205).Op(0x0F).U32(30).Op(0x20).Point(1, 1).Point(30, 20).Op(0x21).Point(5, 25);
    picture.Op(0x22).Point(3, 3).U8(10).U8(0xFB).Op(0x23).U8(0xFE).U8(4);
    if (version == 2) {
        picture.Op(0x1A)
            .RGB(0x1000, 0x8000, 0xF000)
            .Op(0x1B)
            .RGB(0xFFFF, 0xF000, 0xE000)
            .Op(0x1F)
            .RGB(0x8000, 0x8000, 0x8000);
        picture.Op(0x1D).RGB(0, 0, 0xFFFF).Op(0x1C).Op(0x08).U16(34).Op(0x15).U16(0x4000).Op(0x16).U16(1);
        picture.Op(0x13).U16(2).U32(0).U32(0).RGB(0x4000, 0x2000, 0x1000);
    }
    for (uint16_t shape = 0x30; shape <= 0x60; shape += 0x10) {
        for (uint16_t verb = 0; verb < 5; ++verb) {
            picture.Op(shape + verb).Rect(HostRect::Of(2 + verb, 3 + 2 * verb, 20 + verb, 30 - verb));
            if (shape == 0x60) picture.U16(uint16_t(45 * verb)).U16(uint16_t(100 - 60 * verb));
            picture.Op(shape + 8 + verb);
            if (shape == 0x60) picture.U16(10).U16(uint16_t(-120));
        }
    }
    for (uint16_t verb = 0; verb < 5; ++verb) {
        picture.Op(0x70 + verb).Polygon({{2, 2}, {35, 5}, {20, 28}, {2, 2}}).Op(0x78 + verb);
        picture.Op(0x80 + verb).U16(36).Rect(HostRect::OfSize(6, 6));
        for (const uint16_t word : {0, 0, 3, 0x7FFF, 3, 3, 6, 0x7FFF, 6, 0, 6, 0x7FFF, 0x7FFF})
            picture.U16(word);
        picture.Op(0x88 + verb);
    }
    return picture.Build();
}

// Runs of text in each way of placing them, with every opcode of the state that they are set in.
inline Data PictureOfText(int version = 2) {
    PictureBuilder picture(HostRect::OfSize(60, 40), version);
    picture.Op(0x2C).U16(12).U16(300).U8(9).Append(BytesOf("Helvetica")).Op(0x03).U16(300).Op(0x0D).U16(14);
    picture.Op(0x04).U8(kBold | kUnderline).Op(0x05).U16(1).Op(0x06).U32(0x18000).Op(0x16).U16(0x1000);
    picture.Op(0x10).Point(3, 2).Point(2, 3).Op(0x2E).U16(4).U32(0x01010100);
    picture.Op(0x28)
        .Point(2, 20)
        .U8(6)
        .Append(BytesOf("Text \x8A"))
        .Op(0x04)
        .U8(kOutline | kShadow | kItalic);
    picture.Op(0x29).U8(20).U8(2).Append(BytesOf("On")).Op(0x2A).U8(12).U8(1).U8('D');
    return picture.Op(0x2B).U8(8).U8(4).U8(2).Append(BytesOf("DV")).Build();
}

}  // namespace zv::test
