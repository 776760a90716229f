/*
 * Compresses data through a fixed buffer that is handed to Emit whenever it fills. Call Open
 * first, then Write as often as needed, then Finish once, without which the end of the stream is
 * lost.
 */
#pragma once

#include "frame/host/codec.h"
#include "frame/owners.h"

namespace zv::png {

// A zlib stream made by the host's data compressor. `Emit` takes each full buffer, and the rest at the
// finish.
template <size_t BufferSize, class Emit>
class Deflater {
public:
    explicit Deflater(Emit emit) : emit_(emit) {}
    // Not copyable, since stream_ points into this object's own buffer_.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Result Open() { return HostCompOpenDefaultErr("dcom"_cc, "zlib"_cc, compressor_.Out()); }

    Result Write(Bytes bytes) {
        stream_.input = bytes;
        for (bool done = false; !stream_.input.empty();) {
            TRY(Call(compressor_, data_compressor::CompressChunk, &stream_, false, &done));
            // The compressor needs room for its next output.
            if (stream_.output.empty()) TRY(EmitBuffer());
        }
        return kOk;
    }

    Result Finish() {
        for (bool done = false; !done;) {
            TRY(Call(compressor_, data_compressor::CompressChunk, &stream_, true, &done));
            TRY(EmitBuffer());
        }
        return kOk;
    }

private:
    Result EmitBuffer() {
        // The exchange makes the whole buffer free again and yields what was left: 56 of 256 left
        // means 200 bytes to emit.
        const size_t used = BufferSize - std::exchange(stream_.output, buffer_).size();
        return used != 0 ? emit_(Bytes(buffer_).first(used)) : kOk;
    }

    Emit emit_;
    OwnedInstance compressor_;
    std::array<uint8_t, BufferSize> buffer_{};
    DeflateStream stream_{{}, buffer_};
};

}  // namespace zv::png
