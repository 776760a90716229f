// 'mhlr'/'text': makes samples of text media from styled text records, and converts their descriptions.
#include <vector>

#include "frame/dispatch.h"
#include "frame/text_records.h"
#include "host/components/built_in.h"
#include "host/movies/handlers.h"
#include "host/text/styled_text.h"

namespace zv::host {
namespace {

// Builds one text sample out of styled text, its highlight, scroll delay and extra atoms, and adds
// it to a media together with a description. Calls arrive through the selector table with this
// struct as their storage. SetMedia has to succeed before AppendTextSample, which refuses to run
// without a media. AddSampleExtension may come several times before a sample: its atoms gather in
// extensions, go onto the end of the next sample and are dropped once the media has taken it. The
// two description calls use none of this state.
struct TextMediaHandler : ComponentStorageHeader {
    Media media = nullptr;
    OwnedHandle extensions;  // the atoms due on the next sample, stored
};

Result SetMedia(TextMediaHandler& self, Media media) {
    // The media can be set once; a second call fails even for the same media.
    if (self.media) return kBadParameter;
    self.media = media;
    return kOk;
}

// The extension's data, stored big-endian; kBadParameter for a type or size that does not fit.
Result StoredExtension(FourCC type, Bytes data, OwnedHandle& stored) {
    ByteReader reader(data, std::endian::native);
    TRY(HostMemNewBlock(0, stored.Out()));
    switch (type) {
        case "drpo"_cc:
            if (data.size() != 4) return kBadParameter;
            // Since C++17 the object of a member call is evaluated before the arguments, so the
            // chained reads take the two fields in order.
            return HostMemAppendBytes(stored, FieldWriter<4>().U16(reader.U16()).U16(reader.U16()));
        case "drpt"_cc:
            if (data.size() != 2) return kBadParameter;
            return HostMemAppendBytes(stored, FieldWriter<2>().U16(reader.U16()));
        case "encd"_cc:
            if (data.size() != 4) return kBadParameter;
            return HostMemAppendBytes(stored, FieldWriter<4>().U32(reader.U32()));
        case "krok"_cc: {
            const uint32_t count = reader.U32();
            // Dividing what remains avoids count * 8, which would wrap in 32 bits: a count of
            // 0x20000001 would pass for one entry. With 20 bytes of data, 16 remain after the
            // count, so it must be 2.
            if (reader.Overran() || count != reader.Remaining() / 8 || reader.Remaining() % 8 != 0)
                return kBadParameter;
            TRY(HostMemAppendBytes(stored, FieldWriter<4>().U32(count)));
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t time = reader.U32();
                const uint16_t first = reader.U16();
                TRY(HostMemAppendBytes(stored, FieldWriter<8>().U32(time).U16(first).U16(reader.U16())));
            }
            return kOk;
        }
        // Raw bytes with no fields to swap, so they are stored as they came.
        case "wtxt"_cc: return HostMemSetBlockBytes(stored, data);
        default: return kBadParameter;
    }
}

Result AddSampleExtension(TextMediaHandler& self, FourCC type, const uint8_t* data, uint32_t size) {
    if (!data && size != 0) return kBadParameter;
    OwnedHandle stored;
    TRY(StoredExtension(type, {data, size}, stored));
    // The block is made only after the extension has converted, so a refused one leaves the atoms
    // gathered so far as they were.
    if (!self.extensions) TRY(HostMemNewBlock(0, self.extensions.Out()));
    return AppendSampleAtom(self.extensions, type, ContentsOf(stored));
}

Result AppendStyles(Handle sample, StyledText text) {
    return AppendStyleAtom(sample, HostEditGetStyleRuns(text));
}

Result MakeDescription(const TextSampleRequest& request, OwnedHandle& description) {
    TextSampleDescription fields;
    fields.displayFlags = request.displayFlags;
    fields.justification = JustificationOf(request.text);
    if (request.background) fields.background = *request.background;
    if (request.box) fields.defaultBox = *request.box;
    const auto runs = HostEditGetStyleRuns(request.text);
    // Without runs, the default style keeps the values that a fresh TextSampleDescription starts
    // with.
    if (!runs.empty()) fields.defaultStyle = runs.front();
    fields.defaultStyle.start = 0;
    return NewTextDescription(fields, description.Out());
}

Result AppendTextSample(TextMediaHandler& self, const TextSampleRequest& request, TimeValue* time) {
    if (!self.media || !request.text) return kBadParameter;
    const Bytes text = TextOf(request.text);
    // The sample opens with a two-byte length, so 65535 bytes is the most it can state; the cast
    // below relies on this.
    if (text.size() > UINT16_MAX) return kBadParameter;

    OwnedHandle sample;
    TRY(HostMemBlockFromBytes(FieldWriter<2>().U16(static_cast<uint16_t>(text.size())), sample.Out()));
    TRY(HostMemAppendBytes(sample, text));
    TRY(AppendStyles(sample, request.text));
    // An empty or reversed range means no highlight, and then the color is left out too: 5 to 5
    // writes neither atom.
    if (request.highlightStart < request.highlightEnd) {
        TRY(AppendSampleAtom(sample, "hlit"_cc,
                             FieldWriter<8>()
                                 .U32(static_cast<uint32_t>(request.highlightStart))
                                 .U32(static_cast<uint32_t>(request.highlightEnd))));
        if (request.highlightColor)
            TRY(AppendSampleAtom(sample, "hclr"_cc, FieldWriter<6>().RGB(*request.highlightColor)));
    }
    if (request.scrollDelay != 0)
        TRY(AppendSampleAtom(sample, "dlay"_cc,
                             FieldWriter<4>().U32(static_cast<uint32_t>(request.scrollDelay))));
    // These are complete atoms already, so they join the sample without a further header.
    if (self.extensions) TRY(HostMemAppendBytes(sample, ContentsOf(self.extensions)));

    OwnedHandle description;
    TRY(MakeDescription(request, description));
    TRY(HostMediaAddSample(self.media, sample, 0, HostMemBlockSize(sample), request.duration, description, 1,
                           0, time));
    // Reached only when the media has taken the sample. Each earlier failure returns with the
    // extensions still waiting, so another attempt carries them again.
    self.extensions.Reset();
    return kOk;
}

Result DescriptionToNative(TextMediaHandler&, Handle description) {
    return TextDescriptionFromStored(description);
}

Result DescriptionToBigEndian(TextMediaHandler&, Handle description) {
    return TextDescriptionToStored(description);
}

using Table = SelectorTable<TextMediaHandler, 0x10000, On<media_handler::SetMedia, SetMedia>,
                            On<text_media_handler::AppendTextSample, AppendTextSample>,
                            On<text_media_handler::AddSampleExtension, AddSampleExtension>,
                            On<text_media_handler::DescriptionToNative, DescriptionToNative>,
                            On<text_media_handler::DescriptionToBigEndian, DescriptionToBigEndian>>;

}  // namespace

Result DispatchTextMediaHandler(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
