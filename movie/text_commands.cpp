// The command interpreter: what each entry of the keyword list does to the instance, the sample being read
// and its description.
#include <cstring>
#include <optional>

#include "frame/bytes/writer.h"
#include "movie/eat_text.h"
#include "movie/keywords.h"

namespace zv::movie {
namespace {

// A link is one child of this type under a single parent atom of type kLinksAtom and id 1, so
// StartLink and EndLink must look the parent up with the same pair.
constexpr FourCC kLinksAtom = "wtxt"_cc;
constexpr FourCC kLinkAtom = "htxt"_cc;
constexpr uint32_t kJumpAction = 6146;

// Command words are compared with the last argument true. Words read as values, such as kOnWord
// and kRelativeWord, are compared with false.
bool Is(EatText& self, std::string_view token, int entry) {
    return MatchesKeyword(self.keywordList, token, entry, true);
}

// The reads move self.readPosition, so they must stay separate statements in the order of the
// text. The last one reads to the brace that closes the command. The numbers are narrowed to 16
// bits, so 65537 becomes 1.
HostRGB ReadColor(EatText& self) {
    HostRGB color;
    color.red = static_cast<uint16_t>(ReadNumber(self, ","));
    color.green = static_cast<uint16_t>(ReadNumber(self, ","));
    color.blue = static_cast<uint16_t>(ReadNumber(self, "}"));
    return color;
}

// Opens a style run at `position` with the default style as `change` leaves it.
template <class Change>
Result OpenStyleRun(EatText& self, uint32_t position, Change change) {
    // HeldDescription is dereferenced below, so the description has to exist first.
    TRY(EnsureSampleDescription(self));
    // The first style command also writes a run at 0 with the style as it was before the change.
    // Without it, a command at position 5 would leave characters 0 to 4 with no run of their own.
    if (!self.styleRuns) {
        const HostStyleRun first = [&] {
            HostStyleRun run = HeldDescription(self).defaultStyle;
            run.start = 0;
            return run;
        }();
        TRY(HostMemBlockFromBytes({reinterpret_cast<const uint8_t*>(&first), sizeof first},
                                  self.styleRuns.Out()));
    }
    // The change is made in the held description itself, so styles add up: a face command followed
    // by a size command opens a second run that has both.
    HostStyleRun& style = HeldDescription(self).defaultStyle;
    const HostStyleRun before = style;
    change(style);
    // The run is measured again just when font or size changes, as face and colour leave the old
    // measurements in place. The default style goes back to start 0, since the position belongs to
    // the appended copy alone.
    if (style.font != before.font || style.size != before.size) {
        HostTextMeasureRun(&style);
        style.start = 0;
    }
    HostStyleRun run = style;
    run.start = position;
    return HostMemAppendBytes(self.styleRuns, {reinterpret_cast<const uint8_t*>(&run), sizeof run});
}

// Builds the atoms of one link: its start position, and a click event that holds an action with
// its number and its target. The end position is missing until EndLink adds it.
Result StartLink(EatText& self, std::string_view target, uint32_t position) {
    // The container is made on the first link, and later links join the same parent.
    if (!self.hypertextContainer) {
        TRY(HostAtomNewContainer(self.hypertextContainer.Out()));
        TRY(HostAtomInsertChild(self.hypertextContainer, kRootAtom, kLinksAtom, 1, {}, nullptr));
    }
    const AtomContainer links = self.hypertextContainer;
    const Atom root = HostAtomFindChildById(links, kRootAtom, kLinksAtom, 1);
    // Child indexes start at 1, so the loop stops with the number of links already there. The new
    // link takes the next number as its id: after two links it gets id 3. EndLink relies on this
    // numbering.
    uint32_t count = 0;
    while (HostAtomFindChildByIndex(links, root, kLinkAtom, count + 1) != kNoAtom) ++count;
    Atom link{}, event{}, action{};
    TRY(HostAtomInsertChild(links, root, kLinkAtom, count + 1, {}, &link));
    TRY(HostAtomInsertChild(links, link, "strt"_cc, 1, FieldWriter<4>().U32(position), nullptr));
    // The event is told apart by its id, which is a four-character code here instead of a running
    // number.
    TRY(HostAtomInsertChild(links, link, "evnt"_cc, "clik"_cc, {}, &event));
    TRY(HostAtomInsertChild(links, event, "actn"_cc, 1, {}, &action));
    TRY(HostAtomInsertChild(links, action, "whic"_cc, 1, FieldWriter<4>().U32(kJumpAction), nullptr));
    // The target and a zero byte, within 255 bytes.
    std::array<uint8_t, 255> parameter{};
    // One byte stays free for the zero, which is already there because the array starts out
    // cleared. A target of 300 bytes is cut to 254 and stored as 255; a target of 3 bytes is
    // stored as 4.
    const size_t length = std::min(target.size(), parameter.size() - 1);
    std::memcpy(parameter.data(), target.data(), length);
    return HostAtomInsertChild(links, action, "parm"_cc, 1, Bytes(parameter).first(length + 1), nullptr);
}

// Closes the link opened last. An end command with no link before it is accepted and does nothing.
Result EndLink(EatText& self, uint32_t position) {
    if (!self.hypertextContainer) return kOk;
    const AtomContainer links = self.hypertextContainer;
    const Atom root = HostAtomFindChildById(links, kRootAtom, kLinksAtom, 1);
    uint32_t count = 0;
    while (HostAtomFindChildByIndex(links, root, kLinkAtom, count + 1) != kNoAtom) ++count;
    // StartLink numbers links from 1 upwards, so the count is also the id of the newest link.
    const Atom newest = HostAtomFindChildById(links, root, kLinkAtom, count);
    if (newest == kNoAtom) return kOk;
    return HostAtomInsertChild(links, newest, "end "_cc, 1, FieldWriter<4>().U32(position), nullptr);
}

// Entry 51: "count; time, first, last; ...}".
Result ReadKaraoke(EatText& self) {
    // Earlier karaoke is dropped before anything is read, so a command that fails halfway cannot
    // leave the old data marked as given.
    self.karaokeData.Reset();
    self.karaokeGiven = false;
    // The count goes in front of the entries as 4 bytes, and an entry adds 8: a count of 3 makes a
    // block of 28 bytes.
    const uint32_t count = static_cast<uint32_t>(ReadNumber(self, ";"));
    // Memory that runs out fails the import: the rest of the command would otherwise be read as text, or the
    // sample would lose its karaoke without a word.
    TRY(HostMemBlockFromBytes({reinterpret_cast<const uint8_t*>(&count), 4}, self.karaokeData.Out()));
    uint32_t read = 0;
    // The second condition ends the loop when the count promises more entries than the text holds.
    for (; read < count && self.readPosition < self.readEnd; ++read) {
        // The braces matter: a braced list is evaluated from left to right, so time, first and
        // last are read in text order. Arguments in parentheses would have no such guarantee.
        struct {
            uint32_t time;
            uint16_t first;
            uint16_t last;
        } entry{static_cast<uint32_t>(ReadNumber(self, ",")), static_cast<uint16_t>(ReadNumber(self, ",")),
                static_cast<uint16_t>(ReadNumber(self, ";"))};
        // The struct is appended as raw bytes, so padding would end up in the karaoke data.
        static_assert(sizeof entry == 8);
        TRY(HostMemAppendBytes(self.karaokeData, {reinterpret_cast<const uint8_t*>(&entry), sizeof entry}));
    }
    // The data counts as given when the promised number of entries was read. After a short list
    // the block remains but the flag stays false.
    self.karaokeGiven = read == count;
    // Whatever is left before the closing brace is read and dropped, so that it does not turn into
    // sample text.
    static_cast<void>(ReadValue(self, "}"));
    return kOk;
}

// Picks a power of ten by range: up to 10 gives 1, 11 to 100 gives 10, 101 to 1000 gives 100, and
// above that 1000. A scale of 600 gives 100, and so does 1000.
int32_t FractionWeight(int32_t scale) {
    return scale > 1000 ? 1000 : scale > 100 ? 100 : scale >= 11 ? 10 : 1;
}

// Settings that the dialog fixed are read from the text all the same, and left as they are.
template <class Effect>
Result UnlessFixed(const EatText& self, Effect effect) {
    // The caller must read the value before calling this, since a skipped effect must still leave
    // the read position behind the command.
    if (!self.dialogSettingsFixed) effect();
    return kOk;
}

// Font, face, size and text colour: each opens a style run at `position`.
std::optional<Result> StyleCommand(EatText& self, std::string_view token, uint32_t position) {
    const bool fixed = self.dialogSettingsFixed;
    if (Is(self, token, kFontWord)) {
        // The name is read even when the settings are fixed, for the same reason as in
        // UnlessFixed.
        const int16_t font = HostFontGetNumber(ReadValue(self, "}").View());
        return fixed ? kOk : OpenStyleRun(self, position, [&](HostStyleRun& style) { style.font = font; });
    }
    for (int entry = kPlainWord; entry <= kLastFaceWord; ++entry) {
        if (!Is(self, token, entry)) continue;
        if (fixed) return kOk;
        // Faces are bits counted from kFirstFaceWord: the first word gives 1, the third gives 4.
        // The plain word has no bit and clears the whole face, while the others are added to what
        // is set.
        const uint8_t bit = entry == kPlainWord ? 0 : static_cast<uint8_t>(1 << (entry - kFirstFaceWord));
        return OpenStyleRun(self, position, [&](HostStyleRun& style) {
            style.face = bit == 0 ? 0 : static_cast<uint8_t>(style.face | bit);
        });
    }
    if (Is(self, token, kSizeWord)) {
        int32_t size = ReadNumber(self, "}");
        // A size of zero or less falls back to 12. Sizes above 32767 are capped below, because the
        // field has 16 bits.
        if (size < 1) size = 12;
        return fixed ? kOk : OpenStyleRun(self, position, [&](HostStyleRun& style) {
            style.size = static_cast<int16_t>(std::min(size, 32767));
        });
    }
    if (Is(self, token, kTextColorWord)) {
        const HostRGB color = ReadColor(self);
        return fixed ? kOk : OpenStyleRun(self, position, [&](HostStyleRun& style) { style.color = color; });
    }
    return std::nullopt;
}

// Justification, background colour and display flags: fields of the sample description.
std::optional<Result> DescriptionCommand(EatText& self, std::string_view token) {
    if (Is(self, token, kJustifyWord)) {
        const auto justification = JustificationOfWord(self.keywordList, ReadValue(self, "}").View());
        return UnlessFixed(self, [&] {
            // An unknown word leaves the justification as it was, but the command still counts as
            // matched.
            if (justification) HeldDescription(self).justification = *justification;
        });
    }
    if (Is(self, token, kBackColorWord)) {
        const HostRGB color = ReadColor(self);
        return UnlessFixed(self, [&] { HeldDescription(self).background = color; });
    }
    for (int bit = 0; bit < kDisplayFlagCount; ++bit) {
        if (!Is(self, token, FlagWord(bit))) continue;
        // Any value other than the "on" word switches the flag off. For bit 3, "on" sets 8 in the
        // flags and anything else clears it.
        const bool on = MatchesKeyword(self.keywordList, ReadValue(self, "}").View(), kOnWord, false);
        return UnlessFixed(self, [&] {
            uint32_t& flags = HeldDescription(self).displayFlags;
            flags = on ? flags | 1u << bit : flags & ~(1u << bit);
        });
    }
    return std::nullopt;
}

// The track's size, the time scale and stamps, the text's encoding and language, and what the samples
// carry besides their text: text box, highlight, scroll delay and drop shadow.
std::optional<Result> ImportCommand(EatText& self, std::string_view token) {
    if (Is(self, token, kHeightWord) || Is(self, token, kWidthWord)) {
        const bool height = Is(self, token, kHeightWord);
        const int32_t value = ReadNumber(self, "}");
        // The whole number moves into the upper 16 bits, so 100 is stored as 6553600. Shifting it
        // unsigned avoids a signed overflow for large or negative values.
        return UnlessFixed(self, [&] {
            (height ? self.trackHeight : self.trackWidth) =
                static_cast<Fixed>(static_cast<uint32_t>(value) << 16);
        });
    }
    if (Is(self, token, kTimeScaleWord)) {
        // This applies even when the dialog fixed the settings. A scale of zero or less is ignored
        // and a larger one than 10000 is capped. The fraction weight is derived from the capped
        // scale, so the two must change together.
        if (const int32_t scale = ReadNumber(self, "}"); scale > 0) {
            self.timeScale = std::min(scale, 10000);
            self.fractionWeight = FractionWeight(self.timeScale);
        }
        return kOk;
    }
    if (Is(self, token, kStampsWord)) {
        const bool relative =
            MatchesKeyword(self.keywordList, ReadValue(self, "}").View(), kRelativeWord, false);
        return UnlessFixed(self, [&] { self.relativeStamps = relative; });
    }
    if (Is(self, token, kEncodingWord)) {
        const int32_t encoding = ReadNumber(self, "}");
        return UnlessFixed(self, [&] {
            // Naming the encoding already in use does not set encodingPending, and encodingFixed
            // blocks the change altogether.
            if (!self.encodingFixed && encoding != self.encoding) {
                self.encoding = encoding;
                self.encodingPending = true;
            }
        });
    }
    if (Is(self, token, kLanguageWord)) {
        const int32_t language = ReadNumber(self, "}");
        return UnlessFixed(self, [&] { self.language = language; });
    }
    if (Is(self, token, kTextBoxWord)) {
        // Declarators are evaluated one after the other, and the fourth number is the one read
        // inside the call below, so the numbers are taken in text order.
        const int top = ReadNumber(self, ","), left = ReadNumber(self, ","), bottom = ReadNumber(self, ",");
        const HostRect box = HostRect::Of(top, left, bottom, ReadNumber(self, "}"));
        return UnlessFixed(self, [&] {
            self.textBox = box;
            self.textBoxGiven = true;
        });
    }
    if (Is(self, token, kHighlightColorWord)) {
        const HostRGB color = ReadColor(self);
        return UnlessFixed(self, [&] {
            self.highlightColor = color;
            self.highlightColorGiven = true;
        });
    }
    if (Is(self, token, kHighlightWord)) {
        const int32_t start = ReadNumber(self, ",");
        const int32_t length = ReadNumber(self, "}");
        return UnlessFixed(self, [&] {
            self.highlightStart = start;
            // The text gives a start and a length, but the end is stored: 10 and 5 give 10 and 15.
            // The unsigned sum wraps where a signed one would be undefined.
            self.highlightEnd =
                static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(length));
            self.highlightGiven = true;
        });
    }
    if (Is(self, token, kScrollDelayWord)) {
        const int32_t delay = ReadNumber(self, "}");
        return UnlessFixed(self, [&] { self.scrollDelay = delay; });
    }
    if (Is(self, token, kShadowOffsetWord)) {
        const auto across = static_cast<int16_t>(ReadNumber(self, ","));
        const auto down = static_cast<int16_t>(ReadNumber(self, "}"));
        return UnlessFixed(self, [&] {
            // The text gives the horizontal offset first, while the stored pair has the vertical
            // one first.
            self.dropShadowOffset = {down, across};
            self.dropOffsetGiven = true;
        });
    }
    if (Is(self, token, kShadowTransparencyWord)) {
        const auto transparency = static_cast<int16_t>(ReadNumber(self, "}"));
        return UnlessFixed(self, [&] {
            self.dropShadowTransparency = transparency;
            self.dropTransparencyGiven = true;
        });
    }
    return std::nullopt;
}

}  // namespace

// Tries single commands first, then the three groups in turn. `position` is the offset in the
// sample's text where a style run or link starts or ends; callers reading a header pass 0. An
// unknown word is no error: it returns kOk with `matched` false, and the caller decides whether
// the brace is text.
Result EatTextInterpretCommand(EatText& self, std::string_view token, uint32_t position, bool* matched) {
    *matched = true;
    // DescriptionCommand writes through HeldDescription without a check of its own, so it depends
    // on this call.
    TRY(EnsureSampleDescription(self));
    if (Is(self, token, kHeaderWord)) return kOk;
    if (Is(self, token, kHighlightOnlyWord)) {
        // FirstPass clears this flag before it reads the first command.
        self.highlightOnlySample = true;
        return kOk;
    }
    if (Is(self, token, kLinkWord)) return StartLink(self, ReadValue(self, "}").View(), position);
    if (Is(self, token, kLinkEndWord)) return EndLink(self, position);
    if (Is(self, token, kKaraokeWord)) return ReadKaraoke(self);
    // An empty optional means that the word belongs to another group. A failed command is a filled
    // optional, so its error is returned and the search ends there.
    if (const std::optional<Result> done = StyleCommand(self, token, position)) return *done;
    if (const std::optional<Result> done = DescriptionCommand(self, token)) return *done;
    if (const std::optional<Result> done = ImportCommand(self, token)) return *done;
    *matched = false;
    return kOk;
}

}  // namespace zv::movie
