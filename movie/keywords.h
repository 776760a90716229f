// The keyword list of the text descriptor format, which the importer and the exporter load from the
// library's resource file and refer to by number only.
#pragma once

#include <optional>

#include "frame/host/resources.h"

namespace zv::movie {

inline constexpr ResourceId kKeywordList = -19178;

// The entries of the list, counted from 1.
enum Keyword : int {
    kHeaderWord = 1,
    kFontWord = 2,
    kPlainWord = 3,
    kFirstFaceWord = 4,  // to 10: the face bits 1 to 64
    kLastFaceWord = 10,
    kJustifyLeftWord = 11,  // 11 to 14: the values of kJustifyWord
    kJustifyRightWord = 12,
    kJustifyCenterWord = 13,
    kJustifyDefaultWord = 14,
    kSizeWord = 15,
    kTextColorWord = 16,
    kBackColorWord = 17,
    kHeightWord = 18,
    kWidthWord = 19,
    kTimeScaleWord = 20,
    kStampsWord = 21,
    kFirstFlagWord = 22,  // to 36, then 52 and 53: the display flags 0 to 16
    kLastLowFlagWord = 36,
    kOnWord = 37,
    kOffWord = 38,
    kJustifyWord = 39,
    kRelativeWord = 40,
    kAbsoluteWord = 41,
    kLanguageWord = 42,
    kBackColorPrompt = 43,
    kTextColorPrompt = 44,
    kTextBoxWord = 45,
    kHighlightWord = 46,
    kHighlightColorWord = 47,
    kScrollDelayWord = 48,
    kShadowOffsetWord = 49,
    kShadowTransparencyWord = 50,
    kKaraokeWord = 51,
    kFlag15Word = 52,
    kFlag16Word = 53,
    kEncodingWord = 54,
    kLinkWord = 55,
    kLinkEndWord = 56,
    kHighlightOnlyWord = 57,
};

inline constexpr int kDisplayFlagCount = 17;

// The entry that stands for display flag `bit` (0 to 16).
constexpr int FlagWord(int bit) {
    return bit < 15 ? kFirstFlagWord + bit : kFlag15Word + (bit - 15);
}

// Loads the list from the instance's resource file; the caller owns it.
Result TextDescriptorLoadKeywords(ComponentInstance self, Handle* out);

// Entry `index`, behind "{" when `withBrace`; empty when the list has no such entry.
HostString TextDescriptorKeyword(Handle list, int index, bool withBrace);

// Whether a token (or a value word) is that entry, in any letter case. An entry the list lacks matches
// nothing.
bool MatchesKeyword(Handle list, std::string_view token, int index, bool withBrace);

// The justification that a value word stands for, and the word of a justification (0 for none).
std::optional<int32_t> JustificationOfWord(Handle list, std::string_view word);
int WordOfJustification(int32_t justification);

}  // namespace zv::movie
