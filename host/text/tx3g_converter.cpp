// 'txtc'/'tx3g': turns timed text of 3GPP TS 26.245 into 'text' samples. Its character positions become
// byte positions; text beyond ASCII becomes big-endian UTF-16, which the sample's 'encd' declares.
#include <vector>

#include "frame/dispatch.h"
#include "frame/text_records.h"
#include "host/components/built_in.h"

namespace zv::host {
namespace {

// Turns timed text descriptions and samples into the host's text form. ConvertDescription should
// run first, as it fills the font table and the default style that ConvertSample relies on.
// ConvertSample first settles how the text is stored, then rewrites the atoms it knows, with
// Positions turning character positions into byte positions. The result stays in the converter,
// and the pointer given out is good until the next successful ConvertSample, ReleaseConverted or
// Finish.
constexpr size_t kSampleEntryHeader = 16;
constexpr size_t kAtomHeader = 8;

struct FontName {
    uint16_t id = 0;
    HostString name;
};

struct TextConverter : ComponentStorageHeader {
    std::vector<FontName> fonts;
    HostStyleRun defaultStyle;
    OwnedHandle converted;
};

HostRGB ReadColor(ByteReader& reader) {
    // Separate declarators are read in order; as arguments of one call, the three reads could
    // happen in any order.
    const uint8_t red = reader.U8(), green = reader.U8(), blue = reader.U8();
    reader.Skip(1);  // alpha
    return HostRGB::FromBytes(red, green, blue);
}

int16_t FontOf(const TextConverter& self, uint16_t id) {
    for (const FontName& font : self.fonts) {
        if (font.id == id) {
            // A font number of 0 counts as not found and gives the application font, as does an id
            // that is not in the table. If an id occurs twice, the first entry wins.
            const int16_t number = HostFontGetNumber(font.name.View());
            return number != 0 ? number : kApplicationFont;
        }
    }
    return kApplicationFont;
}

// A StyleRecord without its character range.
HostStyleRun ReadStyle(const TextConverter& self, ByteReader& reader) {
    HostStyleRun run;
    // Uses eight bytes in all: two for the font id, one each for face and size, four for the
    // color. The font table has to be filled before this.
    run.font = FontOf(self, reader.U16());
    run.face = reader.U8();
    run.size = reader.U8();
    run.color = ReadColor(reader);
    HostTextMeasureRun(&run);
    return run;
}

Result ConvertDescription(TextConverter& self, Handle description, Handle* out, const uint8_t*, uint32_t) {
    *out = nullptr;
    ByteReader reader(ContentsOf(description));
    reader.Skip(kSampleEntryHeader);
    TextSampleDescription fields;
    fields.displayFlags = reader.U32();
    // Signed, so that a stored 0xFF becomes -1.
    fields.justification = static_cast<int8_t>(reader.U8());
    reader.Skip(1);  // the vertical justification
    fields.background = ReadColor(reader);
    fields.defaultBox = reader.Rect();
    reader.Skip(4);  // the default style's character range
    // Set aside unread: the style names its font by id, and the table that resolves ids comes
    // later in the description.
    ByteReader style(reader.Take(8));
    if (reader.Overran()) return kBadParameter;
    // The font table, and whatever atoms follow it.
    self.fonts.clear();
    // Fewer than eight bytes cannot hold an atom's size and type, so such a remainder is ignored.
    while (reader.Remaining() >= kAtomHeader) {
        const uint32_t size = reader.U32();
        const FourCC type = reader.U32();
        // The size includes the header, so the first test keeps the subtraction from wrapping. A
        // size of 20 means 12 bytes of content.
        if (size < kAtomHeader || size - kAtomHeader > reader.Remaining()) return kBadParameter;
        ByteReader atom(reader.Take(size - kAtomHeader));
        if (type != "ftab"_cc) continue;
        // Stops at the first overrun, so a count larger than the atom does not run on. The entries
        // read whole are kept and the cut-off one is dropped.
        for (uint16_t count = atom.U16(); count > 0 && !atom.Overran(); --count) {
            FontName font;
            font.id = atom.U16();
            font.name = atom.CountedText();
            if (!atom.Overran()) self.fonts.push_back(font);
        }
    }
    self.defaultStyle = ReadStyle(self, style);
    fields.defaultStyle = self.defaultStyle;
    return NewTextDescription(fields, out);
}

// Character positions of the text, as byte positions of what is stored.
class Positions {
public:
    Result Take(Bytes text, bool* ascii) {
        *ascii = std::ranges::all_of(text, [](uint8_t c) { return c < 0x80; });
        text_ = text;
        utf16_ = !*ascii;
        return kOk;
    }

    // Each code point is a character: in UTF-16, one unit or two.
    uint32_t Of(uint32_t character) const {
        // In ASCII a character is a byte; a position past the end becomes the end.
        if (!utf16_) return std::min<uint32_t>(character, static_cast<uint32_t>(text_.size()));
        uint32_t bytes = 0;
        size_t at = 0;
        // Walks the UTF-8 text but adds up UTF-16 sizes. For é, an emoji of four bytes and "a",
        // Of(2) is 2 + 4 = 6 and Of(3) is 8. Positions past the end give the whole size.
        for (uint32_t seen = 0; seen < character && at < text_.size(); ++seen) {
            const uint8_t lead = text_[at];
            // The lead byte alone gives the length, since ConvertSample fails on malformed UTF-8
            // before it asks for a position.
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            bytes += length == 4 ? 4 : 2;
            at += length;
        }
        return bytes;
    }

private:
    // A view of the caller's UTF-8 text, which has to stay alive while positions are asked for.
    Bytes text_;
    bool utf16_ = false;
};

Result ConvertStyles(const TextConverter& self, ByteReader atom, const Positions& positions, Handle sample) {
    // The default style runs from 0, and each styled range adds two runs: its own at the start and
    // the default again at the end. One range from 3 to 7 of ASCII text gives runs at 0, 3 and 7.
    std::vector<HostStyleRun> runs{self.defaultStyle};
    runs.front().start = 0;
    for (uint16_t count = atom.U16(); count > 0; --count) {
        const uint16_t start = atom.U16();
        const uint16_t end = atom.U16();
        HostStyleRun run = ReadStyle(self, atom);
        if (atom.Overran()) return kBadParameter;
        run.start = positions.Of(start);
        runs.push_back(run);
        HostStyleRun after = self.defaultStyle;
        after.start = positions.Of(end);
        runs.push_back(after);
    }
    // The sort has to be stable. For ranges 0 to 3 and 3 to 6, the default run that closes the
    // first then stays ahead of the second's own run at 3, so the second style still takes effect
    // there.
    std::ranges::stable_sort(runs, {}, &HostStyleRun::start);
    return AppendStyleAtom(sample, runs);
}

Result ConvertAtom(const TextConverter& self, FourCC type, ByteReader atom, const Positions& positions,
                   Handle sample) {
    switch (type) {
        case "styl"_cc: return ConvertStyles(self, atom, positions, sample);
        case "hlit"_cc: {
            const uint16_t start = atom.U16();
            const uint16_t end = atom.U16();
            return AppendSampleAtom(sample, "hlit"_cc,
                                    FieldWriter<8>().U32(positions.Of(start)).U32(positions.Of(end)));
        }
        case "hclr"_cc: return AppendSampleAtom(sample, "hclr"_cc, FieldWriter<6>().RGB(ReadColor(atom)));
        case "dlay"_cc: return AppendSampleAtom(sample, "dlay"_cc, FieldWriter<4>().U32(atom.U32()));
        case "tbox"_cc: return AppendSampleAtom(sample, "tbox"_cc, FieldWriter<8>().Rect(atom.Rect()));
        case "krok"_cc: {
            atom.Skip(4);  // the start time
            const uint16_t count = atom.U16();
            if (atom.Remaining() < size_t{count} * 8) return kBadParameter;
            OwnedHandle entries;
            // The count grows from 16 to 32 bits on the way to the stored form.
            TRY(HostMemBlockFromBytes(FieldWriter<4>().U32(count), entries.Out()));
            for (uint16_t i = 0; i < count; ++i) {
                const uint32_t time = atom.U32();
                const uint16_t first = atom.U16();
                const uint16_t last = atom.U16();
                // The casts lose nothing: Of goes no further than the end of the text, and
                // ConvertSample has limited the stored text to 65535 bytes.
                TRY(HostMemAppendBytes(entries, FieldWriter<8>()
                                                    .U32(time)
                                                    .U16(static_cast<uint16_t>(positions.Of(first)))
                                                    .U16(static_cast<uint16_t>(positions.Of(last)))));
            }
            return AppendSampleAtom(sample, "krok"_cc, ContentsOf(entries));
        }
        // Atoms of other types are left out of the sample without an error.
        default: return kOk;
    }
}

Result ConvertSample(TextConverter& self, const uint8_t* data, uint32_t size, const uint8_t** out,
                     uint32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    if (!data && size != 0) return kBadParameter;
    ByteReader reader({data, size});
    const uint16_t length = reader.U16();
    if (reader.Overran() || length > reader.Remaining()) return kBadParameter;
    Bytes text = reader.Take(length);

    // UTF-16 text says so with its mark; other text is UTF-8.
    OwnedHandle stored;
    bool ascii = false;
    Positions positions;
    const bool marked = text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF;
    OwnedHandle utf8;
    if (marked) {
        // The mark itself is not converted. Marked text goes to UTF-8 first, so that Positions and
        // the ASCII test deal with one form only.
        TRY(HostStrConvertEncoding(text.subspan(2), kUnicodeEncoding, kUTF8Encoding, utf8.Out()));
        text = ContentsOf(utf8);
    }
    TRY(positions.Take(text, &ascii));
    if (ascii) {
        // This holds for marked text as well: a mark and "ab" take 6 bytes in the source and 2
        // here, with no 'encd' atom.
        TRY(HostMemBlockFromBytes(text, stored.Out()));
    } else {
        TRY(HostStrConvertEncoding(text, kUTF8Encoding, kUnicodeEncoding, stored.Out()));
    }
    // Tested on the stored form, since UTF-16 can outgrow the source: 40000 bytes of nearly all
    // ASCII with one é come to almost 80000.
    if (HostMemBlockSize(stored) > UINT16_MAX) return kBadParameter;

    OwnedHandle sample;
    TRY(HostMemBlockFromBytes(FieldWriter<2>().U16(static_cast<uint16_t>(HostMemBlockSize(stored))),
                              sample.Out()));
    TRY(HostMemAppendBytes(sample, ContentsOf(stored)));
    bool styled = false;
    while (reader.Remaining() >= kAtomHeader) {
        const uint32_t atomSize = reader.U32();
        const FourCC type = reader.U32();
        if (atomSize < kAtomHeader || atomSize - kAtomHeader > reader.Remaining()) return kBadParameter;
        styled |= type == "styl"_cc;
        TRY(ConvertAtom(self, type, ByteReader(reader.Take(atomSize - kAtomHeader)), positions, sample));
    }
    // A sample without a 'styl' atom still gets one, with the default style over all the text.
    if (!styled) {
        HostStyleRun run = self.defaultStyle;
        run.start = 0;
        TRY(AppendStyleAtom(sample, {&run, 1}));
    }
    if (!ascii) TRY(AppendSampleAtom(sample, "encd"_cc, FieldWriter<4>().U32(kUnicodeEncoding)));
    // Replaced only now, so a sample that fails leaves the previous result in place.
    self.converted = std::move(sample);
    *out = self.converted->data;
    *outSize = static_cast<uint32_t>(HostMemBlockSize(self.converted));
    return kOk;
}

Result ReleaseConverted(TextConverter& self) {
    self.converted.Reset();
    return kOk;
}

Result Finish(TextConverter& self) {
    self.converted.Reset();
    self.fonts.clear();
    return kOk;
}

using Table =
    SelectorTable<TextConverter, 0x10000, On<text_converter::ConvertDescription, ConvertDescription>,
                  On<text_converter::ConvertSample, ConvertSample>,
                  On<text_converter::ReleaseConverted, ReleaseConverted>, On<text_converter::Finish, Finish>>;

}  // namespace

Result DispatchTextConverter(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
