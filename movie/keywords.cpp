/*
 * Finds words in a counted string list by number, compares tokens with them, and converts between
 * justification values and their words. Comparisons go through the lookup, which walks the list
 * from its start on each call and keeps nothing between calls.
 */
#include "movie/keywords.h"

#include "frame/bytes/reader.h"
#include "frame/host/text.h"

namespace zv::movie {

Result TextDescriptorLoadKeywords(ComponentInstance self, Handle* out) {
    return HostCompGetResource(self, "STR#"_cc, kKeywordList, out);
}

HostString TextDescriptorKeyword(Handle list, int index, bool withBrace) {
    ByteReader reader(ContentsOf(list));
    const uint16_t count = reader.U16();
    if (index < 1 || index > count) return {};
    // Entries have varying lengths, so each earlier one is passed by its length byte: index 3
    // skips two.
    for (int i = 1; i < index; ++i) reader.Skip(reader.U8());
    const std::string_view entry = reader.CountedText();
    // A list cut short gives an empty entry instead of partial text.
    if (reader.Overran()) return {};
    if (!withBrace) return entry;
    HostString braced("{");
    // One place is kept for the brace, so a very long entry loses its last character.
    const size_t length = std::min<size_t>(entry.size(), braced.characters.size() - 1);
    std::copy_n(entry.begin(), length, braced.characters.begin() + 1);
    braced.length = static_cast<uint8_t>(length + 1);
    return braced;
}

bool MatchesKeyword(Handle list, std::string_view token, int index, bool withBrace) {
    const HostString entry = TextDescriptorKeyword(list, index, withBrace);
    // Without the length check, an empty token would equal an entry that is not there.
    return entry.length != 0 && HostStrEqual(token, entry.View(), false, true);
}

std::optional<int32_t> JustificationOfWord(Handle list, std::string_view word) {
    // These pairs have to agree with WordOfJustification, which maps them back.
    constexpr std::pair<int, int32_t> kValues[] = {
        {kJustifyLeftWord, -2}, {kJustifyRightWord, -1}, {kJustifyCenterWord, 1}, {kJustifyDefaultWord, 0}};
    for (const auto& [entry, value] : kValues) {
        if (MatchesKeyword(list, word, entry, false)) return value;
    }
    return std::nullopt;
}

int WordOfJustification(int32_t justification) {
    switch (justification) {
        case 0: return kJustifyDefaultWord;
        case 1: return kJustifyCenterWord;
        case -2: return kJustifyLeftWord;
        case -1: return kJustifyRightWord;
        default: return 0;
    }
}

}  // namespace zv::movie
