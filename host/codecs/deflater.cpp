// 'dcom'/'zlib'. libdeflate works on whole buffers only, so this collects its input and compresses at the
// finish, which is still several times faster than a streaming deflater.
#include <libdeflate.h>

#include "frame/dispatch.h"
#include "frame/host/codec.h"
#include "host/components/built_in.h"

namespace zv::host {
namespace {

constexpr int kCompressionLevel = 6;

// Input gathers in `collected` until the finish, then the result waits in `compressed`.
// `undelivered` is a view into `compressed` and must not outlive it.
struct Deflater : ComponentStorageHeader {
    OwnedHandle collected;
    HostArray<uint8_t> compressed;
    Bytes undelivered;
};

Result CompressCollected(Deflater& self) {
    const Owner<libdeflate_compressor*, libdeflate_free_compressor> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    if (!compressor) return kOutOfMemory;

    const Bytes input = ContentsOf(self.collected);
    // The bound is libdeflate's worst case for this input length, so the output has room even when
    // the data does not shrink.
    TRY(self.compressed.Allocate(libdeflate_zlib_compress_bound(compressor, input.size())));
    const size_t size = libdeflate_zlib_compress(compressor, input.data(), input.size(),
                                                 self.compressed.data(), self.compressed.size());
    self.collected.Reset();
    self.undelivered = self.compressed.Span().first(size);
    return size != 0 ? kOk : kCodecFailed;
}

Result CompressChunk(Deflater& self, DeflateStream& stream, bool finish, bool& done) {
    done = false;
    // An empty `compressed` means that input is still being collected.
    if (self.compressed.empty()) {
        if (!self.collected) TRY(HostMemNewBlock(0, self.collected.Out()));
        // Takes the whole input at once and leaves the stream's empty, which also lets the
        // finishing call pass the check below.
        TRY(HostMemAppendBytes(self.collected, std::exchange(stream.input, {})));
        if (!finish) return kOk;
        TRY(CompressCollected(self));
    }
    // Once compression is done, more input is refused.
    if (!stream.input.empty()) return kBadParameter;

    // With 1000 bytes waiting and room for 400 a call, three calls deliver 400, 400 and 200, and
    // the third sets `done`.
    const size_t count = std::min(self.undelivered.size(), stream.output.size());
    std::copy_n(self.undelivered.data(), count, stream.output.data());
    self.undelivered = self.undelivered.subspan(count);
    stream.output = stream.output.subspan(count);
    done = self.undelivered.empty();
    // Returns to the collecting state, so the next call begins a new stream.
    if (done) self.compressed.Reset();
    return kOk;
}

using Table = SelectorTable<Deflater, 0x10000, On<data_compressor::CompressChunk, CompressChunk>>;

}  // namespace

Result DispatchDeflater(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
