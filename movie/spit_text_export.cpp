// The export engine: walks the samples of a text track and writes them as plain lines or as a descriptor,
// through the descriptor writer.
#include <cstring>
#include <optional>
#include <string>

#include "frame/bytes/reader.h"
#include "frame/host/data.h"
#include "frame/text_records.h"
#include "frame/times.h"
#include "movie/descriptor_writer.h"
#include "movie/keywords.h"
#include "movie/spit_text.h"
#include "movie/text_sample_reader.h"

namespace zv::movie {
namespace {

// Walks a text track one sample or gap at a time and writes it into a handle, as plain lines, or
// as a descriptor with stamps and commands. SpitTextExport settles the track, the scales and the
// start; Walk then loads each sample and passes it to WriteSample, which puts the header and
// modifiers before the styled text. What was last written is remembered, so that later samples
// state mainly what changed. The component's currentEncoding decides whether text is converted, so
// it must be set before the text is taken. Lengths add up in the medium's scale.
constexpr uint16_t kSampleEdge = kNextSample | kIgnoreActiveSegment;
// With kEdgeOK a search may answer with the very time it starts from, which gives the stretch
// beginning there. kSampleEdge lacks it in order to move on to the next one.
constexpr uint16_t kSampleHere = kNextSample | kEdgeOK | kIgnoreActiveSegment;
constexpr FourCC kTx3gFormat = "tx3g"_cc;
// Starting value for the last written highlight colour. A first colour that differs from it, black
// included, gets its command.
constexpr HostRGB kNeverWritten{1, 1, 1};

bool IsUnicode(uint32_t encoding) {
    // Only the low 16 bits are compared, so values that differ in the upper half count as the same
    // encoding.
    return (encoding & 0xFFFF) == kUnicodeEncoding;
}

// What has been written, so that only changes are written again.
struct Written {
    HostStyleRun style;
    HostRGB background;
    int32_t justification = 0;
    uint32_t displayFlags = 0;
    HostRGB highlightColor = kNeverWritten;
    int16_t dropTransparency = 1;
};

// The state of one export, built afresh by each SpitTextExport call. What must outlast it goes
// into the component's storage through `self`.
struct Export : DescriptorWriter {
    Movie movie = nullptr;
    Track track = nullptr;
    Media media = nullptr;
    TimeValue startStamp = 0;  // the start, in the medium's scale
    // Lengths walked so far, gaps included, in the medium's scale. Added to startStamp it gives
    // the absolute stamp.
    TimeValue total = 0;
    Fixed trackWidth = 0;
    Fixed trackHeight = 0;
    bool descriptor = false;
    Written written;
    OwnedHandle description;
    // A copy, because the description handle is refilled or replaced as samples load.
    TextSampleDescription fields;
    // Counts what went through WriteSample. Gaps and highlight-only samples are left out, so 0
    // means that the header is still to be written.
    uint32_t exported = 0;
};

std::span<const HostStyleRun> RunsOf(const Export& e, const Sample& sample) {
    // A sample without runs takes the description's default style as its one run. The span is
    // therefore never empty, and WriteHeader can take its front. It points into the sample or the
    // export and must not outlive them.
    if (sample.runCount != 0) return sample.runs.Span().first(sample.runCount);
    return {&e.fields.defaultStyle, 1};
}

// The text as it is written, and positions in the sample moved to the same places in it.
class WrittenText {
public:
    Result Take(const Export& e, Bytes text) {
        // Both views refer to the caller's bytes, so the sample must stay alive while this object
        // is in use. Only Unicode text is converted, to UTF-8.
        source_ = text;
        if (!IsUnicode(e.self->currentEncoding)) {
            text_ = text;
            return kOk;
        }
        uint32_t form = 0;
        size_t start = 0, length = 0;
        TRY(HostStrSniffUnicode(text, &form, &start, &length));
        from_ = form == kUTF16LittleEndianForm ? kUnicodeLittleEndian : kUnicodeEncoding;
        // The offset found is used only for the two UTF-16 forms; otherwise the text is read from
        // its first byte.
        if (form != kUTF16LittleEndianForm && form != kUTF16BigEndianForm) start = 0;
        mark_ = start;
        // Whole two-byte units only: 9 bytes with a mark of 2 leave 7, of which 6 are converted.
        source_ = text.subspan(start, (text.size() - start) & ~size_t{1});
        TRY(HostStrConvertEncoding(source_, from_, kUTF8Encoding, converted_.Out()));
        text_ = ContentsOf(converted_);
        return kOk;
    }

    Bytes Text() const { return text_; }

    Result Position(uint32_t position, size_t* out) const {
        if (!converted_) {
            *out = std::min<size_t>(position, text_.size());
            return kOk;
        }
        // Takes off the mark, rounds down to a whole unit and stays within the source. With a mark
        // of 2, position 7 becomes 4, so the UTF-8 length of the first two units is the answer; a
        // position inside the mark becomes 0.
        const size_t in = std::min((position > mark_ ? position - mark_ : 0) & ~size_t{1}, source_.size());
        return HostStrMeasureSpan(source_, from_, kUTF8Encoding, 0, in, out);
    }

private:
    Bytes source_;
    Bytes text_;
    OwnedHandle converted_;
    TextEncoding from_ = kUnicodeEncoding;
    size_t mark_ = 0;
};

void WriteFace(Export& e, uint8_t face, bool header) {
    // A change starts from plain, so that faces of the previous run do not linger. Going from face
    // 3 to face 2 writes plain and then the word for bit 1. In the header a face other than 0
    // needs no plain first.
    if (face == 0 || !header) Command(e, kPlainWord);
    for (int bit = 0; bit < 7; ++bit) {
        // The face keywords must stay consecutive and in bit order, as the bit number is added to
        // the first of them.
        if (face & (1 << bit)) Command(e, kFirstFaceWord + bit);
    }
}

// The commands of a run whose style differs from the last written.
void WriteStyleChange(Export& e, const HostStyleRun& run) {
    HostStyleRun& last = e.written.style;
    if (run.font != last.font) {
        Command(e, kFontWord, HostFontGetName(run.font).View());
        // Unicode stays in force across fonts. Otherwise the new font's script becomes the current
        // encoding, and WriteSample compares the next sample's encoding with that.
        e.self->currentEncoding = e.self->currentEncoding != 0 && IsUnicode(e.self->currentEncoding)
                                      ? e.self->currentEncoding
                                      : HostFontGetScript(run.font);
    }
    if (run.size != last.size) NumberCommand(e, kSizeWord, run.size);
    if (run.face != last.face) WriteFace(e, run.face, false);
    if (run.color != last.color) ColorCommand(e, kTextColorWord, run.color);
    last = run;
}

// The text, run by run, with its links.
Result WriteText(Export& e, const Sample& sample, const WrittenText& text) {
    const Bytes bytes = text.Text();
    const auto runs = RunsOf(e, sample);
    HostArray<Link> links;
    size_t linkCount = 0;
    TRY(ReadLinks(sample.links, links, &linkCount));

    // Every place where something changes: run starts, link starts and ends, in the written text.
    HostArray<size_t> runStarts;
    TRY(runStarts.Allocate(runs.size()));
    // Offsets are mapped up front because conversion moves them: a two-byte UTF-16 unit can become
    // one, two or three bytes of UTF-8.
    for (size_t i = 0; i < runs.size(); ++i) TRY(text.Position(runs[i].start, &runStarts[i]));
    HostArray<std::array<size_t, 2>> linkSpans;
    // At least one element, so that a sample without links does not ask for an empty array.
    TRY(linkSpans.Allocate(std::max<size_t>(linkCount, 1)));
    for (size_t i = 0; i < linkCount; ++i) {
        TRY(text.Position(links[i].start, &linkSpans[i][0]));
        // A link that ends before it starts is treated as empty at its start.
        TRY(text.Position(std::max(links[i].end, links[i].start), &linkSpans[i][1]));
    }

    // `run` and `link` index the next entries not yet handled, and `linkEnd` is where the open
    // link closes. Links do not nest, so one is open at a time.
    size_t position = 0, run = 0, link = 0;
    constexpr size_t kNoLink = SIZE_MAX;
    size_t linkEnd = kNoLink;
    // At each position a style change comes first, then a link's end, then a link's start, then
    // text up to the next change. For 11 bytes with runs at 0 and 6 and a link from 6 to 11, this
    // gives style, 6 bytes, style, link, 5 bytes, link end.
    while (true) {
        // Of runs that start at one place only the last holds any text.
        if (run < runs.size() && runStarts[run] <= position) {
            while (run + 1 < runs.size() && runStarts[run + 1] <= position) ++run;
            WriteStyleChange(e, runs[run++]);
        }
        // Closing before opening lets links 0 to 4 and 4 to 8 follow each other at 4. With 0 to 6
        // and 3 to 8, the second has already begun when the first closes at 6, so it is skipped.
        if (linkEnd != kNoLink && linkEnd <= position) {
            Command(e, kLinkEndWord);
            linkEnd = kNoLink;
        }
        while (linkEnd == kNoLink && link < linkCount && linkSpans[link][0] < position) ++link;
        if (linkEnd == kNoLink && link < linkCount && linkSpans[link][0] == position) {
            Command(e, kLinkWord, links[link].target.View());
            linkEnd = linkSpans[link][1];
            ++link;
            // Going round again without writing text lets an empty link close at the same
            // position.
            continue;
        }
        // Tested after the commands, so an empty text still gets its style, and a link that ends
        // with the text is closed.
        if (position >= bytes.size()) break;
        // Up to the next place where something changes.
        size_t next = bytes.size();
        if (run < runs.size()) next = std::min(next, runStarts[run]);
        if (linkEnd != kNoLink) {
            next = std::min(next, linkEnd);
        } else if (link < linkCount) {
            next = std::min(next, linkSpans[link][0]);
        }
        // Each pass takes at least one byte, which keeps the loop moving.
        next = std::max(next, position + 1);
        SpitTextWriteBytes(*e.self, *e.output, bytes.subspan(position, next - position));
        position = next;
    }
    if (linkEnd != kNoLink) Command(e, kLinkEndWord);
    return kOk;
}

uint32_t WrittenEncoding(uint32_t encoding) {
    // Gives the Unicode variants one number, so that going from one to another is not written as a
    // change.
    return IsUnicode(encoding) ? kUnicodeEncoding : encoding;
}

void WriteFlagChanges(Export& e, uint32_t flags) {
    const uint32_t changed = flags ^ e.written.displayFlags;
    // Flags switched on are written before those switched off. From 0110 to 0011 the changed bits
    // are 0101: bit 0 is written as on, then bit 2 as off.
    for (const bool on : {true, false}) {
        for (int bit = 0; bit < kDisplayFlagCount; ++bit) {
            if ((changed & (1u << bit)) && ((flags & (1u << bit)) != 0) == on)
                WordCommand(e, FlagWord(bit), on ? kOnWord : kOffWord);
        }
    }
    e.written.displayFlags = flags;
}

Result WriteHeader(Export& e, const Sample& sample) {
    const HostStyleRun& first = RunsOf(e, sample).front();
    Command(e, kHeaderWord);
    Command(e, kFontWord, HostFontGetName(first.font).View());
    WriteFace(e, first.face, true);
    for (int bit = 0; bit < kDisplayFlagCount; ++bit) {
        if (e.fields.displayFlags & (1u << bit)) WordCommand(e, FlagWord(bit), kOnWord);
    }
    NumberCommand(e, kSizeWord, first.size);
    ColorCommand(e, kTextColorWord, first.color);
    ColorCommand(e, kBackColorWord, e.fields.background);
    // A word of 0 means that no keyword fits the value, and the command is left out.
    if (const int word = WordOfJustification(e.fields.justification); word != 0)
        WordCommand(e, kJustifyWord, word);
    NumberCommand(e, kTimeScaleWord, e.outputScale);
    // Track sizes are 16.16 fixed-point numbers, so the shift keeps whole pixels: 320.5 is written
    // as 320. A track size of 0 falls back to the default text box.
    NumberCommand(e, kWidthWord, e.trackWidth != 0 ? e.trackWidth >> 16 : e.fields.defaultBox.Width());
    NumberCommand(e, kHeightWord, e.trackHeight != 0 ? e.trackHeight >> 16 : e.fields.defaultBox.Height());
    WordCommand(e, kStampsWord, e.self->relativeStamps ? kRelativeWord : kAbsoluteWord);
    NumberCommand(e, kLanguageWord, HostMediaLanguage(e.media));
    NumberCommand(e, kEncodingWord, static_cast<int32_t>(WrittenEncoding(e.self->currentEncoding)));
    Put(e, kLineEnd);
    // The first stamp is the start time in either mode. With relative stamps, those after it are
    // lengths.
    TRY(PutStamp(e, e.startStamp));
    Put(e, kLineEnd);
    // Records what the header stated, so that the first sample's modifiers and first run do not
    // repeat it. Highlight colour and shadow transparency have no header command and keep their
    // starting values.
    e.written = {.style = first,
                 .background = e.fields.background,
                 .justification = e.fields.justification,
                 .displayFlags = e.fields.displayFlags};
    return kOk;
}

// A time that a sample's atom holds, as the number written in the output's scale. The importer reads the
// number as a signed 32-bit one into the same 32 bits, so a number beyond that range could not come back.
Result OutputNumber(const Export& e, uint32_t stored, int32_t* out) {
    // The stored bits are read as signed, so 0xFFFFFFFF is -1. From a medium's scale of 600 to an
    // output scale of 1000, a stored 300 becomes 500.
    TimeValue time = static_cast<int32_t>(stored);
    if (e.outputScale != e.mediaScale) TRY(HostTimeConvertScale(time, e.mediaScale, e.outputScale, &time));
    if (time < INT32_MIN || time > INT32_MAX) return kBadParameter;
    *out = static_cast<int32_t>(time);
    return kOk;
}

// A position of the sample, as one of the written text.
int32_t WrittenPosition(const WrittenText& text, uint32_t position) {
    size_t mapped = position;
    // A position that cannot be measured is written as it stands, so that it does not fail the
    // whole export.
    if (text.Position(position, &mapped) != kOk) mapped = position;
    return static_cast<int32_t>(mapped);
}

Result WriteModifiers(Export& e, const Sample& sample, const WrittenText& text,
                      std::optional<uint32_t> encoding) {
    if (e.fields.background != e.written.background) {
        ColorCommand(e, kBackColorWord, e.fields.background);
        e.written.background = e.fields.background;
    }
    if (e.fields.justification != e.written.justification) {
        if (const int word = WordOfJustification(e.fields.justification); word != 0)
            WordCommand(e, kJustifyWord, word);
        e.written.justification = e.fields.justification;
    }
    WriteFlagChanges(e, e.fields.displayFlags);
    const HostRect& box = e.fields.defaultBox;
    // The sample's own box comes first. The default box is written only when it is not empty and
    // differs from the track's area: for a 320 by 240 track, a box of 0, 0, 240, 320 adds nothing.
    // Neither is remembered, so a box is repeated with each sample that has one to state.
    if (sample.box) {
        ListCommand(e, kTextBoxWord,
                    {sample.box->top, sample.box->left, sample.box->bottom, sample.box->right});
    } else if (e.trackWidth != 0 && e.trackHeight != 0 && !box.IsEmpty() &&
               box != HostRect::OfSize(e.trackWidth >> 16, e.trackHeight >> 16)) {
        ListCommand(e, kTextBoxWord, {box.top, box.left, box.bottom, box.right});
    }
    if (sample.highlight) {
        // The sample holds a start and an end, while the command takes a start and a length.
        // Positions 4 and 9 give 4, 5 where the text is not converted.
        const int32_t start = WrittenPosition(text, (*sample.highlight)[0]);
        ListCommand(e, kHighlightWord, {start, WrittenPosition(text, (*sample.highlight)[1]) - start});
    }
    if (sample.highlightColor && *sample.highlightColor != e.written.highlightColor) {
        ColorCommand(e, kHighlightColorWord, *sample.highlightColor);
        e.written.highlightColor = *sample.highlightColor;
    }
    if (sample.scrollDelay) {
        int32_t delay = 0;
        TRY(OutputNumber(e, *sample.scrollDelay, &delay));
        NumberCommand(e, kScrollDelayWord, delay);
    }
    // The two values are written in the reverse of their stored order: a stored pair 6, 2 gives 2,
    // 6.
    if (sample.dropOffset)
        ListCommand(e, kShadowOffsetWord, {(*sample.dropOffset)[1], (*sample.dropOffset)[0]});
    if (sample.dropTransparency && *sample.dropTransparency != e.written.dropTransparency) {
        NumberCommand(e, kShadowTransparencyWord, *sample.dropTransparency);
        e.written.dropTransparency = *sample.dropTransparency;
    }
    if (!sample.karaoke.empty()) {
        // The data is a 32-bit count, then for each entry a 32-bit time and two 16-bit positions.
        // With equal scales and unconverted text, the entries 0, 0, 3 and 500, 3, 7 come out after
        // the keyword as ": 2; 0, 0, 3; 500, 3, 7;}".
        ByteReader entries(sample.karaoke);
        const uint32_t count = entries.U32();
        PutKeyword(e, kKaraokeWord);
        Put(e, ": ");
        Put(e, HostStrFromNumber(static_cast<int32_t>(count)).View());
        Put(e, ";");
        for (uint32_t i = 0; i < count; ++i) {
            int32_t time = 0;
            TRY(OutputNumber(e, entries.U32(), &time));
            const int32_t firstCharacter = WrittenPosition(text, entries.U16());
            const int32_t last = WrittenPosition(text, entries.U16());
            Put(e, " ");
            Put(e, HostStrFromNumber(time).View());
            Put(e, ", ");
            Put(e, HostStrFromNumber(firstCharacter).View());
            Put(e, ", ");
            Put(e, HostStrFromNumber(last).View());
            Put(e, ";");
        }
        Put(e, "}");
    }
    if (encoding) NumberCommand(e, kEncodingWord, static_cast<int32_t>(WrittenEncoding(*encoding)));
    return kOk;
}

// The stamp that ends a stretch: where the export has got to, or the stretch's own length.
Result EndStretch(Export& e, TimeValue length) {
    Put(e, kLineEnd);
    if (!e.descriptor) return kOk;
    // The total must already include this stretch. From a start of 0, two stretches of 600 end at
    // 1200 as an absolute stamp, or at 600 as a relative one. A sum that overflows fails the
    // export.
    const std::optional<TimeValue> reached = SumOfTimes(e.startStamp, e.total);
    if (!reached) return kBadParameter;
    TRY(PutStamp(e, e.self->relativeStamps ? length : *reached));
    Put(e, kLineEnd);
    return kOk;
}

// 'tx3g' samples come as 'text' samples through the host's converter.
Result ConvertTx3g(Export& e, OwnedHandle& data) {
    const ComponentKind kind{"txtc"_cc, kTx3gFormat, "text"_cc};
    const Component converter = HostCompFindNext(kNoComponent, kind);
    if (converter == kNoComponent) return kCannotOpenComponent;
    OwnedInstance instance;
    TRY(HostCompOpen(converter, instance.Out()));
    const int16_t language = HostMediaLanguage(e.media);
    // Adds a language atom to the description for the converter to read. Its size field counts
    // itself: 4 + 4 + 2 = 10 bytes.
    TRY(HostMemAppendBytes(e.description,
                           FieldWriter<10>().U32(10).U32("lang"_cc).U16(static_cast<uint16_t>(language))));
    Handle convertedDescription = nullptr;
    TRY(Call(instance, text_converter::ConvertDescription, e.description, &convertedDescription, data->data,
             static_cast<uint32_t>(HostMemBlockSize(data))));
    // Takes ownership of the converted description, so that it is freed on each of the returns
    // below.
    OwnedHandle description(convertedDescription);
    const uint8_t* converted = nullptr;
    uint32_t size = 0;
    TRY(Call(instance, text_converter::ConvertSample, data->data,
             static_cast<uint32_t>(HostMemBlockSize(data)), &converted, &size));
    OwnedHandle sample;
    // The converted bytes are copied before the converter is told to release them. The copy's
    // result is checked only after the release and finish calls, so these are made even when
    // copying failed.
    const Result copied = HostMemBlockFromBytes({converted, size}, sample.Out());
    Ignore(Call(instance, text_converter::ReleaseConverted));
    Ignore(Call(instance, text_converter::Finish));
    TRY(copied);
    if (!TextDescriptionOf(description)) return kBadParameter;
    e.description = std::move(description);
    data = std::move(sample);
    return kOk;
}

// Reads the sample at a media time; false in `isText` for a sample that is not text.
Result LoadSample(Export& e, TimeValue mediaTime, OwnedHandle& data, Sample& sample, MediaSampleInfo& info,
                  bool* isText) {
    *isText = false;
    TRY(HostMediaGetSample(e.media, mediaTime, data, e.description, &info));
    // Timed text keeps its description in the stored form of its standard.
    ByteReader stored(ContentsOf(e.description));
    // A sample description begins with its 32-bit size, followed by the format code read below.
    stored.Skip(4);
    const TextSampleDescription* fields = TextDescriptionOf(e.description);
    if (stored.U32() == kTx3gFormat) {
        TRY(HostMemAppendBytes(e.description, FieldWriter<12>()
                                                  .U32(12)
                                                  .U32("dimn"_cc)
                                                  .U16(static_cast<uint16_t>(e.trackWidth >> 16))
                                                  .U16(static_cast<uint16_t>(e.trackHeight >> 16))));
        TRY(ConvertTx3g(e, data));
        // Fetched again, because the conversion replaced the description that the earlier pointer
        // referred to.
        fields = TextDescriptionOf(e.description);
    }
    // Any other format returns kOk with `isText` still false, and Walk then ends without an error.
    if (!fields || !OneOf(fields->dataFormat, kTextMediaType, kPlainTextFormat)) return kOk;
    e.fields = *fields;
    TRY(ReadSample(ContentsOf(data), fields->dataFormat, sample));
    *isText = true;
    return kOk;
}

// A handle takes each sample's bytes as they are, and a line end.
Result WriteToHandle(Export& e, const Sample& sample) {
    TRY(HostMemAppendBytes(e.output->handle, sample.text));
    return HostMemAppendBytes(e.output->handle, BytesOf(kLineEnd));
}

Result WriteSample(Export& e, const Sample& sample, TimeValue length) {
    const bool first = e.exported == 0;
    // Plain output takes the encoding afresh from each sample, with 0 where it has none. A
    // descriptor does so only for its first sample, as later ones must be compared with the
    // encoding in force.
    if (first || !e.descriptor) e.self->currentEncoding = sample.encoding.value_or(0);
    if (e.output->handle) return WriteToHandle(e, sample);
    if (!e.descriptor) {
        WrittenText text;
        TRY(text.Take(e, sample.text));
        SpitTextWriteBytes(*e.self, *e.output, text.Text());
        return EndStretch(e, length);
    }
    if (first) TRY(WriteHeader(e, sample));
    // After the first sample each says its encoding, where it differs from the one before.
    std::optional<uint32_t> encodingChange;
    if (!first) {
        const uint32_t encoding = sample.encoding.value_or(0);
        // The comparison must come before the assignment below, which overwrites the old encoding.
        // Take then reads the new one.
        if (WrittenEncoding(encoding) != WrittenEncoding(e.self->currentEncoding)) encodingChange = encoding;
        e.self->currentEncoding = encoding;
    }
    WrittenText text;
    TRY(text.Take(e, sample.text));
    TRY(WriteModifiers(e, sample, text, encodingChange));
    TRY(WriteText(e, sample, text));
    return EndStretch(e, length);
}

// A sample that only highlights the text before it.
Result WriteHighlightOnly(Export& e, const Sample& sample, TimeValue length) {
    Command(e, kHighlightOnlyWord);
    if (sample.highlightColor) ColorCommand(e, kHighlightColorWord, *sample.highlightColor);
    if (sample.highlight) {
        const auto [start, end] = *sample.highlight;
        // The positions are written as stored, since this sample has no text by which to map them.
        ListCommand(e, kHighlightWord, {static_cast<int32_t>(start), static_cast<int32_t>(end - start)});
    }
    return EndStretch(e, length);
}

void FillOptions(Export& e, const Sample& sample) {
    SpitTextOptions& options = e.self->optionsRecord;
    options = {};
    // Called after each exported sample: the first fills the record, and a second resets it, since
    // no single set of options would describe both.
    if (e.exported != 1) return;
    options.displayFlags = e.fields.displayFlags;
    options.justification = e.fields.justification;
    options.background = e.fields.background;
    options.defaultBox = sample.box.value_or(e.fields.defaultBox);
    if (sample.highlightColor) {
        options.highlightColor = *sample.highlightColor;
        options.highlightColorPresent = 1;
    }
    if (sample.scrollDelay) options.scrollDelay = *sample.scrollDelay;
    if (sample.dropOffset) options.dropShadowOffset = *sample.dropOffset;
    if (sample.dropTransparency) options.dropShadowTransparency = *sample.dropTransparency;
    if (sample.highlight) {
        options.highlightStart = static_cast<int16_t>((*sample.highlight)[0]);
        options.highlightEnd = static_cast<int16_t>((*sample.highlight)[1]);
    }
}

Result AddToTotal(Export& e, TimeValue length) {
    const std::optional<TimeValue> total = SumOfTimes(e.total, length);
    if (!total) return kBadParameter;
    e.total = *total;
    return kOk;
}

// From `start` for `span` of the track's time, which is at least 1.
Result Walk(Export& e, TimeValue start, TimeValue span) {
    OwnedHandle& data = e.self->styleScratch;
    // The block is created once and kept in the component, so later samples and exports reuse it.
    if (!data) TRY(HostMemNewBlock(0, data.Out()));
    TimeValue time = start;
    Sample last;
    // A sample that starts within the span is written with its whole length. A span of 1 therefore
    // exports just the stretch at `start`.
    while (time - start < span) {
        const TimeValue mediaTime = HostTrackTimeToMediaTime(e.track, time);
        TimeValue stretch = 0;
        HostTrackNextInterestingTime(e.track, kSampleHere, time, kFixedOne, nullptr, &stretch);
        TimeValue length = 0;
        // The stretch is measured in the movie's time scale and converted here, because the total
        // and the stamps count in the medium's.
        TRY(HostTimeConvertScale(stretch, HostMovieTimeScale(e.movie), e.mediaScale, &length));
        if (mediaTime < 0) {
            // An empty stretch.
            if (length <= 0) break;
            TRY(AddToTotal(e, length));
            // A gap is written as a single space with its line end and, in a descriptor, its
            // stamp, so that later text keeps its time. A handle gets nothing for it.
            if (!e.output->handle) {
                Put(e, " ");
                TRY(EndStretch(e, length));
            }
        } else {
            Sample sample;
            MediaSampleInfo info;
            bool isText = false;
            TRY(LoadSample(e, mediaTime, data, sample, info, &isText));
            if (!isText) break;
            // Added before anything is written, because EndStretch takes the absolute stamp from
            // the total.
            TRY(AddToTotal(e, length));
            // An empty sample that is not a sync sample changes just the highlight of the text
            // before it. Outside a descriptor it is written like any other sample.
            if ((info.flags & kSampleNotSync) && sample.text.empty() && e.descriptor && !e.output->handle) {
                TRY(WriteHighlightOnly(e, sample, length));
            } else {
                TRY(WriteSample(e, sample, length));
                ++e.exported;
                FillOptions(e, sample);
            }
        }
        TimeValue next = -1;
        HostTrackNextInterestingTime(e.track, kSampleEdge, time, kFixedOne, &next, nullptr);
        // No later edge, reported as -1, or one that does not move forward ends the walk normally.
        if (next <= time) break;
        time = next;
    }
    return kOk;
}

}  // namespace

Result SpitTextExport(SpitText& self, TextOutput& output, Movie movie, Track track, TimeValue start,
                      TimeValue duration) {
    Export e;
    e.self = &self;
    e.output = &output;
    e.movie = movie;
    TRY(FindTextTrack(movie, track, &e.track, &e.media));
    e.mediaScale = HostMediaTimeScale(e.media);
    // The medium's scale is stored in the component, so GetStoredWord reports it afterwards. The
    // cap below applies to this export alone: a stored 44100 stays, while 10000 is used for
    // writing.
    if (self.outputTimeScale == 0) self.outputTimeScale = static_cast<uint32_t>(e.mediaScale);
    // More than four fraction digits cannot be written.
    e.outputScale = static_cast<TimeScale>(std::min(self.outputTimeScale, kLargestOutputScale));
    e.descriptor = !self.textOnly && !output.handle;
    HostTrackGetDimensions(e.track, &e.trackWidth, &e.trackHeight);
    self.currentEncoding = 0;
    // Drops whatever an earlier export left in the buffer.
    self.bufferFill = 0;
    TRY(HostMemNewBlockClear(sizeof(TextSampleDescription), e.description.Out()));

    TimeValue mediaTime = HostTrackTimeToMediaTime(e.track, start);
    // A start inside a gap moves to the next sample. The header is written with the first sample,
    // so a gap ahead of it would put its line before the header. The duration then counts from the
    // new start.
    if (mediaTime < 0) {
        TimeValue next = -1;
        HostTrackNextInterestingTime(e.track, kSampleEdge, start, kFixedOne, &next, nullptr);
        if (next < 0) return kNoSampleAtTime;
        start = next;
        mediaTime = HostTrackTimeToMediaTime(e.track, start);
    }
    TimeValue sampleStart = -1;
    // Searches backwards, the current time included, for a sync sample. The answer only shows that
    // one exists; the export still begins at `start`.
    HostMediaNextInterestingTime(e.media, kNextSyncSample | kEdgeOK, mediaTime, -kFixedOne, &sampleStart,
                                 nullptr);
    if (sampleStart < 0) return kNoSampleAtTime;
    TRY(HostTimeConvertScale(start, HostMovieTimeScale(movie), e.mediaScale, &e.startStamp));

    // A duration of 0 is raised to 1, so that the sample at the start is exported.
    const Result walked = Walk(e, start, std::max<TimeValue>(duration, 1));
    // The options describe the sample of an export of one sample only.
    if (e.exported != 1) self.optionsRecord = {};
    // Flushed even after a failed walk. This must come before firstError is read, since the last
    // write can be the one that fails.
    SpitTextFlush(self, output);
    return FirstFailure(output.firstError, walked);
}

}  // namespace zv::movie
