/*
 * Gathers output in a buffer and hands it to the hook each time more arrives than fits. `flushed_`
 * counts what the hook has taken and `used_` what still waits, so their sum is the offset of the
 * next byte.
 */
#include "frame/bytes/output_sink.h"

namespace zv {

Result OutputSink::Unload(const uint8_t* bytes, ptrdiff_t count) const {
    return hook_(bytes, static_cast<int32_t>(count)) == kOk ? kOk : kDataProcFailed;
}

Result OutputSink::Write(Bytes bytes) {
    if (bytes.size() > kMaxBlockSize - Size()) return kCodecFailed;
    // An exact fit stays in the buffer. With 3 of 4 bytes used, writing 6 flushes twice and leaves
    // 1 byte waiting.
    while (bytes.size() > buffer_.size() - used_) {
        if (!hook_ || buffer_.empty()) return kCodecFailed;
        const size_t room = buffer_.size() - used_;
        std::copy_n(bytes.data(), room, buffer_.data() + used_);
        bytes = bytes.subspan(room);
        used_ += room;
        TRY(Flush());
    }
    std::copy_n(bytes.data(), bytes.size(), buffer_.data() + used_);
    used_ += bytes.size();
    return kOk;
}

Result OutputSink::WriteZeros(size_t count) {
    static constexpr std::array<uint8_t, 512> kZeros{};
    // 1200 zeros go out as 512, 512 and 176.
    for (; count > kZeros.size(); count -= kZeros.size()) TRY(Write(kZeros));
    return Write({kZeros.data(), count});
}

Result OutputSink::Patch(size_t offset, Bytes bytes) {
    if (offset > Size() || bytes.size() > Size() - offset) return kCodecFailed;
    if (offset >= flushed_) {
        std::copy_n(bytes.data(), bytes.size(), buffer_.data() + (offset - flushed_));
        return kOk;
    }
    if (bytes.empty()) return kOk;

    // The patch may reach from flushed bytes into waiting ones, so all of them go to the hook
    // first.
    TRY(Flush());
    const auto back = static_cast<ptrdiff_t>(flushed_ - offset);
    // A null pointer moves the hook's position. To patch 4 bytes at offset 10 of 100, it goes back
    // 90, writes 4 and goes forward 86.
    TRY(Unload(nullptr, -back));
    TRY(Unload(bytes.data(), std::ssize(bytes)));
    return Unload(nullptr, back - std::ssize(bytes));
}

Result OutputSink::Flush() {
    if (!hook_) return kOk;
    TRY(Unload(buffer_.data(), static_cast<ptrdiff_t>(used_)));
    flushed_ += std::exchange(used_, 0);
    return kOk;
}

}  // namespace zv
