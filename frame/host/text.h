// Text: fonts and their metrics, styled text records, strings and text encodings, and the records of text
// media (their sample description and the handler that adds their samples).
#pragma once

#include "frame/host/movies.h"

namespace zv {

// Fonts. The host has a small table of its own; font 1 is the application's font.
inline constexpr int16_t kApplicationFont = 1;

// 0 for a name that the host does not know.
int16_t HostFontGetNumber(std::string_view name);
// Empty for a number that it does not know.
HostString HostFontGetName(int16_t font);
// The text encoding of the font's script: 0 for the Roman script.
uint32_t HostFontGetScript(int16_t font);
// The number of fonts, and the name of each, counted from 1.
int HostFontCount();
HostString HostFontIndName(int index);

// Face bits.
enum Face : uint8_t {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kOutline = 8,
    kShadow = 16,
    kCondense = 32,
    kExtend = 64,
};

struct FontMetrics {
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t leading = 0;
    int16_t widestCharacter = 0;
};

// Of a font (an unknown one measures as the application's) at a size in points.
FontMetrics HostTextStyleGetMetrics(int16_t font, int16_t size, uint8_t face);

// A style that holds from a byte offset on. `lineHeight` is ascent + descent + leading.
struct HostStyleRun {
    uint32_t start = 0;
    int16_t lineHeight = 0;
    int16_t ascent = 0;
    int16_t font = 0;
    uint8_t face = 0;
    uint8_t pad = 0;
    int16_t size = 0;
    HostRGB color;

    bool operator==(const HostStyleRun&) const = default;
};

// The run's line height and ascent, measured for its font, size and face.
void HostTextMeasureRun(HostStyleRun* run);

// Styled text records: text, its style runs and the rectangle that it is laid out in.
using StyledText = struct StyledTextRecord*;

Result HostEditNew(const HostRect& destination, const HostRect& view, StyledText* out);
void HostEditDispose(StyledText record);
Result HostEditSetText(StyledText record, Bytes text);
// Runs over the whole text, sorted by start, the first starting at 0; the runs are measured again.
Result HostEditSetStyleRuns(StyledText record, std::span<const HostStyleRun> runs);
std::span<const HostStyleRun> HostEditGetStyleRuns(StyledText record);
// The justification of its lines (-2, -1, 0 or 1, as in a text sample description); a sample made of the
// record is described with it.
void HostEditSetJustification(StyledText record, int32_t justification);
// Breaks the text into lines of the destination's width, at spaces where it can and at line breaks (CR).
void HostEditRecalc(StyledText record);
// The sum of the heights of its lines, as of the last Recalc.
int32_t HostEditTextHeight(StyledText record);

// Strings.
bool HostStrEqual(std::string_view a, std::string_view b, bool caseSensitive, bool diacriticsSensitive);
// A decimal number with an optional sign; reading stops at the first other character. Wraps at 32 bits.
int32_t HostStrToNumber(std::string_view text);
HostString HostStrFromNumber(int32_t number);

// Text encodings: a base, a variant and, in bits 26 to 29, a Unicode form.
using TextEncoding = uint32_t;
inline constexpr TextEncoding kRomanEncoding = 0;
inline constexpr TextEncoding kUnicodeEncoding = 0x100;  // UTF-16, big-endian unless a mark says otherwise
inline constexpr TextEncoding kUnicodeLittleEndian = 0x70100;
inline constexpr TextEncoding kUTF8Encoding = 0x08000100;

// The Unicode forms that a byte-order mark, or its absence, tells.
enum UnicodeForm : uint32_t {
    kUTF16Form = 0,  // 16-bit, big-endian, no mark
    kUTF8Form = 2,
    kUTF16BigEndianForm = 4,
    kUTF16LittleEndianForm = 5,
    kNotUnicode = 0xFFFF,
};

constexpr TextEncoding EncodingOfForm(uint32_t form) {
    return (form & 15) << 26 | kUnicodeEncoding;
}

// Looks at the start of the text for a byte-order mark; `start` and `length` give the text after it.
Result HostStrSniffUnicode(Bytes text, uint32_t* form, size_t* start, size_t* length);
// Into a new handle. Malformed text gives kBadParameter.
Result HostStrConvertEncoding(Bytes text, TextEncoding from, TextEncoding to, Handle* out);
// How many bytes a span of text takes in another encoding.
Result HostStrMeasureSpan(Bytes text, TextEncoding from, TextEncoding to, size_t start, size_t length,
                          size_t* out);
// Copies text for writing to a file, a lone CR becoming CR LF, as far as the destination holds whole
// characters; the bytes consumed and those produced.
void HostStrCopyText(Bytes source, MutableBytes destination, size_t* consumed, size_t* produced);

// The sample description of text media, in memory. Stored, it is big-endian and field by field, the name
// behind its length byte (see the handler's DescriptionToBigEndian).
struct TextSampleDescription {
    uint32_t size = 0;
    FourCC dataFormat = "text"_cc;
    std::array<uint8_t, 6> reserved{};
    int16_t dataRefIndex = 0;
    uint32_t displayFlags = 0;
    int32_t justification = 0;
    HostRGB background;
    HostRect defaultBox;
    HostStyleRun defaultStyle;
    uint8_t nameLength = 0;  // the name's bytes follow
};

// Display flags: bits 0 to 16.
inline constexpr uint32_t kTextUseBoxFlag = 0x10;

// What the text media handler makes a sample of.
struct TextSampleRequest {
    StyledText text = nullptr;
    const HostRGB* background = nullptr;
    const HostRect* box = nullptr;
    uint32_t displayFlags = 0;
    int32_t scrollDelay = 0;
    int32_t highlightStart = 0;  // a highlight only when start < end
    int32_t highlightEnd = 0;
    const HostRGB* highlightColor = nullptr;
    TimeValue duration = 0;
};

namespace text_media_handler {
// Adds a 'text' sample at the end of the medium: a big-endian u16 length, the text, then atoms {u32 size,
// type, data}: 'styl', 'hlit', 'hclr', 'dlay', and the extensions. Its description takes the record's
// justification and first style run, and the request's background, box and display flags. `time` gets the
// sample's time.
inline constexpr Selector<259, const TextSampleRequest*, TimeValue*> AppendTextSample;
// An extension for the next sample, in native order: 'drpo' two i16, 'drpt' an i16, 'encd' a u32, 'krok' a
// u32 count and {u32 time, u16 first, u16 last} entries, 'wtxt' a flattened atom container of links.
// (type, data, size)
inline constexpr Selector<263, FourCC, const uint8_t*, uint32_t> AddSampleExtension;
// A TextSampleDescription in place, between its memory form and its stored form.
inline constexpr Selector<806, Handle> DescriptionToNative;
inline constexpr Selector<807, Handle> DescriptionToBigEndian;
}  // namespace text_media_handler

// A converter from another kind of text sample to 'text' ('txtc', its kind, maker 'text').
namespace text_converter {
// (description, out converted description, sample, sample size)
inline constexpr Selector<1, Handle, Handle*, const uint8_t*, uint32_t> ConvertDescription;
// (sample, sample size, out converted, out size); the converted bytes are the converter's until released.
inline constexpr Selector<2, const uint8_t*, uint32_t, const uint8_t**, uint32_t*> ConvertSample;
inline constexpr Selector<3> ReleaseConverted;
inline constexpr Selector<4> Finish;
}  // namespace text_converter

}  // namespace zv
