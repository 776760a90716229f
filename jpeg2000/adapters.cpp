/*
 * Lets the codec kit read and write plain memory, and holds the text of its messages. Both sources
 * share one Read, which stops at the end of the data, and differ in how Seek treats a position
 * outside it. The target keeps its write position apart from the furthest byte written, so going
 * back leaves the output's size alone.
 */
#include "jpeg2000/adapters.h"

#include <algorithm>
#include <cstring>

namespace zv::jp2 {

int32_t memory_source::Read(uint8_t* buffer, int32_t count) {
    count = static_cast<int32_t>(std::clamp<int64_t>(count, 0, size_ - position_));
    if (count == 0) return 0;
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

bool jp2c_mem_source::Seek(int64_t offset) {
    // With 100 bytes, a seek to 250 lands on 99. For empty data the upper bound is held at 0, as
    // clamp needs its bounds in order.
    position_ = std::clamp<int64_t>(origin_ + offset, 0, std::max<int64_t>(size_ - 1, 0));
    return true;
}

bool kdm_simple_mem_source::Seek(int64_t offset) {
    if (offset < 0 || offset > size_) return false;
    position_ = offset;
    return true;
}

bool kdm_simple_mem_target::Write(const uint8_t* bytes, size_t count) {
    // The position never passes the capacity, so this subtraction cannot wrap, whereas a sum of
    // position and count could.
    if (count > capacity_ - next_) return false;
    if (count != 0) std::memcpy(buffer_ + next_, bytes, count);
    next_ += count;
    written_ = std::max(written_, next_);
    return true;
}

bool kdm_simple_mem_target::Seek(size_t position) {
    if (position > capacity_) return false;
    // The gap is zeroed because its bytes become part of the output.
    if (position > written_) std::memset(buffer_ + written_, 0, position - written_);
    next_ = position;
    written_ = std::max(written_, next_);
    return true;
}

kd_message_collector::kd_message_collector() {
    text_.reserve(capacity_);
}

void kd_message_collector::PutText(const char* text) {
    const size_t added = std::strlen(text);
    if (text_.size() + added > capacity_) {
        // From the initial 10, a first text of 12 characters raises this to 24.
        capacity_ = 2 * (text_.size() + added);
        text_.reserve(capacity_);
    }
    const size_t start = text_.size();
    text_.append(text, added);
    std::replace(text_.begin() + start, text_.end(), '\n', '\r');
}

void kd_message_collector::Flush(bool endOfMessage) {
    if (endOfMessage) text_.clear();
}

// Each thread collects its own, since instances may run on different threads.
kd_core_message_collector& WarningCollector() {
    thread_local kd_core_message_collector collector;
    return collector;
}

kd_core_message_collector& ErrorCollector() {
    thread_local kd_core_message_collector collector;
    return collector;
}

}  // namespace zv::jp2
