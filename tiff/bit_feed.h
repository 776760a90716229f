// The bits of a strip, most significant first, for the LZW and fax decoders.
#pragma once

#include "tiff/decoding.h"

namespace zv::tiff {

class BitFeed {
public:
    explicit BitFeed(StripInput& input, const std::array<uint8_t, 256>* reversal = nullptr)
        : input_(input), reversal_(reversal) {}

    // Makes at least `count` bits (at most 57) ready, unless the strip ends first.
    Result Want(int count) {
        if (count_ >= count) [[likely]]
            return kOk;
        return Refill(count);
    }
    int Ready() const { return count_; }

    // The next `count` bits without using them; past the end of the strip they are zeros.
    uint32_t Look(int count) const {
        const uint64_t window = count_ >= count ? bits_ >> (count_ - count) : bits_ << (count - count_);
        return static_cast<uint32_t>(window & ((uint64_t{1} << count) - 1));
    }
    void Use(int count) { count_ -= std::min(count, count_); }

    // Drops the bits up to the next byte boundary of the data.
    void AlignToByte() { count_ -= count_ % 8; }

private:
    void TakeFromChunk() {
        while (count_ <= 56 && at_ < chunk_.size()) {
            const uint8_t byte = reversal_ ? (*reversal_)[chunk_[at_]] : chunk_[at_];
            bits_ = bits_ << 8 | byte;
            count_ += 8;
            ++at_;
        }
    }

    Result Refill(int count) {
        TakeFromChunk();
        while (count_ < count) {
            TRY(input_.Consume(at_));
            at_ = 0;
            TRY(input_.Peek(kMaxLoadBytes, &chunk_));
            if (chunk_.empty()) return kOk;
            TakeFromChunk();
        }
        return kOk;
    }

    StripInput& input_;
    const std::array<uint8_t, 256>* reversal_;
    Bytes chunk_;
    size_t at_ = 0;
    uint64_t bits_ = 0;
    int count_ = 0;
};

}  // namespace zv::tiff
