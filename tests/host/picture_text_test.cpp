// Pictures that draw text, against what the fonts' metrics give. The stand-ins share the widths of the fonts
// they stand in for, in units of 2048 to the size: H 1479 (its left side at 164, its right at 1315, its top
// at 1409), i 455, l 455 and in bold 569; Times's i 569; each letter of Courier 1229.
#include <functional>

#include "frame/host/text.h"
#include "tests/support/images.h"
#include "tests/support/picture_builder.h"

namespace zv::test {
namespace {

using PictureText = HostTest;

constexpr uint32_t kWhite = Pixel(255, 255, 255);

constexpr uint16_t kHelvetica = 21;

Result Played(const Data& picture, const HostRect& destination, Image* out) {
    const OwnedOffscreen target = NewOffscreen(32, destination.Width(), destination.Height());
    const PortScope scope(target);
    TRY(HostDrawEraseRect(target->portRect));
    TRY(HostDrawPlayPicture(HandleOf(picture), destination));
    *out = ImageOf(target->pixMap);
    return kOk;
}

Image Played(const PictureBuilder& picture, int width = 200, int height = 100) {
    Image image;
    Must(Played(picture.Build(), HostRect::OfSize(width, height), &image));
    return image;
}

PictureBuilder& Text(PictureBuilder& picture, int x, int y, std::string_view text) {
    return picture.Op(0x28).Point(x, y).U8(uint8_t(text.size())).Append(BytesOf(text));
}

PictureBuilder Picture(uint16_t font, int size, uint8_t face = 0, int width = 200, int height = 100) {
    PictureBuilder picture(HostRect::OfSize(width, height));
    picture.Op(0x03).U16(font).Op(0x0D).U16(uint16_t(size)).Op(0x04).U8(face);
    return picture;
}

bool IsInked(const Image& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && image.At(x, y) != kWhite;
}

// The pixels that are not white.
HostRect InkedBox(const Image& image) {
    int top = image.height, left = image.width, bottom = 0, right = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!IsInked(image, x, y)) continue;
            top = std::min(top, y), left = std::min(left, x);
            bottom = std::max(bottom, y + 1), right = std::max(right, x + 1);
        }
    }
    return HostRect::Of(top, left, bottom, right);
}

// Where the pen is after the text: a short line drawn from it downwards.
int PenAfter(PictureBuilder picture) {
    const Image image = Played(picture.Op(0x23).U8(0).U8(30));
    for (int x = 0; x < image.width; ++x) {
        if (IsInked(image, x, 88)) return x;
    }
    return -1;
}

TEST_F(PictureText, ALetterStandsOnItsBaselineWithinTheBoxOfItsFont) {
    PictureBuilder picture = Picture(kHelvetica, 40);
    EXPECT_EQ(InkedBox(Played(Text(picture, 10, 60, "H"))), HostRect::Of(32, 13, 60, 36));

    // Placed at twice its size, as a picture of half the size.
    PictureBuilder half = Picture(kHelvetica, 20, 0, 100, 50);
    Image image;
    ASSERT_OK(Played(Text(half, 5, 30, "H").Build(), HostRect::OfSize(200, 100), &image));
    EXPECT_EQ(InkedBox(image), HostRect::Of(32, 13, 60, 36));

    // Twice as wide by its ratio.
    PictureBuilder wide = Picture(kHelvetica, 20);
    wide.Op(0x10).Point(2, 1).Point(1, 1);
    EXPECT_EQ(InkedBox(Played(Text(wide, 10, 60, "H"))), HostRect::Of(46, 13, 60, 36));

    // In a picture of version 1 too.
    PictureBuilder old(HostRect::OfSize(200, 100), 1);
    old.Op(0x03).U16(kHelvetica).Op(0x0D).U16(40);
    EXPECT_EQ(InkedBox(Played(Text(old, 10, 60, "H"))), HostRect::Of(32, 13, 60, 36));
}

// Four letters from x = 10 at size 30 (20 for the second table); widths are whole pixels unless the glyph
// state asks for fractions.
TEST_F(PictureText, ThePenMovesOnByTheWidthsOfTheFontAndTheFace) {
    struct Advance {
        std::string_view text;
        uint8_t face;
        int pen;
    };
    for (const auto& [text, face, pen] : std::initializer_list<Advance>{
             {"HHHH", 0, 10 + 4 * 22},
             {"HHHH", kCondense, 10 + 4 * 21},
             {"HHHH", kExtend, 10 + 4 * 23},
             {"HHHH", kOutline, 10 + 4 * 23},
             {"HHHH", kShadow, 10 + 4 * 24},
             {"llll", 0, 10 + 4 * 7},
             {"llll", kBold, 10 + 4 * 8},
         }) {
        PictureBuilder picture = Picture(kHelvetica, 30, face);
        EXPECT_EQ(PenAfter(Text(picture, 10, 60, text)), pen) << text << " " << int(face);
    }
    PictureBuilder fractional = Picture(kHelvetica, 30);
    fractional.Op(0x2E).U16(4).U32(0x00000100);
    EXPECT_EQ(PenAfter(Text(fractional, 10, 60, "HHHH")), 97);  // 10 + 86.67

    PictureBuilder spaced = Picture(kHelvetica, 30);
    spaced.Op(0x06).U32(5 << 16).Op(0x16).U16(2 << 12);
    EXPECT_EQ(PenAfter(Text(spaced, 10, 60, "H H")), 10 + 22 + 8 + 5 + 22 + 2 * 2);  // a space is 569

    struct Font {
        uint16_t number;
        std::string_view name;
        int iiii;
    };
    for (const auto& [number, name, iiii] : std::initializer_list<Font>{
             {kHelvetica, "", 10 + 4 * 4},
             {20, "", 10 + 4 * 6},
             {22, "", 10 + 4 * 12},
             {4, "", 10 + 4 * 12},
             {999, "", 10 + 4 * 4},  // the application font, Geneva
             {300, "Courier New", 10 + 4 * 12},
             {300, "Times", 10 + 4 * 6},
             {300, "Some Typewriter", 10 + 4 * 12},
         }) {
        PictureBuilder picture(HostRect::OfSize(200, 100));
        if (!name.empty())
            picture.Op(0x2C).U16(uint16_t(3 + name.size())).U16(number).U8(uint8_t(name.size()));
        picture.Append(BytesOf(name)).Op(0x03).U16(number).Op(0x0D).U16(20);
        EXPECT_EQ(PenAfter(Text(picture, 10, 60, "iiii")), iiii) << number << " " << name;
    }
}

TEST_F(PictureText, TheFaceShapesTheLetters) {
    const auto drawn = [](uint8_t face, std::string_view text = "H") {
        PictureBuilder picture = Picture(kHelvetica, 30, face);
        return Played(Text(picture, 10, 60, text));
    };
    const Image plain = drawn(0);

    // An outline is what lies next to the letter and not on it; a shadow adds the outline moved down and
    // to the right.
    const Image outlined = drawn(kOutline), shadowed = drawn(kShadow);
    const auto isNextTo = [&](int x, int y, int dx, int dy) {
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                if (IsInked(plain, x + i - dx, y + j - dy)) return true;
            }
        }
        return false;
    };
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const bool isOn = IsInked(plain, x, y);
            ASSERT_EQ(IsInked(outlined, x, y), !isOn && isNextTo(x, y, 0, 0)) << x << ", " << y;
            ASSERT_EQ(IsInked(shadowed, x, y), !isOn && (isNextTo(x, y, 0, 0) || isNextTo(x, y, 1, 1)))
                << x << ", " << y;
        }
    }

    // The underline runs below the baseline along the whole way of the pen.
    const Image underlined = drawn(kUnderline, "H H");
    const int row = InkedBox(underlined).bottom - 1;
    EXPECT_GT(row, 60);
    for (int x = 10; x < 10 + 22 + 8 + 22; ++x) EXPECT_TRUE(IsInked(underlined, x, row)) << x;
    EXPECT_FALSE(IsInked(underlined, 9, row));
    // It breaks where a descender crosses it: g is 1139 wide.
    const Image descending = drawn(kUnderline, "gH");
    int breaks = 0;
    for (int x = 10; x < 10 + 17; ++x) breaks += !IsInked(descending, x, row);
    EXPECT_GT(breaks, 1);
    for (int x = 10 + 17; x < 10 + 17 + 22; ++x) EXPECT_TRUE(IsInked(descending, x, row)) << x;

    // Bold letters are heavier; italic ones lean to the right.
    const auto inked = [](const Image& image) {
        return std::ranges::count_if(image.pixels, [](uint32_t p) { return p != kWhite; });
    };
    EXPECT_GT(inked(drawn(kBold)), inked(plain) * 5 / 4);
    const Image italic = drawn(kItalic, "l");
    const HostRect box = InkedBox(italic);
    const auto leftmost = [&](int y) {
        int x = 0;
        while (!IsInked(italic, x, y)) ++x;
        return x;
    };
    EXPECT_GT(leftmost(box.top), leftmost(box.bottom - 1) + 3);

    // The system font is a bold sans serif.
    PictureBuilder system = Picture(0, 30);
    EXPECT_EQ(Played(Text(system, 10, 60, "H")), drawn(kBold));
}

// The byte 0x8A of the Roman encoding is a with a diaeresis.
TEST_F(PictureText, TheBytesAreOfTheRomanEncoding) {
    PictureBuilder plain = Picture(kHelvetica, 30), marked = Picture(kHelvetica, 30);
    const Image a = Played(Text(plain, 10, 60, "a")), umlaut = Played(Text(marked, 10, 60, "\x8A"));
    EXPECT_LT(InkedBox(umlaut).top, InkedBox(a).top - 3);
    for (int y = InkedBox(a).top; y < 60; ++y) {
        for (int x = 0; x < a.width; ++x)
            ASSERT_EQ(IsInked(umlaut, x, y), IsInked(a, x, y)) << x << ", " << y;
    }
}

TEST_F(PictureText, TextStepsOnFromWhereTheLastTextBegan) {
    struct Step {
        uint16_t opcode;
        std::vector<uint8_t> steps;
        int x, y;
    };
    for (const auto& [opcode, steps, x, y] : std::initializer_list<Step>{
             {0x29, {30}, 40, 40}, {0x2A, {45}, 10, 85}, {0x2B, {200, 45}, 210, 85}}) {
        PictureBuilder stepped = Picture(kHelvetica, 20, 0, 300, 100), placed = stepped;
        Text(stepped, 10, 40, "H").Op(opcode).Append(steps).U8(1).U8('H');
        Text(Text(placed, 10, 40, "H"), x, y, "H");
        EXPECT_EQ(Played(stepped, 300, 100), Played(placed, 300, 100)) << opcode;
    }
}

TEST_F(PictureText, TheTextModeAndTheColoursPaintTheLetters) {
    PictureBuilder red = Picture(kHelvetica, 30);
    const Image reds = Played(Text(red.Op(0x1A).RGB(0xFFFF, 0, 0), 10, 60, "H"));
    EXPECT_TRUE(
        std::ranges::all_of(reds.pixels, [](uint32_t p) { return p == kWhite || p == Pixel(255, 0, 0); }));
    EXPECT_FALSE(InkedBox(reds).IsEmpty());

    // A copy fills the line of the text with the background, from the ascent to the descent.
    PictureBuilder copied = Picture(kHelvetica, 30);
    const Image copy = Played(Text(copied.Op(0x05).U16(0).Op(0x1B).RGB(0, 0xFFFF, 0), 10, 60, "H"));
    const HostRect line = InkedBox(copy);
    EXPECT_EQ(line.left, 10);
    EXPECT_EQ(line.right, 10 + 22);
    EXPECT_LT(line.top, 60 - 27);
    EXPECT_GT(line.bottom, 61);
    EXPECT_EQ(copy.At(11, 59), Pixel(0, 255, 0));

    // Over black, "bit clear" takes the letter away, "xor" shows it white and black outside.
    for (const uint16_t mode : {2, 3}) {
        PictureBuilder over = Picture(kHelvetica, 30);
        over.Op(0x31).Rect(HostRect::Of(20, 0, 70, 100)).Op(0x05).U16(mode);
        PictureBuilder alone = Picture(kHelvetica, 30);
        const Image image = Played(Text(over, 10, 60, "HH")), plain = Played(Text(alone, 10, 60, "HH"));
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(image.At(x, 50), IsInked(plain, x, 50) ? kWhite : Pixel(0, 0, 0)) << x;
    }
}

TEST_F(PictureText, TextWithoutAFaceToSetItInFails) {
    HostTestControls().hidesFonts = true;
    PictureBuilder picture = Picture(kHelvetica, 30);
    Image image;
    EXPECT_EQ(Played(Text(picture, 10, 60, "H").Build(), HostRect::OfSize(200, 100), &image),
              kResourceMissing);
    EXPECT_OK(Played(Picture(kHelvetica, 30).Build(), HostRect::OfSize(200, 100), &image));
}

TEST_F(PictureText, TextThatRunsPastItsDataOrMakesNoSenseIsRefused) {
    const auto refused = [](const std::function<void(PictureBuilder&)>& write) {
        PictureBuilder picture(HostRect::OfSize(50, 50));
        write(picture);
        Data data = picture.Build();
        data.resize(data.size() - 2);  // no end
        Image image;
        return Played(data, HostRect::OfSize(50, 50), &image) == kBadImageData;
    };
    EXPECT_TRUE(refused([](auto& p) { p.Op(0x28).Point(1, 20).U8(5).U8('a').U8('b'); }));
    EXPECT_TRUE(refused([](auto& p) { p.Op(0x2B).U8(1).U8(1).U8(9).U8('a'); }));
    EXPECT_TRUE(refused([](auto& p) { p.Op(0x2C).U16(40).U16(3).U8(6).Append(BytesOf("Geneva")); }));
    EXPECT_TRUE(refused([](auto& p) { p.Op(0x2C).U16(5).U16(3).U8(6).Append(BytesOf("Geneva")); }));
    const auto drawn = [](const std::function<void(PictureBuilder&)>& write) {
        PictureBuilder picture(HostRect::OfSize(50, 50));
        write(picture);
        Image image;
        return Played(Text(picture, 1, 20, "a").Build(), HostRect::OfSize(50, 50), &image);
    };
    EXPECT_EQ(drawn([](auto& p) { p.Op(0x0D).U16(uint16_t(-4)); }), kBadImageData);
    EXPECT_EQ(drawn([](auto& p) { p.Op(0x10).Point(1, 1).Point(0, 1); }), kBadImageData);
    EXPECT_EQ(drawn([](auto& p) { p.Op(0x0D).U16(30000); }), kOk);
    EXPECT_EQ(drawn([](auto& p) { p.Op(0x28).Point(1, 20).U8(0); }), kOk);

    // The letters of a font of symbols are not those of their bytes.
    EXPECT_EQ(drawn([](auto& p) { p.Op(0x03).U16(23); }), kUnsupportedFeature);
    EXPECT_EQ(drawn([](auto& p) {
                  p.Op(0x2C).U16(16).U16(40).U8(13).Append(BytesOf("Zapf Dingbats")).Op(0x03).U16(40);
              }),
              kUnsupportedFeature);
}

}  // namespace
}  // namespace zv::test
