// Strings and text encodings. Conversions go through iconv, the Roman encoding's through its own table.
#include <cerrno>
#include <cstring>

#include <iconv.h>

#include "frame/host/text.h"
#include "frame/owners.h"
#include "host/text/roman.h"

namespace zv {
namespace {

// Compares, converts, measures and copies text, and turns numbers into text and back.
// HostStrConvertEncoding is the centre of the conversions: Roman text passes through UTF-32 code
// points, so CodePointsOfRoman runs before Iconv when the source is Roman, and RomanOfCodePoints
// after it when the target is. HostStrMeasureSpan makes a whole conversion and keeps only its
// size. Converted text comes in a new handle that the caller then owns.
constexpr uint8_t kCarriageReturn = '\r';
constexpr uint8_t kLineFeed = '\n';

// Roman text meets iconv as code points, four bytes each in the machine's order.
constexpr const char* kCodePoints = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// iconv's name for an encoding; null for one that the host cannot convert.
const char* IconvName(TextEncoding encoding) {
    switch (encoding) {
        // This names the form between the Roman table and iconv, not the Roman bytes, so it suits
        // only a caller that also runs the table steps.
        case kRomanEncoding: return kCodePoints;
        case kUnicodeEncoding:
        // With the byte order in the name, iconv puts no byte order mark in its output.
        case EncodingOfForm(kUTF16BigEndianForm): return "UTF-16BE";
        case kUnicodeLittleEndian:
        case EncodingOfForm(kUTF16LittleEndianForm): return "UTF-16LE";
        case kUTF8Encoding: return "UTF-8";
        default: return nullptr;
    }
}

void CloseConverter(iconv_t converter) {
    iconv_close(converter);
}

// Into a new handle; malformed text gives kBadParameter, and so does a character that `to` cannot hold.
Result Iconv(Bytes text, const char* from, const char* to, OwnedHandle& out) {
    const iconv_t opened = iconv_open(to, from);
    // iconv_open reports failure as -1, not null, so this test has to come before the Owner, which
    // would close the bad value.
    if (opened == reinterpret_cast<iconv_t>(-1)) return kUnsupportedFeature;
    const Owner<iconv_t, CloseConverter> converter(opened);
    OwnedHandle converted;
    // Four bytes for each input byte hold any of these conversions.
    if (text.size() > kMaxBlockSize / 4) return kOutOfMemory;
    TRY(HostMemNewBlock(text.size() * 4, converted.Out()));
    auto* input = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    size_t inputLeft = text.size();
    auto* output = reinterpret_cast<char*>(converted->data);
    size_t outputLeft = text.size() * 4;
    if (iconv(converter, &input, &inputLeft, &output, &outputLeft) == static_cast<size_t>(-1)) {
        // E2BIG means that the output ran out of room; other errors, such as a malformed or
        // cut-off sequence, count as bad input. The result is settled before the converter closes,
        // which could change errno.
        return errno == E2BIG ? kOutOfMemory : kBadParameter;
    }
    // outputLeft is the room that iconv did not use. For é in UTF-8, two bytes, to UTF-16: 8 bytes
    // of room, 6 left, so the block shrinks to 2.
    TRY(HostMemSetBlockSize(converted, text.size() * 4 - outputLeft));
    out = std::move(converted);
    return kOk;
}

Result CodePointsOfRoman(Bytes text, OwnedHandle& out) {
    if (text.size() > kMaxBlockSize / sizeof(char32_t)) return kOutOfMemory;
    TRY(HostMemNewBlock(text.size() * sizeof(char32_t), out.Out()));
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t code = host::RomanToUnicode(text[i]);
        std::memcpy(out->data + i * sizeof(char32_t), &code, sizeof(code));
    }
    return kOk;
}

// In place: code points become Roman bytes. One that the encoding cannot hold gives kBadParameter, as any
// conversion does for a character that its target cannot hold.
Result RomanOfCodePoints(Handle text) {
    const size_t count = HostMemBlockSize(text) / sizeof(char32_t);
    for (size_t i = 0; i < count; ++i) {
        char32_t code = 0;
        std::memcpy(&code, text->data + i * sizeof(char32_t), sizeof(code));
        const std::optional<uint8_t> byte = host::RomanFromUnicode(code);
        // A failure here leaves the block part Roman and part code points, so the caller has to
        // discard it, as HostStrConvertEncoding does.
        if (!byte) return kBadParameter;
        // Byte i lands at or before code point i, which has been read already, so no unread code
        // point is overwritten.
        text->data[i] = *byte;
    }
    return HostMemSetBlockSize(text, count);
}

// Folds ASCII letters only; bytes from 0x80 up have to match exactly even when case is ignored.
uint8_t Lower(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

}  // namespace

bool HostStrEqual(std::string_view a, std::string_view b, bool caseSensitive, bool) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<uint8_t>(a[i]);
        const auto y = static_cast<uint8_t>(b[i]);
        if (caseSensitive ? x != y : Lower(x) != Lower(y)) return false;
    }
    return true;
}

// Reads an optional sign and then digits up to the first other byte: "-12ab" gives -12, while "",
// "-" and " 5" give 0.
int32_t HostStrToNumber(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed value.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

HostString HostStrFromNumber(int32_t number) {
    std::array<char, 12> digits{};
    size_t at = digits.size();
    // Negated as unsigned, since the positive of INT32_MIN does not fit an int32_t. Its 11
    // characters are the longest result, within the 12 of the array.
    uint32_t value = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    // The digits are written from the back, lowest first; the body runs at least once so that 0
    // gives "0".
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (number < 0) digits[--at] = '-';
    return std::string_view(digits.data() + at, digits.size() - at);
}

// Only a mark at the front counts. Text without one gives kNotUnicode, start 0 and its whole
// length, and the call still succeeds.
Result HostStrSniffUnicode(Bytes text, uint32_t* form, size_t* start, size_t* length) {
    *form = kNotUnicode;
    *start = 0;
    *length = text.size();
    const auto begins = [&](std::initializer_list<uint8_t> mark) {
        return text.size() >= mark.size() && std::equal(mark.begin(), mark.end(), text.begin());
    };
    if (begins({0xEF, 0xBB, 0xBF})) {
        *form = kUTF8Form;
        *start = 3;
    } else if (begins({0xFE, 0xFF})) {
        *form = kUTF16BigEndianForm;
        *start = 2;
    } else if (begins({0xFF, 0xFE})) {
        *form = kUTF16LittleEndianForm;
        *start = 2;
    }
    *length = text.size() - *start;
    return kOk;
}

Result HostStrConvertEncoding(Bytes text, TextEncoding from, TextEncoding to, Handle* out) {
    *out = nullptr;
    const char* fromName = IconvName(from);
    const char* toName = IconvName(to);
    if (!fromName || !toName) return kUnsupportedFeature;
    OwnedHandle codePoints;
    if (from == kRomanEncoding) {
        TRY(CodePointsOfRoman(text, codePoints));
        // From here text is a view of the codePoints block, which therefore has to live until
        // Iconv returns.
        text = ContentsOf(codePoints);
    }
    OwnedHandle converted;
    TRY(Iconv(text, fromName, toName, converted));
    if (to == kRomanEncoding) TRY(RomanOfCodePoints(converted));
    *out = converted.Release();
    return kOk;
}

Result HostStrMeasureSpan(Bytes text, TextEncoding from, TextEncoding to, size_t start, size_t length,
                          size_t* out) {
    *out = 0;
    // Subtracting cannot wrap once start is known to be within the text, while start + length
    // could. For 10 bytes, start 8 and length 3 fail, as 3 > 2.
    if (start > text.size() || length > text.size() - start) return kBadParameter;
    OwnedHandle converted;
    // A UTF-8 span that cuts a character in two fails to convert, so its ends have to fall between
    // characters.
    TRY(HostStrConvertEncoding(text.subspan(start, length), from, to, converted.Out()));
    *out = HostMemBlockSize(converted);
    return kOk;
}

void HostStrCopyText(Bytes source, MutableBytes destination, size_t* consumed, size_t* produced) {
    size_t in = 0;
    size_t made = 0;
    while (in < source.size()) {
        // A return at the very end of the source counts as lone, so text copied in pieces must not
        // be split between a return and its line feed.
        const bool lone =
            source[in] == kCarriageReturn && (in + 1 >= source.size() || source[in + 1] != kLineFeed);
        const size_t needed = lone ? 2 : 1;
        // A lone return and its added line feed go in together or not at all. With one byte of
        // room left, the copy stops before the return, and consumed tells where to resume.
        if (destination.size() - made < needed) break;
        destination[made++] = source[in++];
        if (lone) destination[made++] = kLineFeed;
    }
    *consumed = in;
    *produced = made;
}

}  // namespace zv
