#pragma once

#include "frame/host/codec.h"

namespace zv {

// The output of a compression: a buffer that takes all of it, or that the data-unloading procedure empties
// whenever it is full. Output that does not fit is kCodecFailed, a failure of the procedure kDataProcFailed.
class OutputSink {
public:
    explicit OutputSink(MutableBytes buffer, DataFlushHook hook = {}) : buffer_(buffer), hook_(hook) {}
    explicit OutputSink(const BandEncodeParams& params)
        : OutputSink({params.dataPtr, static_cast<size_t>(std::max(params.bufferBytes, 0))},
                     params.dataFlushHook) {}

    // The bytes written so far.
    size_t Size() const { return flushed_ + used_; }

    Result Write(Bytes bytes);
    Result WriteZeros(size_t count);
    // Replaces bytes that were written earlier.
    Result Patch(size_t offset, Bytes bytes);
    // Hands what the buffer holds, even nothing, to the procedure if there is one.
    Result Flush();

private:
    Result Unload(const uint8_t* bytes, ptrdiff_t count) const;

    MutableBytes buffer_;
    DataFlushHook hook_;
    size_t used_ = 0;
    size_t flushed_ = 0;
};

}  // namespace zv
