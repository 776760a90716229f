// The image compression service: it finds a codec, gives it pixels in the form it wants, and runs its bands.
#pragma once

#include "frame/host/codec.h"

namespace zv {

// The first compressor for a codec type; kNoCodec when there is none.
Result HostImgFindCodec(FourCC codecType, Component* compressor);
// Of the type's compressor, or else of its decompressor.
Result HostImgGetCodecInfo(FourCC codecType, CodecInfoRecord* out);

// The 32-bit ids from -3 to 0 leave the choice of a codec to the host.
constexpr bool IsCodecChoice(Component component) {
    const auto id = static_cast<int32_t>(component);
    return id >= -3 && id <= 0;
}

struct CompressRequest {
    const PixMap* source = nullptr;
    HostRect sourceRect{};
    DepthCode depth = 0;  // 0: the source's
    uint32_t quality = kNormalQuality;
    FourCC codecType = 0;
    ComponentInstance codec = kNoInstance;   // an open compressor to use in place of a fresh one
    const ProgressHook* progress = nullptr;  // all bits set: the host's default, which shows nothing
    DataFlushHook dataFlush{};               // without it the buffer must hold the whole output
};

Result HostImgMaxCompressedSize(const CompressRequest& request, uint32_t* size);
// Fills in `desc`, whatever it held; its dataSize is the size of the output.
Result HostImgCompressEx(const CompressRequest& request, ImageDescHandle desc, MutableBytes buffer);

inline constexpr uint32_t kHighAccuracy = 768;

struct DecompressRequest {
    ImageDescHandle desc{};
    Bytes data{};             // all of it, or with `dataLoad` its beginning
    DataLoadHook dataLoad{};  // then the description's dataSize gives the whole size
    const PixMap* destination = nullptr;
    const HostRect* sourceRect = nullptr;  // null: the whole image
    const HostMatrix* matrix = nullptr;    // null: the identity
    GraphicsMode mode = GraphicsMode::kCopy;
    Region mask = nullptr;
    uint32_t accuracy = kHighAccuracy;
    ComponentInstance codec = kNoInstance;  // an open decompressor to use in place of a fresh one
    ProgressHook progress{};
};

Result HostImgDecompressEx(const DecompressRequest& request);

// A decompression sequence: one of the host's effects, drawing frame after frame into one destination. The
// effect reads its sources, 'raw ' images whose pixels are given apart, and may draw over one of them.
using DecompSequence = struct DecompSequenceRecord*;
using ImageSource = struct ImageSourceRecord*;

struct DecompSequenceRequest {
    ImageDescHandle desc{};               // the effect's
    const PixMap* destination = nullptr;  // null: the current port's
};

// `data` is the effect's settings, as each frame gives them again.
Result HostImgDecompSeqBeginData(const DecompSequenceRequest& request, Bytes data, DecompSequence* out);
void HostImgDecompSeqEnd(DecompSequence sequence);
Result HostImgDecompSeqNewSource(DecompSequence sequence, FourCC name, int32_t input, ImageDescHandle desc,
                                 ImageSource* out);
// The pixels stay the caller's, and must stay in place until the next frame is drawn.
Result HostImgSourceSetData(ImageSource source, Bytes pixels);
void HostImgSourceDispose(ImageSource source);
Result HostImgDecompSeqFrame(DecompSequence sequence, Bytes data);

// An offscreen of the image's size, depth, colour table and resolution.
Result HostImgNewOffscreenForPict(Port* out, ImageDescHandle desc);

// Whether an ICC profile's colour space fits pixels of that format. Any profile fits the format 0; data that
// is not a profile (its header's size and signature say) fits none.
Result HostImgProfileQuery(Handle profile, PixelFormat format, bool* fits);

}  // namespace zv
