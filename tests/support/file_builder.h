/*
 * Builds test files in memory by appending fields, each call returning the builder so that calls
 * can be chained. The byte order chosen at the start applies to the numbers and leaves text and
 * raw bytes alone.
 */
#pragma once

#include "frame/bytes/endian.h"
#include "tests/support/fixture.h"

namespace zv::test {

// Builds a file of any length field by field.
class FileBuilder {
public:
    explicit FileBuilder(std::endian order = std::endian::big) : order_(order) {}

    FileBuilder& U8(uint8_t value) { return Put(value); }
    FileBuilder& U16(uint16_t value) { return Put(value); }
    FileBuilder& U32(uint32_t value) { return Put(value); }
    // Negative coordinates keep their two's complement bits, so -1 is written as 0xFFFF.
    FileBuilder& Rect(const HostRect& rect) {
        return U16(rect.top).U16(rect.left).U16(rect.bottom).U16(rect.right);
    }
    FileBuilder& Text(std::string_view text) { return Append(BytesOf(text)); }
    FileBuilder& Zeros(size_t count) { return Append(Data(count)); }
    // With 10 bytes and a multiple of 4 this adds 2; with 12 the outer remainder turns 4 into 0.
    // The multiple must not be 0.
    FileBuilder& PadTo(size_t multiple) { return Zeros((multiple - Size() % multiple) % multiple); }

    // The bytes must not come from this builder's own data, which may move as it grows.
    FileBuilder& Append(Bytes bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Checking the field's last byte makes at() throw before anything is written if the field does
    // not fit.
    void SetU32(size_t offset, uint32_t value) { Store(&data_.at(offset + 3) - 3, value, order_); }

    size_t Size() const { return data_.size(); }
    Data Build() const { return data_; }

private:
    // The argument's type sets the field's width, so callers convert first.
    FileBuilder& Put(auto value) {
        data_.resize(Size() + sizeof value);
        Store(&data_[Size() - sizeof value], value, order_);
        return *this;
    }

    Data data_;
    std::endian order_;
};

// A text descriptor with every command that a sample can carry, in the form that the text exporter writes.
inline constexpr std::string_view kEveryTextCommand =
    "{timedText}{font:Serif}{plain}{useBox:on}{keyed:on}{size:14}{textColor: 100, 200, 300}"
    "{backColor: 1000, 2000, 3000}{justify:right}{timeScale:600}{width:200}{height:60}{stamps:absolute}"
    "{language:7}{encoding:0}\r\n[00:00:00.000]\r\n"
    "{textBox: 2, 4, 40, 190}{highlight: 1, 3}{highlightColor: 5, 6, 7}{scrollDelay:30}"
    "{shadowOffset: 3, 4}{shadowTransparency:90}{karaoke: 2; 60, 0, 2; 120, 2, 4;}"
    "A {bold}{italic}bold{plain} {link:http://example.org/}link{endLink}\r\n[00:00:01.000]\r\n"
    "{justify:center}{dropShadow:on}{keyed:off}{font:Monospace}{size:9}{underline}x{textColor: 1, 2, "
    "3}y\r\n"
    "[00:00:02.500]\r\n"
    "{highlightOnly}{highlightColor: 9, 9, 9}{highlight: 0, 1}\r\n[00:00:03.000]\r\n";

}  // namespace zv::test
