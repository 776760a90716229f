// The host's fonts: a small table of names and proportions, from which metrics follow for any size.
#include "host/text/fonts.h"

namespace zv {
namespace {

// Proportions in thousandths of the size.
struct FontFacts {
    int16_t number;
    std::string_view name;
    int ascent;
    int descent;
    int leading;
    int width;  // of an average character
};

constexpr FontFacts kFonts[] = {
    {1, "Sans", 770, 230, 50, 550},   {2, "Serif", 720, 240, 40, 500},   {3, "Monospace", 760, 240, 0, 600},
    {4, "Narrow", 780, 220, 30, 420}, {5, "Rounded", 800, 200, 60, 580}, {6, "Typewriter", 740, 260, 20, 600},
};

const FontFacts& FactsOf(int16_t font) {
    for (const FontFacts& facts : kFonts) {
        if (facts.number == font) return facts;
    }
    // An unknown number is measured as the first font, so metrics and widths exist for any number,
    // although HostFontGetName gives no name for it.
    return kFonts[0];
}

int16_t Scaled(int16_t size, int thousandths) {
    // Rounds to the nearest pixel, which works for sizes above zero only, hence SizeOrDefault: 12
    // at 770 gives 9740 / 1000, or 9.
    return static_cast<int16_t>((size * thousandths + 500) / 1000);
}

int16_t SizeOrDefault(int16_t size) {
    return size > 0 ? size : 12;
}

}  // namespace

int16_t HostFontGetNumber(std::string_view name) {
    for (const FontFacts& facts : kFonts) {
        if (HostStrEqual(facts.name, name, false, true)) return facts.number;
    }
    // No font in the table has the number 0.
    return 0;
}

HostString HostFontGetName(int16_t font) {
    for (const FontFacts& facts : kFonts) {
        if (facts.number == font) return facts.name;
    }
    return {};
}

uint32_t HostFontGetScript(int16_t) {
    return kRomanEncoding;
}

int HostFontCount() {
    return static_cast<int>(std::size(kFonts));
}

HostString HostFontIndName(int index) {
    // The index counts from 1 in the table's order; outside it the name is empty.
    return index >= 1 && index <= HostFontCount() ? HostString(kFonts[index - 1].name) : HostString();
}

FontMetrics HostTextStyleGetMetrics(int16_t font, int16_t size, uint8_t face) {
    const FontFacts& facts = FactsOf(font);
    size = SizeOrDefault(size);
    // Outline and shadow together still add just one pixel, and only to the descent.
    const int16_t shadow = (face & (kOutline | kShadow)) ? 1 : 0;
    return {.ascent = Scaled(size, facts.ascent),
            .descent = static_cast<int16_t>(Scaled(size, facts.descent) + shadow),
            .leading = Scaled(size, facts.leading),
            .widestCharacter = Scaled(size, facts.width * 2)};
}

// Every byte counts as one average character, and bold adds a whole pixel to each. The sum is
// rounded up: three bold bytes of font 1 at size 12 make 3 * 7600 = 22800 thousandths, so 23
// pixels. It is worked out in 64 bits and capped, so a long text cannot overflow.
int32_t host::TextWidth(int16_t font, int16_t size, uint8_t face, Bytes text) {
    int thousandths = FactsOf(font).width;
    if (face & kCondense) thousandths = thousandths * 85 / 100;
    if (face & kExtend) thousandths = thousandths * 120 / 100;
    const int64_t each = int64_t{SizeOrDefault(size)} * thousandths + ((face & kBold) ? 1000 : 0);
    return static_cast<int32_t>(
        std::min<int64_t>((each * static_cast<int64_t>(text.size()) + 999) / 1000, INT32_MAX));
}

void HostTextMeasureRun(HostStyleRun* run) {
    const FontMetrics metrics = HostTextStyleGetMetrics(run->font, run->size, run->face);
    run->ascent = metrics.ascent;
    // For font 1 at size 12 without a face this is 9 + 3 + 1 = 13.
    run->lineHeight = static_cast<int16_t>(metrics.ascent + metrics.descent + metrics.leading);
}

}  // namespace zv
