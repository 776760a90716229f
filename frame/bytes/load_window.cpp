/*
 * Answers load requests out of a buffer that slides over the data. A request's pointer is turned
 * back into an offset, and the reader is called only when the wanted bytes are not all in the
 * window. A skip merely records a new position, which the next request then loads. Open must come
 * first, as it supplies the reader and the buffer.
 */
#include "frame/bytes/load_window.h"

#include <cstring>

namespace zv {

Result LoadWindow::Open(uint32_t size, Reader reader) {
    if (buffer_.empty()) TRY(buffer_.Allocate(kMaxLoadBytes));
    reader_ = std::move(reader);
    size_ = size;
    start_ = position_ = 0;
    resetsPointer_ = false;
    return Fill(0);
}

Result LoadWindow::Procedure(const uint8_t** data, int32_t bytes, void* refCon) {
    LoadWindow& window = *static_cast<LoadWindow*>(refCon);
    return data ? window.Request(*data, bytes) : window.Skip(bytes);
}

Result LoadWindow::Request(const uint8_t*& data, int32_t bytes) {
    if (bytes < 0 || bytes > kMaxLoadBytes) return kDataProcFailed;
    if (!resetsPointer_) {
        // std::less orders even pointers into different arrays, which a plain `<` does not
        // promise. The buffer's end is accepted: it is where a consumer stands after using
        // everything.
        if (std::less()(data, buffer_.begin()) || std::less()(buffer_.end(), data)) return kDataProcFailed;
        position_ = start_ + (data - buffer_.begin());
    }
    if (!isFilled_ || position_ < start_ || position_ + bytes > start_ + kMaxLoadBytes) {
        resetsPointer_ = true;  // the consumer's pointer is stale even if the read fails
        TRY(SlideTo(position_));
    }
    resetsPointer_ = false;
    data = buffer_.begin() + (position_ - start_);
    return kOk;
}

// Nothing is read until the next request shows what is wanted.
Result LoadWindow::Skip(int32_t distance) {
    if (position_ + distance < 0) return kDataProcFailed;
    // A distance of zero returns to the start of the data instead of staying put.
    position_ = distance == 0 ? 0 : position_ + distance;
    resetsPointer_ = true;
    return kOk;
}

Result LoadWindow::SlideTo(int64_t start) {
    const int64_t shift = start - std::exchange(start_, start);
    // Sliding forward by 100 keeps all but the first 100 bytes, which move to the front. Sliding
    // back keeps nothing.
    const size_t kept = isFilled_ && shift >= 0 && shift < kMaxLoadBytes ? kMaxLoadBytes - shift : 0;
    std::memmove(buffer_.begin(), buffer_.end() - kept, kept);
    return Fill(kept);
}

Result LoadWindow::Fill(size_t kept) {
    // Stays false if the reader fails, so the next request refills the whole window and trusts no
    // kept bytes.
    isFilled_ = false;
    const int64_t offset = start_ + static_cast<int64_t>(kept);
    const MutableBytes rest = buffer_.Span().subspan(kept);
    const size_t count = std::clamp<int64_t>(size_ - offset, 0, std::ssize(rest));
    std::ranges::fill(rest.subspan(count), 0);
    if (count > 0) TRY(reader_(offset, rest.first(count)));
    isFilled_ = true;
    return kOk;
}

}  // namespace zv
