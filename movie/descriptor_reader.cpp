// The tokenizer of the descriptor format: characters, command tokens, values and time stamps, read at the
// importer's read position.
#include "movie/eat_text.h"

namespace zv::movie {
namespace {

constexpr size_t kTokenSearchLimit = 50;
constexpr size_t kValueLimit = 255;
constexpr uint8_t kLineBreak = '\r';
constexpr uint8_t kLineFeed = '\n';

Bytes Text(const EatText& self) {
    return ContentsOf(self.textData).first(std::min(self.readEnd, HostMemBlockSize(self.textData)));
}

void Append(HostString& text, uint8_t c) {
    if (text.length < text.characters.size()) text.characters[text.length++] = static_cast<char>(c);
}

int Digit(uint8_t c) {
    return c - '0';  // not checked: a letter counts by its code
}

}  // namespace

bool ReadCharacter(EatText& self, uint8_t* out) {
    const Bytes text = Text(self);
    if (self.readPosition >= text.size()) return false;
    *out = text[self.readPosition++];
    return true;
}

void PutBack(EatText& self) {
    if (self.readPosition > 0) --self.readPosition;
}

bool ReadCommandToken(EatText& self, HostString* out) {
    const size_t start = self.readPosition;
    const auto fail = [&] {
        self.readPosition = start;
        return false;
    };
    *out = {};
    uint8_t c = 0;
    size_t looked = 0;
    do {
        if (!ReadCharacter(self, &c) || ++looked > kTokenSearchLimit || c == '[') return fail();
    } while (c != '{');
    Append(*out, c);
    while (true) {
        if (!ReadCharacter(self, &c) || ++looked > kTokenSearchLimit) return fail();
        if (c == ':' || c == '}') return true;
        Append(*out, c);
    }
}

HostString ReadValue(EatText& self, std::string_view delimiters) {
    HostString value;
    uint8_t c = 0;
    bool leading = true;
    while (value.length < kValueLimit && ReadCharacter(self, &c)) {
        if (delimiters.find(static_cast<char>(c)) != std::string_view::npos) break;
        if (leading && c <= '!') continue;
        leading = false;
        Append(value, c);
    }
    return value;
}

int32_t ReadNumber(EatText& self, std::string_view delimiters) {
    return HostStrToNumber(ReadValue(self, delimiters).View());
}

bool ReadStamp(EatText& self, TimeScale scale, TimeValue* value, bool* lineBreakAfter) {
    // No stamp overflows a time: a character counts 207 at most, so that even the largest scale gives less
    // than 2^55 units.
    const TimeValue s = scale;
    const TimeValue w = self.fractionWeight;
    // The weight of each field's digit, and the separators that must stand between them.
    constexpr int kClosing = 15;
    const std::array<TimeValue, 16> weights{0,      0, s * 36000, s * 3600, 0,      s * 600, s * 60,   0,
                                            s * 10, s, 0,         w,        w / 10, w / 100, w / 1000, 0};
    TimeValue total = 0;
    *lineBreakAfter = false;
    uint8_t c = 0;
    for (int state = 2; state <= kClosing; ++state) {
        if (!ReadCharacter(self, &c)) return false;
        if (c == ']') break;
        if (state == 4 || state == 7) {
            if (c != ':') return false;
        } else if (state == 10) {
            if (c != '.') return false;
        } else if (state == kClosing) {
            return false;
        } else {
            total += Digit(c) * weights[state];
        }
    }
    if (!ReadCharacter(self, &c)) {
        *lineBreakAfter = true;
    } else if (c == kLineBreak) {
        *lineBreakAfter = true;
        if (ReadCharacter(self, &c) && c != kLineFeed) PutBack(self);
    } else {
        PutBack(self);
    }
    *value = total;
    return true;
}

}  // namespace zv::movie
