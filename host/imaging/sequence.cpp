// Decompression sequences of the host's effects: each frame hands its settings and the sources to the effect.
#include <memory>
#include <vector>

#include "frame/host/imaging.h"
#include "frame/owners.h"
#include "host/effects/effects.h"

namespace zv {

// Belongs to the caller, who disposes of it, while the sequence only lists it. The two point at
// each other, so whichever goes first has to clear the other's pointer.
struct ImageSourceRecord {
    DecompSequenceRecord* sequence = nullptr;
    FourCC name = 0;
    int32_t input = 0;
    OwnedDesc desc;
    // A view of the caller's bytes, which must stay valid for each frame that uses them.
    Bytes pixels;
};

struct DecompSequenceRecord {
    OwnedDesc desc;
    // A copy of the map record only; the pixels remain the caller's and must outlast the
    // sequence's frames.
    PixMap destination;
    std::vector<ImageSourceRecord*> sources;
};

namespace {

// The source's pixels as the map that its 'raw ' description gives them.
Result SourcePixels(const ImageSourceRecord& source, host::EffectSource* out) {
    const ImageDesc& desc = *source.desc.Get();
    const int bits = IsGreyDepth(desc.depth) ? 8 : desc.depth;
    if (desc.codecType != "raw "_cc || desc.width <= 0 || desc.height <= 0 || !OneOf(bits, 8, 32)) {
        return kBadImageDesc;
    }
    // The height is known to be positive here. Rows may be longer than the pixels need: 640 bytes
    // in 10 rows give 64 bytes a row, whatever the width takes.
    const int32_t rowBytes = desc.dataSize / desc.height;
    if (size_t(rowBytes) < PackedRowBytes(desc.width, bits) ||
        source.pixels.size() < size_t(rowBytes) * desc.height)
        return kBadImageDesc;
    out->name = source.name;
    out->pixels = {.pixelBase = const_cast<uint8_t*>(source.pixels.data()),
                   .rowBytes = rowBytes,
                   .frameRect = desc.Bounds(),
                   .horizRes = desc.horizRes,
                   .vertRes = desc.vertRes,
                   .pixelSize = static_cast<int16_t>(bits)};
    return kOk;
}

}  // namespace

Result HostImgDecompSeqBeginData(const DecompSequenceRequest& request, Bytes, DecompSequence* out) {
    *out = nullptr;
    if (!request.desc) return kBadParameter;
    TRY(HostImgDescCheck(request.desc));
    const PixMap* destination = request.destination;
    // Without a destination the current port's map is taken as it is now; a later change of port
    // has no effect on the sequence.
    if (!destination) {
        const Port port = HostDrawGetPort();
        if (!port) return kBadParameter;
        destination = &port->pixMap;
    }
    auto sequence = std::make_unique<DecompSequenceRecord>();
    TRY(HostImgDescDuplicate(request.desc, sequence->desc.Out()));
    sequence->destination = *destination;
    *out = sequence.release();
    return kOk;
}

void HostImgDecompSeqEnd(DecompSequence sequence) {
    if (!sequence) return;
    // The sources outlive the sequence, and clearing their pointer keeps a later dispose from
    // reaching into freed memory.
    for (ImageSourceRecord* source : sequence->sources) source->sequence = nullptr;
    delete sequence;
}

Result HostImgDecompSeqNewSource(DecompSequence sequence, FourCC name, int32_t input, ImageDescHandle desc,
                                 ImageSource* out) {
    *out = nullptr;
    if (!sequence || !desc) return kBadParameter;
    TRY(HostImgDescCheck(desc));
    auto source = std::make_unique<ImageSourceRecord>();
    source->sequence = sequence;
    source->name = name;
    source->input = input;
    TRY(HostImgDescDuplicate(desc, source->desc.Out()));
    // Listed while the local owner still holds it, so nothing leaks if the vector cannot grow.
    sequence->sources.push_back(source.get());
    *out = source.release();
    return kOk;
}

Result HostImgSourceSetData(ImageSource source, Bytes pixels) {
    if (!source) return kBadParameter;
    source->pixels = pixels;
    return kOk;
}

void HostImgSourceDispose(ImageSource source) {
    if (!source) return;
    // Taken off the list before it is deleted, or the next frame would read a dead record.
    if (source->sequence) std::erase(source->sequence->sources, source);
    delete source;
}

Result HostImgDecompSeqFrame(DecompSequence sequence, Bytes data) {
    if (!sequence) return kBadParameter;
    std::vector<host::EffectSource> sources;
    // Sources reach the effect in the order of their creation. One that does not fit its
    // description, such as one that never got its data, ends the frame before the effect runs.
    for (const ImageSourceRecord* source : sequence->sources) {
        TRY(SourcePixels(*source, &sources.emplace_back()));
    }
    return host::RunEffect(sequence->desc->codecType, data, sources, sequence->destination);
}

}  // namespace zv
