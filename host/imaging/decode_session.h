#pragma once

#include "frame/bytes/load_window.h"
#include "frame/host/imaging.h"

namespace zv::host {

// The dialogue with one decompressor about one image: it is prepared, perhaps more than once, and then run
// band by band. It always decodes the whole image; a clip only tells it which rows it may leave out.
class DecodeSession {
public:
    DecodeSession() = default;
    DecodeSession(const DecodeSession&) = delete;
    DecodeSession& operator=(const DecodeSession&) = delete;

    Result Open(const DecompressRequest& request);

    // Asks the codec what it needs to draw into a map of that form through that matrix.
    Result Prepare(const PixMap& destination, const HostMatrix& matrix, GraphicsMode mode,
                   Region clip = nullptr);

    // What it answered.
    const CodecCapsRecord& Caps() const { return caps_; }
    PixelFormat Format() const { return format_; }
    const ColorTable* Table() const;
    bool RequestsBuffer() const { return params_.requestedBufferWidth != 0; }

    // The size of the codec's output, and the part of it that shows the image.
    struct Output {
        HostRect padded;
        HostRect image;
    };
    Result MeasureOutput(Output* out) const;

    // Decodes into `destination`, with the output's top left at that of `place`.
    Result Run(const PixMap& destination, const HostRect& place, const Output& output);

private:
    Result ConnectData(const DecompressRequest& request);
    PixelFormat ChooseFormat(const PixMap& destination) const;

    OwnedInstance opened_;
    ComponentInstance codec_ = kNoInstance;
    OwnedDesc desc_;
    OwnedColorTable table_;
    LoadWindow window_;
    HostMatrix matrix_;
    PortRecord port_;
    CodecCapsRecord caps_;
    BandDecodeParams params_;
    PixelFormat format_ = 0;
};

}  // namespace zv::host
