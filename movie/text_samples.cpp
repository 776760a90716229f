// The sample builder: turns the text collected for a sample, with the commands that came with it, into a
// styled text record and hands that to the text media handler, or adds a highlight-only sample itself.
#include <cstring>
#include <vector>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/text_records.h"
#include "movie/text_import.h"

namespace zv::movie {
namespace {

// NewTextRecord puts at most this many bytes into the record. The number is even, so the cut never
// falls inside a 16-bit unit.
constexpr size_t kRecordTextLimit = 32000;
constexpr HostRGB kBlack{};
constexpr HostRGB kWhite{65535, 65535, 65535};

// Byte offsets into UTF-8 text, moved to the same places in its UTF-16 form.
class OffsetMap {
public:
    // Keeps a view, not a copy: the UTF-8 text must stay in place until the last position has been
    // mapped.
    explicit OffsetMap(Bytes utf8) : utf8_(utf8) {}

    // Measures how long the text before the offset becomes in UTF-16. An offset past the end is
    // first brought back to the end of the text.
    Result Map(uint32_t* offset) const {
        size_t mapped = 0;
        TRY(HostStrMeasureSpan(utf8_, kUTF8Encoding, kUnicodeEncoding, 0,
                               std::min<size_t>(*offset, utf8_.size()), &mapped));
        *offset = static_cast<uint32_t>(mapped);
        return kOk;
    }

    template <class T>
    Result MapField(T* value) const {
        // Lets fields of other integer types go through the 32-bit Map; the result is cast back to
        // the field's own type.
        uint32_t offset = static_cast<uint32_t>(*value);
        TRY(Map(&offset));
        *value = static_cast<T>(offset);
        return kOk;
    }

private:
    Bytes utf8_;
};

// A view into the block itself, so writing to a run changes the stored one. Bytes at the end that
// do not fill a whole run are left out.
std::span<HostStyleRun> RunsOf(Handle runs) {
    const MutableBytes bytes = ContentsOf(runs);
    return {reinterpret_cast<HostStyleRun*>(bytes.data()), bytes.size() / sizeof(HostStyleRun)};
}

// The links' 'strt' and 'end ' atoms, moved like the text.
Result MapLinks(AtomContainer links, const OffsetMap& map) {
    const Atom root = HostAtomFindChildById(links, kRootAtom, "wtxt"_cc, 1);
    for (uint32_t i = 1;; ++i) {
        // Indexes start at 1, and the first one without a link ends the walk successfully. The
        // atoms are rewritten in place, so no link changes its index meanwhile.
        const Atom link = HostAtomFindChildByIndex(links, root, "htxt"_cc, i);
        if (link == kNoAtom) return kOk;
        for (const FourCC type : {"strt"_cc, "end "_cc}) {
            const Atom atom = HostAtomFindChildById(links, link, type, 1);
            // A link may lack either position; the one it has is still moved.
            if (atom == kNoAtom) continue;
            Bytes data;
            TRY(HostAtomGetData(links, atom, &data));
            uint32_t offset = ByteReader(data).U32();
            TRY(map.Map(&offset));
            TRY(HostAtomSetData(links, atom, FieldWriter<4>().U32(offset)));
        }
    }
}

// The text of a descriptor that declares Unicode is UTF-8; its sample is the UTF-16 that the encoding
// declares, and every position in it moves along.
Result ToUTF16(EatText& self, TextImport& import) {
    // The map looks into import.buffer, so the style runs, highlight, karaoke and links must all
    // be moved before the converted text replaces that buffer at the end.
    const Bytes utf8 = ContentsOf(import.buffer).first(import.length);
    const OffsetMap map(utf8);
    for (HostStyleRun& run : RunsOf(self.styleRuns)) TRY(map.Map(&run.start));
    if (self.highlightGiven) {
        TRY(map.MapField(&self.highlightStart));
        TRY(map.MapField(&self.highlightEnd));
    }
    if (self.karaokeGiven) {
        // The karaoke block is a 4-byte count followed by 8-byte entries. Only the two 16-bit
        // positions at bytes 4 and 6 of an entry are offsets into the text; its first 4 bytes stay
        // as they are. The loop goes by the size of the block, not by the count. memcpy avoids
        // relying on the alignment of the entries.
        const MutableBytes entries = ContentsOf(self.karaokeData).subspan(4);
        for (size_t at = 0; at + 8 <= entries.size(); at += 8) {
            for (const size_t field : {4, 6}) {
                uint16_t position = 0;
                std::memcpy(&position, entries.data() + at + field, 2);
                TRY(map.MapField(&position));
                std::memcpy(entries.data() + at + field, &position, 2);
            }
        }
    }
    if (self.hypertextContainer) TRY(MapLinks(self.hypertextContainer, map));

    OwnedHandle converted;
    TRY(HostStrConvertEncoding(utf8, kUTF8Encoding, kUnicodeEncoding, converted.Out()));
    import.length = HostMemBlockSize(converted);
    import.buffer = std::move(converted);
    return kOk;
}

// 16-bit text: whole units, behind the byte-order mark of its encoding.
Result MarkUnits(EatText& self, TextImport& import) {
    import.length &= ~size_t{1};
    // The mark tells the byte order: FE FF, high byte first, for kUnicodeEncoding, and FF FE for
    // other encodings. An odd last byte has been cut off by now, so 5 bytes of text become 4, and
    // 6 with the mark.
    const std::array<uint8_t, 2> mark = self.encoding == kUnicodeEncoding
                                            ? std::array<uint8_t, 2>{0xFE, 0xFF}
                                            : std::array<uint8_t, 2>{0xFF, 0xFE};
    const Bytes text = ContentsOf(import.buffer).first(import.length);
    // Text that already opens with the right mark is kept as it is, so the mark is not doubled.
    if (text.size() >= 2 && text[0] == mark[0] && text[1] == mark[1]) return kOk;
    // The block may be larger than the text in it, so its size is raised only when it cannot hold
    // the two extra bytes and is never reduced.
    TRY(HostMemSetBlockSize(import.buffer, std::max(HostMemBlockSize(import.buffer), import.length + 2)));
    TRY(HostMemReplaceBytes(import.buffer, 0, 0, mark));
    import.length += 2;
    return kOk;
}

// Builds the sample by hand in the layout that ReadSample expects: a 16-bit text length, here 0,
// and then atoms. The two cleared bytes are that length.
Result AddHighlightOnlySample(EatText& self, TextImport& import, TimeValue duration) {
    OwnedHandle sample;
    if (HostMemNewBlockClear(2, sample.Out()) != kOk) return kOutOfMemory;
    // 14 is the 8-byte atom header plus three 16-bit colour channels; the 'hlit' atom is 16, the
    // header plus two 32-bit positions.
    if (self.highlightColorGiven)
        TRY(HostMemAppendBytes(sample, FieldWriter<14>().U32(14).U32("hclr"_cc).RGB(self.highlightColor)));
    TRY(HostMemAppendBytes(sample, FieldWriter<16>()
                                       .U32(16)
                                       .U32("hlit"_cc)
                                       .U32(static_cast<uint32_t>(self.highlightStart))
                                       .U32(static_cast<uint32_t>(self.highlightEnd))));
    // It shows the text before it, so it takes that sample's description.
    OwnedHandle description;
    TRY(HostMemNewBlock(0, description.Out()));
    MediaSampleInfo before;
    // lastSampleTime is -1 until a text sample has been appended. In that case, or when the sample
    // cannot be fetched, the import's own description is used instead.
    if (import.lastSampleTime < 0 ||
        HostMediaGetSample(import.media, import.lastSampleTime, nullptr, description, &before) != kOk) {
        TRY(EnsureSampleDescription(self));
        TRY(HostMemSetBlockBytes(description, ContentsOf(self.sampleDescription)));
    }
    // The sample is marked as not sync because it has no text of its own to start from.
    // lastSampleTime is not changed here, so several highlight-only samples in a row take their
    // description from the same text sample.
    TRY(HostMediaAddSample(import.media, sample, 0, HostMemBlockSize(sample), duration, description, 1,
                           kSampleNotSync, nullptr));
    import.total += duration;
    return kOk;
}

// Uses the first source that has something to give: the collected runs, then the default style of
// the description, then a fixed 12-point style.
Result SetStyles(EatText& self, StyledText record) {
    if (self.styleRuns && !RunsOf(self.styleRuns).empty())
        return HostEditSetStyleRuns(record, RunsOf(self.styleRuns));
    // A font size of 0 means that the description holds no usable default style.
    if (const TextSampleDescription* held = TextDescriptionOf(self.sampleDescription);
        held && held->defaultStyle.size != 0) {
        HostStyleRun run = held->defaultStyle;
        // This single run has to cover the text from its first byte, whatever start was stored
        // with it.
        run.start = 0;
        run.pad = (self.encoding & 0xFFFF) == kUnicodeEncoding ? 2 : 0;
        return HostEditSetStyleRuns(record, {&run, 1});
    }
    // The last resort is white text. On a white background KeepVisible then turns it black.
    HostStyleRun run;
    run.font = kApplicationFont;
    run.size = 12;
    run.color = kWhite;
    return HostEditSetStyleRuns(record, {&run, 1});
}

// Text that would not show on its background is drawn black, or white on black.
Result KeepVisible(StyledText record, const HostRGB& background) {
    // Works on a copy of the runs, so they can be changed and then handed back to the record as
    // one set.
    std::vector<HostStyleRun> runs(HostEditGetStyleRuns(record).begin(), HostEditGetStyleRuns(record).end());
    bool changed = false;
    for (HostStyleRun& run : runs) {
        // Only an exact match counts; a colour that is merely close to the background stays. White
        // on white and red on red become black, and black on black becomes white.
        if (run.color == background) {
            run.color = background == kBlack ? kWhite : kBlack;
            changed = true;
        }
    }
    return changed ? HostEditSetStyleRuns(record, runs) : kOk;
}

// Hands one extra atom to the media handler for the sample that is about to be appended, so it has
// to be called before AppendTextSample.
Result AddExtension(const TextImport& import, FourCC type, Bytes data) {
    return Call(import.handler, text_media_handler::AddSampleExtension, type, data.data(),
                static_cast<uint32_t>(data.size()));
}

// A view of the value's own memory, in the machine's byte order. It is valid only while the value
// lives.
template <class T>
Bytes BytesOfValue(const T& value) {
    return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

// Karaoke data and links belong to one sample and are released once handed over, so the next
// sample does not get them again. Each call can fail and end the import of this sample with its
// result.
Result AddExtensions(EatText& self, const TextImport& import, bool unicode) {
    if (self.dropOffsetGiven) TRY(AddExtension(import, "drpo"_cc, BytesOfValue(self.dropShadowOffset)));
    if (self.dropTransparencyGiven)
        TRY(AddExtension(import, "drpt"_cc, BytesOfValue(self.dropShadowTransparency)));
    if (self.karaokeGiven) {
        TRY(AddExtension(import, "krok"_cc, ContentsOf(self.karaokeData)));
        self.karaokeData.Reset();
    }
    if (self.hypertextContainer) {
        TRY(AddExtension(import, "wtxt"_cc, ContentsOf(self.hypertextContainer)));
        self.hypertextContainer.Reset();
    }
    // Every sample of Unicode text says so, so that an exporter can take any one of them as it comes.
    if (self.encodingPending || unicode) {
        const auto encoding = static_cast<uint32_t>(self.encoding);
        TRY(AddExtension(import, "encd"_cc, BytesOfValue(encoding)));
        self.encodingPending = false;
    }
    return kOk;
}

// maxTextHeight only grows, so the box and the track fit the tallest sample so far and do not
// shrink for a shorter one.
Result GrowTrack(TextImport& import, StyledText record) {
    HostEditRecalc(record);
    import.maxTextHeight = std::max(import.maxTextHeight, HostEditTextHeight(record));
    // The bottom edge is a 16-bit coordinate, hence the cap at 32767. With a top of 10 and a
    // tallest text of 40 it becomes 50.
    if (import.autoBox)
        import.box.bottom = static_cast<int16_t>(std::min(import.maxTextHeight + import.box.top, 32767));
    if (import.autoHeight) {
        Fixed width = 0;
        HostTrackGetDimensions(import.track, &width, nullptr);
        // Heights are 16.16 fixed point, so 40 becomes 2621440. The shift is done in 64 bits
        // because a height of 32768 or more would not fit in a Fixed; the limit of maxHeight is
        // applied before narrowing.
        const int64_t wanted = int64_t{import.maxTextHeight} << 16;
        return HostTrackSetDimensions(import.track, width,
                                      static_cast<Fixed>(std::min<int64_t>(wanted, import.maxHeight)));
    }
    return kOk;
}

// Run after each sample so that its commands do not reach the next one. textBoxGiven is not among
// these flags: EmitSample clears it only when a sample uses the box.
void ClearSampleFlags(EatText& self) {
    self.highlightGiven = false;
    self.highlightStart = 0;
    self.highlightEnd = 0;
    self.dropOffsetGiven = false;
    self.dropTransparencyGiven = false;
    self.karaokeGiven = false;
    self.highlightColorGiven = false;
}

// A sample without text holds one space, a unit of UTF-16 in wide text.
void PutBlank(const EatText& self, TextImport& import) {
    // The space follows the byte order that MarkUnits will declare. Text that is not wide takes
    // the second pair and keeps only its last byte, the plain space; for UTF-8 text ToUTF16
    // converts it later. The buffer must have room for two bytes.
    const std::array<uint8_t, 2> space = import.wide && self.encoding != kUnicodeEncoding
                                             ? std::array<uint8_t, 2>{' ', 0}
                                             : std::array<uint8_t, 2>{0, ' '};
    const Bytes blank = import.wide ? Bytes(space) : Bytes(space).last(1);
    std::memcpy(import.buffer->data, blank.data(), blank.size());
    import.length = blank.size();
}

// The sample's text in a record laid out in the track's width less 4, to measure its height.
Result NewTextRecord(const TextImport& import, Owner<StyledText, HostEditDispose>& record) {
    // The width is 16.16 fixed point, so a track 320 wide gives lines of 316. At least 1 is used,
    // also when the track has no width yet.
    Fixed trackWidth = 0;
    HostTrackGetDimensions(import.track, &trackWidth, nullptr);
    if (HostEditNew(HostRect::OfSize(std::max((trackWidth >> 16) - 4, 1), kMaxCoordinate),
                    HostRect::Of(-100, -100, -99, -99), record.Out()) != kOk)
        return kOutOfMemory;
    const Bytes text = ContentsOf(import.buffer).first(std::min(import.length, kRecordTextLimit));
    return HostEditSetText(record, text) == kOk ? kOk : kOutOfMemory;
}

}  // namespace

// The order matters: text is made non-empty, converted and marked before the record is built from
// it, and the extensions go to the handler before the sample does. On success without stop, the
// length is 0 again and the per-sample flags are cleared for the next text.
Result EmitSample(EatText& self, TextImport& import, TimeValue duration, bool* stop) {
    *stop = false;
    // Collected text is dropped here. If no highlight was given, nothing is added and total does
    // not move.
    if (self.highlightOnlySample) {
        const bool given = self.highlightGiven;
        if (given) TRY(AddHighlightOnlySample(self, import, duration));
        ClearSampleFlags(self);
        self.highlightOnlySample = false;
        import.length = 0;
        return kOk;
    }
    if (import.length == 0) PutBlank(self, import);
    // Descriptor text arrives as UTF-8 and is converted, while wide plain text is already in
    // 16-bit units and needs only its mark.
    const bool utf8 = import.descriptor && self.encoding == kUnicodeEncoding;
    if (utf8) TRY(ToUTF16(self, import));
    if (import.wide) TRY(MarkUnits(self, import));

    Owner<StyledText, HostEditDispose> record;
    TRY(NewTextRecord(import, record));
    // Styles need the text to be in the record already, and KeepVisible needs the styles, since it
    // compares their final colours with the background.
    TRY(SetStyles(self, record));
    const TextSampleDescription* held = TextDescriptionOf(self.sampleDescription);
    const HostRGB background = held ? held->background : import.background;
    HostEditSetJustification(record, held ? held->justification : import.justification);
    TRY(KeepVisible(record, background));

    // A duration of 0 ends the import before any extension reaches the handler, so none is left
    // there without a sample.
    if (duration == 0) {
        *stop = true;
        return kOk;
    }
    TRY(AddExtensions(self, import, utf8 || import.wide));
    TRY(GrowTrack(import, record));

    const uint32_t displayFlags = held ? held->displayFlags : import.displayFlags;
    // Copied after GrowTrack, which may just have moved the bottom edge.
    HostRect box = import.box;
    // A given box waits until a sample whose display flags ask for it, and then serves that one
    // sample.
    if (self.textBoxGiven && (displayFlags & kTextUseBoxFlag)) {
        box = self.textBox;
        self.textBoxGiven = false;
    }
    // The request points at the local background and box and at the record, which must all live
    // until the call returns.
    const TextSampleRequest request{.text = record,
                                    .background = &background,
                                    .box = &box,
                                    .displayFlags = displayFlags,
                                    .scrollDelay = self.scrollDelay,
                                    .highlightStart = self.highlightGiven ? self.highlightStart : 0,
                                    .highlightEnd = self.highlightGiven ? self.highlightEnd : 0,
                                    .highlightColor = self.highlightGiven ? &self.highlightColor : nullptr,
                                    .duration = duration};
    // The handler reports the time of the new sample, which AddHighlightOnlySample uses to find
    // its description.
    TRY(Call(import.handler, text_media_handler::AppendTextSample, &request, &import.lastSampleTime));
    import.total += duration;
    ClearSampleFlags(self);
    // Runs that came from a style command last for one sample; other runs stay for the next.
    if (import.styleCommandSeen) {
        self.styleRuns.Reset();
        import.styleCommandSeen = false;
    }
    import.length = 0;
    return kOk;
}

}  // namespace zv::movie
