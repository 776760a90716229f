// The host's text services: numbers in strings, encodings, fonts and styled text records.
#include <numeric>

#include "frame/host/text.h"
#include "tests/support/fixture.h"

namespace zv::test {
namespace {

using TextServices = HostTest;

TEST_F(TextServices, NumbersReadAndWrite) {
    // Digits are gathered modulo 2^32, so 4294967295 comes back as -1. Reading stops at the first
    // character that is no digit, and a text without leading digits gives 0 instead of an error.
    const std::pair<std::string_view, int32_t> cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {"4294967295", -1}, {"12ab", 12}, {"", 0}, {"x1", 0}};
    for (const auto& [text, number] : cases) EXPECT_EQ(HostStrToNumber(text), number) << text;
    // The magnitude 2147483648 does not fit an int32_t, so a writer that simply negates the number
    // first would overflow here.
    EXPECT_EQ(HostStrFromNumber(INT32_MIN).View(), "-2147483648");
    EXPECT_EQ(HostStrFromNumber(0).View(), "0");
    // These two calls differ only in the third argument: when it is true, case counts and the
    // names no longer match.
    EXPECT_TRUE(HostStrEqual("{TimeScale", "{timescale", false, true));
    EXPECT_FALSE(HostStrEqual("{TimeScale", "{timescale", true, true));
}

TEST_F(TextServices, EncodingsConvertAndMeasure) {
    const std::string_view text = "Tr\xC3\xA4nen \xE6\xBC\xA2";
    OwnedHandle utf16, back;
    ASSERT_OK(HostStrConvertEncoding(BytesOf(text), kUTF8Encoding, kUnicodeEncoding, utf16.Out()));
    // The text has 8 characters, each one UTF-16 unit, hence 16 bytes from 11 bytes of UTF-8.
    EXPECT_EQ(DataOf(ContentsOf(utf16)).size(), 16u);
    // The third character is U+00E4, stored as 00 E4 in bytes 4 and 5, which shows that this
    // encoding is big-endian and starts without a byte order mark.
    EXPECT_EQ(ContentsOf(utf16)[5], 0xE4);
    ASSERT_OK(HostStrConvertEncoding(ContentsOf(utf16), kUnicodeEncoding, kUTF8Encoding, back.Out()));
    EXPECT_EQ(TextOf(ContentsOf(back)), text);
    size_t span = 0;
    // Bytes 2 to 4 of the UTF-8 text are C3 A4 6E, two characters, so they take 4 bytes in UTF-16.
    ASSERT_OK(HostStrMeasureSpan(BytesOf(text), kUTF8Encoding, kUnicodeEncoding, 2, 3, &span));
    EXPECT_EQ(span, 4u);
    EXPECT_EQ(HostStrConvertEncoding(BytesOf("\xC3"), kUTF8Encoding, kUnicodeEncoding, back.Out()),
              kBadParameter);
    EXPECT_EQ(HostStrConvertEncoding(BytesOf("a"), 77, kUnicodeEncoding, back.Out()), kUnsupportedFeature);

    // The literals are split after the mark because a hex escape takes in every hex digit that
    // follows, and the letter a is one.
    for (const auto& [start, form] : {std::pair<std::string_view, uint32_t>{"\xFF\xFE"
                                                                            "a",
                                                                            kUTF16LittleEndianForm},
                                      {"\xFE\xFF"
                                       "a",
                                       kUTF16BigEndianForm},
                                      {"\xEF\xBB\xBF"
                                       "a",
                                       kUTF8Form},
                                      {"abc", kNotUnicode}}) {
        uint32_t found = 0;
        size_t after = 0, length = 0;
        ASSERT_OK(HostStrSniffUnicode(BytesOf(start), &found, &after, &length));
        EXPECT_EQ(found, form);
        // Offset and length must cover the input exactly: 3 bytes for the UTF-16 cases and 4 for
        // the UTF-8 one.
        EXPECT_EQ(after + length, start.size());
    }
}

// The Roman encoding's upper half follows its published mapping, both ways, and text that it cannot hold is
// refused.
TEST_F(TextServices, RomanTextConvertsThroughItsOwnTable) {
    const std::pair<uint8_t, std::string_view> characters[] = {
        {'A', "A"},       {0x80, "\u00C4"}, {0xA5, "\u2022"}, {0xBD, "\u03A9"}, {0xC6, "\u2206"},
        {0xCA, "\u00A0"}, {0xDB, "\u20AC"}, {0xDE, "\uFB01"}, {0xF0, "\uF8FF"}, {0xFF, "\u02C7"},
    };
    for (const auto& [byte, utf8] : characters) {
        OwnedHandle converted, back;
        ASSERT_OK(HostStrConvertEncoding(std::array{byte}, kRomanEncoding, kUTF8Encoding, converted.Out()));
        EXPECT_EQ(TextOf(ContentsOf(converted)), utf8) << int{byte};
        ASSERT_OK(HostStrConvertEncoding(BytesOf(utf8), kUTF8Encoding, kRomanEncoding, back.Out()));
        EXPECT_EQ(DataOf(back), Data{byte}) << int{byte};
    }

    // All 256 bytes must survive the round trip, which holds only if no two of them share a
    // character.
    Data every(256);
    std::iota(every.begin(), every.end(), 0);
    OwnedHandle utf16, back;
    ASSERT_OK(HostStrConvertEncoding(every, kRomanEncoding, kUnicodeLittleEndian, utf16.Out()));
    EXPECT_EQ(HostMemBlockSize(utf16), 2 * every.size());
    ASSERT_OK(HostStrConvertEncoding(ContentsOf(utf16), kUnicodeLittleEndian, kRomanEncoding, back.Out()));
    EXPECT_EQ(DataOf(back), every);

    // Near misses from the table above are refused, not approximated: 0xC6 is the increment sign
    // U+2206, not the Greek U+0394, and 0xDB is the euro, not U+00A4.
    for (const std::string_view unheld : {"a\u0394", "\u00A4", "\u6F22"}) {
        EXPECT_EQ(HostStrConvertEncoding(BytesOf(unheld), kUTF8Encoding, kRomanEncoding, back.Out()),
                  kBadParameter)
            << unheld;
    }
}

TEST_F(TextServices, CopiedTextEndsItsLinesWithCRLF) {
    std::array<uint8_t, 8> destination{};
    size_t consumed = 0, produced = 0;
    HostStrCopyText(BytesOf("a\rb\r\nc"), destination, &consumed, &produced);
    // The lone CR gains an LF while the existing CRLF is not doubled, so 6 bytes read become 7
    // written.
    EXPECT_EQ(TextOf(Bytes(destination).first(produced)), "a\r\nb\r\nc");
    EXPECT_EQ(consumed, 6u);
    // A line break that does not fit whole waits for the next buffer.
    HostStrCopyText(BytesOf("abcdefg\r"), destination, &consumed, &produced);
    // Seven letters leave one free byte, too few for CRLF. Both counts stop at 7, so the caller
    // can go on from the CR.
    EXPECT_EQ((std::array{consumed, produced}), (std::array<size_t, 2>{7, 7}));
}

TEST_F(TextServices, StyledTextBreaksIntoLines) {
    EXPECT_EQ(HostFontGetNumber(HostFontGetName(3).View()), 3);
    EXPECT_EQ(HostFontGetNumber("no such font"), 0);
    Owner<StyledText, HostEditDispose> record;
    ASSERT_OK(HostEditNew(HostRect::OfSize(60, 100), HostRect::OfSize(60, 100), record.Out()));
    ASSERT_OK(HostEditSetText(record, BytesOf("one two three\rfour")));
    HostStyleRun small, large;
    small.font = large.font = kApplicationFont;
    small.size = 10;
    large.size = 20;
    // "one two three" and its CR take up 14 characters, so the large run starts at the f of
    // "four".
    large.start = 14;
    ASSERT_OK(HostEditSetStyleRuns(record, std::array{small, large}));
    HostEditRecalc(record);
    const auto runs = HostEditGetStyleRuns(record);
    // 10-point text is 6 pixels a character: "one two " and "three" share no line.
    EXPECT_EQ(HostEditTextHeight(record), 2 * runs[0].lineHeight + runs[1].lineHeight);
    EXPECT_GT(runs[1].lineHeight, runs[0].lineHeight);
    // A first run that starts at 14 would leave the characters before it without a style.
    EXPECT_EQ(HostEditSetStyleRuns(record, std::array{large}), kBadParameter);
}

}  // namespace
}  // namespace zv::test
