#pragma once

#include <functional>

#include "frame/host/codec.h"
#include "frame/owners.h"

namespace zv {

// The giving end of a data-loading procedure: a window of kMaxLoadBytes that slides over data which is read
// in pieces. What a request was granted is readable, and is zeros where it lies past the end of the data.
class LoadWindow {
public:
    // Fills the buffer from that offset, all of which lies within the data.
    using Reader = std::function<Result(uint32_t offset, MutableBytes buffer)>;

    LoadWindow() = default;
    LoadWindow(const LoadWindow&) = delete;
    LoadWindow& operator=(const LoadWindow&) = delete;

    // Puts the window over the beginning of the data. The buffer is kept from one use to the next.
    Result Open(uint32_t size, Reader reader);

    Bytes Beginning() const { return buffer_.Span().first(std::min<size_t>(size_, buffer_.size())); }
    DataLoadHook Hook() { return {Procedure, this}; }

private:
    static Result Procedure(const uint8_t** data, int32_t bytes, void* refCon);

    Result Request(const uint8_t*& data, int32_t bytes);
    Result Skip(int32_t distance);
    Result SlideTo(int64_t start);
    Result Fill(size_t kept);

    Reader reader_;
    HostArray<uint8_t> buffer_;
    int64_t size_ = 0;
    int64_t start_ = 0;     // the offset of the window in the data
    int64_t position_ = 0;  // where the last request pointed, or the last skip led
    bool isFilled_ = false;
    bool resetsPointer_ = false;
};

}  // namespace zv
