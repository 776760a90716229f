#pragma once

#include "frame/host/codec.h"
#include "frame/owners.h"

namespace zv {

// The compressed data of a decompression, whether it lies in memory or comes through the data-loading
// procedure. Needing bytes that the data does not have is kBadImageData; a failure of the procedure is passed
// on.
//
// A source starts at the data's first byte. Keep it from band to band, or leave it there again with
// SeekTo(0).
class DataSource {
public:
    DataSource() = default;
    explicit DataSource(Bytes data) : loaded_(data), size_(data.size()) {}
    explicit DataSource(const BandDecodeParams& params);
    // Data of `size` bytes that begins at `start` and comes through the procedure.
    DataSource(const uint8_t* start, DataLoadHook hook, uint64_t size)
        : loaded_(start, size_t{0}), size_(size), hook_(hook) {}

    // Makes a failure of the data-loading procedure come back as kDataProcFailed instead.
    void HideLoadErrors() { hidesLoadErrors_ = true; }
    // Makes the procedure's kEndOfData, its answer to a request that reaches past the end of what it can
    // read, count as success: the bytes it did load are read as they are.
    void AcceptEndOfData() { acceptsEndOfData_ = true; }

    bool InMemory() const { return !hook_; }
    uint64_t Size() const { return size_; }
    uint64_t Position() const { return position_; }
    uint64_t Remaining() const { return size_ - position_; }

    // The next `count` bytes in one piece, good until the next call.
    Result Take(uint64_t count, Bytes* out) {
        if (count > loaded_.size()) [[unlikely]]
            return LoadAndTake(count, out);
        *out = loaded_.first(count);
        Advance(count);
        return kOk;
    }

    // Whatever is at hand, without consuming it: at least `count` bytes, which is at most kMaxLoadBytes, or
    // all that remain. For packets of unknown length: look at them here, then Skip what was used.
    Result Peek(size_t count, Bytes* out) {
        if (count > loaded_.size() && loaded_.size() < Remaining()) [[unlikely]]
            TRY(Load());
        *out = loaded_;
        return kOk;
    }

    Result Read(MutableBytes destination);

    Result Skip(uint64_t count) {
        if (count > loaded_.size()) [[unlikely]] {
            return count > Remaining() ? kBadImageData : SeekTo(position_ + count);
        }
        Advance(count);
        return kOk;
    }

    Result SeekTo(uint64_t position);

private:
    void Advance(size_t count) {
        loaded_ = loaded_.subspan(count);
        position_ += count;
    }

    Result Load();
    Result LoadAndTake(uint64_t count, Bytes* out);
    Result CallHook(const uint8_t** data, int32_t bytes) const;

    Bytes loaded_;  // readable from position_ on
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    DataLoadHook hook_;
    bool hidesLoadErrors_ = false;
    bool acceptsEndOfData_ = false;
    HostArray<uint8_t> assembled_;  // a piece too large for one load
};

}  // namespace zv
