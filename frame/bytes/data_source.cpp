/*
 * Serves a decoder's compressed bytes through one span, `loaded_`, which begins at `position_`. A
 * request that the span cannot meet goes to Load, which has the hook supply more and replaces the
 * span. Data in memory needs no loads, because there the span already reaches the end of the data.
 * Reads, takes and seeks move the span and `position_` together.
 */
#include "frame/bytes/data_source.h"

namespace zv {

// With a hook the span starts empty but keeps `dataPtr`, since the first request must show the
// hook that pointer.
DataSource::DataSource(const BandDecodeParams& params) : hook_(params.dataLoadHook) {
    if (hook_) {
        loaded_ = {params.dataPtr, size_t{0}};
        size_ = std::max(params.imageDesc->dataSize, 0);
    } else if (params.dataPtr) {
        size_ = std::max(params.bufferBytes, 0);
        loaded_ = {params.dataPtr, size_};
    }
}

Result DataSource::CallHook(const uint8_t** data, int32_t bytes) const {
    const Result result = hook_(data, bytes);
    // Tested before the hiding of errors, so an accepted end of data is success whether or not
    // errors are hidden.
    if (result == kEndOfData && acceptsEndOfData_) return kOk;
    return result != kOk && hidesLoadErrors_ ? kDataProcFailed : result;
}

// Asks for as much as one load can give, so that most reads need none.
Result DataSource::Load() {
    const size_t count = std::min<uint64_t>(Remaining(), kMaxLoadBytes);
    const uint8_t* data = loaded_.data();
    // Emptied before the call, so after a failure no old bytes count as loaded, while the pointer
    // survives. Unread bytes are requested again from that pointer.
    loaded_ = loaded_.first(0);
    TRY(CallHook(&data, static_cast<int32_t>(count)));
    loaded_ = {data, count};
    return kOk;
}

Result DataSource::LoadAndTake(uint64_t count, Bytes* out) {
    if (count > Remaining()) return kBadImageData;
    if (count <= kMaxLoadBytes) {
        TRY(Load());
        return Take(count, out);
    }
    // The buffer only grows, and a later, shorter piece reuses it.
    if (count > assembled_.size()) TRY(assembled_.Allocate(count));
    *out = assembled_.Span().first(count);
    return Read(assembled_.Span().first(count));
}

Result DataSource::Read(MutableBytes destination) {
    if (destination.size() > Remaining()) return kBadImageData;
    while (!destination.empty()) {
        if (loaded_.empty()) TRY(Load());
        const size_t count = std::min(destination.size(), loaded_.size());
        std::copy_n(loaded_.data(), count, destination.data());
        destination = destination.subspan(count);
        Advance(count);
    }
    return kOk;
}

Result DataSource::SeekTo(uint64_t position) {
    if (position > size_) return kBadImageData;
    if (InMemory()) {
        // Subtracting `position_` leads back to the data's first byte, so this works in both
        // directions.
        loaded_ = {loaded_.data() - position_ + position, size_ - position};
    } else if (position >= position_ && position - position_ <= loaded_.size()) {
        loaded_ = loaded_.subspan(position - position_);
    } else {
        // The procedure skips from where the last request pointed, so first show it where we are.
        const uint8_t* data = loaded_.data();
        loaded_ = loaded_.first(0);
        TRY(CallHook(&data, 0));
        loaded_ = {data, size_t{0}};
        // Going back gives a negative distance: from 50 to 10 it is -40.
        TRY(CallHook(nullptr, static_cast<int32_t>(position - position_)));
    }
    position_ = position;
    return kOk;
}

}  // namespace zv
