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
    FileBuilder& Rect(const HostRect& rect) {
        return U16(rect.top).U16(rect.left).U16(rect.bottom).U16(rect.right);
    }
    FileBuilder& Text(std::string_view text) { return Append(BytesOf(text)); }
    FileBuilder& Zeros(size_t count) { return Append(Data(count)); }
    FileBuilder& PadTo(size_t multiple) { return Zeros((multiple - Size() % multiple) % multiple); }

    FileBuilder& Append(Bytes bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    void SetU32(size_t offset, uint32_t value) { Store(&data_.at(offset + 3) - 3, value, order_); }

    size_t Size() const { return data_.size(); }
    Data Build() const { return data_; }

private:
    FileBuilder& Put(auto value) {
        data_.resize(Size() + sizeof value);
        Store(&data_[Size() - sizeof value], value, order_);
        return *this;
    }

    Data data_;
    std::endian order_;
};

}  // namespace zv::test
