// Pictures that draw lines, shapes, regions and patterns, against pixels worked out by hand: a shape covers
// the pixels whose centres lie inside it, a pen hangs below and to the right of its point, and a frame lies
// inside its shape.
#include <functional>
#include <map>

#include "tests/support/images.h"
#include "tests/support/picture_builder.h"

namespace zv::test {
namespace {

using PictureDrawing = HostTest;

// A component at full strength in a picture's 16-bit colours; it arrives in the 8-bit Pixel as
// 255.
constexpr uint16_t kFull = 0xFFFF;

// '.' is white, '#' black, and r, g, b, c, m, y the other six colours of full components.
uint32_t ColorOf(char name, const std::map<char, uint32_t>& extra) {
    // The case's own names come first, so they may also override a built-in letter.
    if (const auto found = extra.find(name); found != extra.end()) return found->second;
    switch (name) {
        case '#': return Pixel(0, 0, 0);
        case 'r': return Pixel(255, 0, 0);
        case 'g': return Pixel(0, 255, 0);
        case 'b': return Pixel(0, 0, 255);
        case 'c': return Pixel(0, 255, 255);
        case 'm': return Pixel(255, 0, 255);
        case 'y': return Pixel(255, 255, 0);
        // Every name not listed ends here, '.' among them. A letter such as 'x' therefore reads as
        // white unless the case defines it in its colours.
        default: return Pixel(255, 255, 255);
    }
}

// The first row sets the width, so there must be at least one row and no later row may be shorter:
// the indexing is unchecked.
Image GridImage(const std::vector<std::string>& rows, const std::map<char, uint32_t>& extra = {}) {
    return MakeImage(int(rows.front().size()), int(rows.size()),
                     [&](int x, int y) { return ColorOf(rows[y][x], extra); });
}

// Plays the picture onto a white offscreen of that size, at the origin.
Result Played(const Data& picture, int width, int height, Image* out, PixelFormat format = 32) {
    // The image is handed out only after everything has succeeded; on failure the first bad result
    // is returned and *out keeps what it held.
    const OwnedOffscreen target = NewOffscreen(format, width, height);
    const PortScope scope(target);
    // Erasing first gives the white that the grids write as '.', so untouched pixels compare
    // equal.
    TRY(HostDrawEraseRect(target->portRect));
    TRY(HostDrawPlayPicture(HandleOf(picture), target->portRect));
    *out = ImageOf(target->pixMap);
    return kOk;
}

struct Case {
    // The defaults let a row of the table stop after its grid when it needs no colours or frame of
    // its own.
    Case(std::string caseName, std::function<void(PictureBuilder&)> drawing, std::vector<std::string> grid,
         std::map<char, uint32_t> gridColors = {}, HostRect pictureFrame = {})
        : name(std::move(caseName)),
          draw(std::move(drawing)),
          wanted(std::move(grid)),
          colors(std::move(gridColors)),
          frame(pictureFrame) {}

    std::string name;
    // Adds opcodes to a builder that already has its frame; the test builds the picture
    // afterwards.
    std::function<void(PictureBuilder&)> draw;
    // The grid also sets the size of the offscreen, so blank margins in it check that nothing
    // spills over.
    std::vector<std::string> wanted;
    std::map<char, uint32_t> colors;
    HostRect frame;  // empty: the grid's size, at the origin
};

// GoogleTest finds this by the argument's type and prints the name instead of the object's raw
// bytes.
void PrintTo(const Case& drawing, std::ostream* out) {
    *out << drawing.name;
}

// The order is top, left, bottom, right, while Point takes x before y: Rect(0, 0, 1, 4) is one row
// of four columns.
HostRect Rect(int top, int left, int bottom, int right) {
    return HostRect::Of(top, left, bottom, right);
}

// A region of two rectangles: three columns down six rows, and six columns along its last three rows.
PictureBuilder& LShapedRegion(PictureBuilder& picture) {
    // The size counts itself: 2 bytes, 8 for the bounds and 13 words of 2 make 36.
    picture.U16(36).Rect(Rect(0, 0, 6, 6));
    // Each group is a row, the columns where inside and outside swap from that row on, and 0x7FFF.
    // Row 0 opens columns 0 to 3, row 3 swaps 3 and 6 so that the span becomes 0 to 6, and row 6
    // swaps 0 and 6, which closes it. The last 0x7FFF ends the region.
    for (const uint16_t word : {0, 0, 3, 0x7FFF, 3, 3, 6, 0x7FFF, 6, 0, 6, 0x7FFF, 0x7FFF}) picture.U16(word);
    return picture;
}

// A pixel pattern of 8 by 1, its left half index 0 (red) and its right half index 1 (blue).
PictureBuilder& TwoColourPattern(PictureBuilder& picture) {
    picture.U16(1).U32(0).U32(0);  // the type, and the 1-bit pattern that stands in for it
    // The high bit of 0x8001 marks a pixel map and the rest gives one byte to a row. The bounds
    // follow, then the packing fields and 72 dpi both ways as 16.16 fixed point.
    picture.U16(0x8001).Rect(Rect(0, 0, 1, 8)).U16(0).U16(0).U32(0).U32(72 << 16).U32(72 << 16).U16(0);
    picture.U16(1).U16(1).U16(1).U32(0).U32(0).U32(0);
    // The colour table stores its count less one, so 1 announces two entries, each an index and
    // its colour.
    picture.U32(0).U16(0).U16(1).U16(0).RGB(kFull, 0, 0).U16(1).RGB(0, 0, kFull);
    // The bits 00001111 give four pixels of index 0 and four of index 1. Rows shorter than 8 bytes
    // are stored unpacked, so the byte stands as it is.
    return picture.U8(0x0F);
}

// One row of four bits, copied to the same place in the mode.
PictureBuilder& Bits(PictureBuilder& picture, uint16_t mode, uint8_t row) {
    const HostRect place = Rect(0, 0, 1, 4);
    // With the high bit of the row bytes clear this is a plain bitmap without a colour table, so
    // its colours come from the foreground and background. The row's top four bits count: 0xA0 is
    // 1010.
    return picture.Op(0x90).U16(1).Rect(place).Rect(place).Rect(place).U16(mode).U8(row);
}

// In the shape opcodes the high digit picks the shape: 3 rectangle, 4 round rectangle, 5 oval, 6
// arc, 7 polygon, 8 region. The low digit picks the action: 0 frame, 1 paint, 2 erase, 3 invert, 4
// fill. Adding 8 repeats the action on the last shape, as 0x3B inverts the last rectangle.
const Case kCases[] = {
    {"PaintRect", [](auto& p) { p.Op(0x31).Rect(Rect(1, 1, 3, 4)); }, {".....", ".###.", ".###.", "....."}},
    {"FrameRectLiesInside",
     [](auto& p) { p.Op(0x30).Rect(Rect(0, 0, 4, 5)); },
     {"#####", "#...#", "#...#", "#####"}},
    {"FrameRectWithAWidePen",
     [](auto& p) { p.Op(0x07).Point(2, 1).Op(0x30).Rect(Rect(0, 0, 4, 6)); },
     {"######", "##..##", "##..##", "######"}},
    {"FrameWithNoPenDrawsNothing",
     [](auto& p) { p.Op(0x07).Point(0, 0).Op(0x30).Rect(Rect(0, 0, 2, 2)); },
     {"..", ".."}},
    {"LineHasBothEnds", [](auto& p) { p.Op(0x20).Point(1, 1).Point(4, 1); }, {"......", ".####.", "......"}},
    {"LineDragsThePen",
     [](auto& p) { p.Op(0x07).Point(2, 2).Op(0x20).Point(0, 0).Point(3, 3); },
     {"##....", "###...", ".###..", "..###.", "...##.", "......"}},
    {"LinesGoOnFromThePen",
     [](auto& p) { p.Op(0x20).Point(0, 0).Point(2, 0).Op(0x23).U8(0).U8(2).Op(0x21).Point(0, 2); },
     {"###.", "..#.", "###.", "...."}},
    {"LongLineRoundsToTheNearestRow",
     [](auto& p) { p.Op(0x20).Point(-30000, 0).Point(30000, 1); },
     {"....", "####"}},
    {"HugePenCoversAll",
     [](auto& p) { p.Op(0x07).Point(20000, 20000).Op(0x20).Point(-9, -9).Point(-9, -8); },
     {"####", "####"}},
    {"ShortLineTakesItsStart", [](auto& p) { p.Op(0x22).Point(1, 0).U8(0xFF).U8(1); }, {".#..", "#..."}},
    {"PaintOval", [](auto& p) { p.Op(0x51).Rect(Rect(0, 0, 4, 4)); }, {".##.", "####", "####", ".##."}},
    {"FrameOval",
     [](auto& p) { p.Op(0x50).Rect(Rect(0, 0, 6, 6)); },
     {".####.", "##..##", "#....#", "#....#", "##..##", ".####."}},
    {"PaintRoundRect",
     [](auto& p) { p.Op(0x0B).Point(4, 4).Op(0x41).Rect(Rect(0, 0, 4, 6)); },
     {".####.", "######", "######", ".####."}},
    {"PaintArcClockwiseFromTheTop",
     [](auto& p) { p.Op(0x61).Rect(Rect(0, 0, 4, 4)).U16(0).U16(90); },
     {"..#.", "..##", "....", "...."}},
    {"PaintArcBackwards",
     [](auto& p) { p.Op(0x61).Rect(Rect(0, 0, 4, 4)).U16(270).U16(uint16_t(-90)); },
     {"....", "....", "##..", ".#.."}},
    {"PaintPolygonByItsCentres",
     [](auto& p) {
         // In row 0 the slanted edge passes y = 0.5 at x = 3.5. The centres 0.5, 1.5 and 2.5 are
         // inside, and the one exactly on the edge is left out, which gives three pixels.
         p.Op(0x71).Polygon({{0, 0}, {4, 0}, {0, 4}});
     },
     {"###.", "##..", "#...", "...."}},
    {"FramePolygonLeavesItOpen",
     [](auto& p) {
         // Three points give two lines; no line leads from (3, 3) back to (0, 0).
         p.Op(0x70).Polygon({{0, 0}, {3, 0}, {3, 3}});
     },
     {"####.", "...#.", "...#.", "...#.", "....."}},
    {"PaintRegion",
     [](auto& p) { LShapedRegion(p.Op(0x81)); },
     {"###...", "###...", "###...", "######", "######", "######"}},
    {"FrameRegion",
     [](auto& p) { LShapedRegion(p.Op(0x80)); },
     {"###...", "#.#...", "#.#...", "#.####", "#....#", "######"}},
    {"FrameRegionWithAWidePen",
     [](auto& p) { LShapedRegion(p.Op(0x07).Point(2, 1).Op(0x80)); },
     {"###...", "###...", "###...", "######", "##..##", "######"}},
    {"InvertRect",
     [](auto& p) { p.Op(0x31).Rect(Rect(0, 0, 2, 2)).Op(0x33).Rect(Rect(0, 1, 2, 3)); },
     {"#.#.", "#.#."}},
    {"FillPattern",
     [](auto& p) { p.Op(0x0A).U32(0xAA55AA55).U32(0xAA55AA55).Op(0x34).Rect(Rect(0, 0, 2, 4)); },
     {"#.#.", ".#.#"}},
    {"PatternsKeepToTheDestination",
     [](auto& p) { p.Op(0x0A).U32(0xC0300000).U32(0).Op(0x34).Rect(Rect(10, 10, 12, 14)); },
     {"##..", "..##"},
     {},
     Rect(10, 10, 12, 14)},
    {"PenModeBitClear",
     [](auto& p) {
         // The black ground has to be painted before the mode changes. Set pattern bits then clear
         // to white: 0xAA is 1010, so row 0 becomes ".#.#".
         p.Op(0x31).Rect(Rect(0, 0, 2, 4)).Op(0x08).U16(11).Op(0x09).U32(0xAA55AA55).U32(0);
         p.Op(0x31).Rect(Rect(0, 0, 2, 4));
     },
     {".#.#", "#.#."}},
    {"PenModeNotCopy",
     [](auto& p) { p.Op(0x08).U16(12).Op(0x09).U32(0xF0000000).U32(0).Op(0x31).Rect(Rect(0, 0, 1, 8)); },
     {"....####"}},
    {"ForegroundColour",
     [](auto& p) { p.Op(0x1A).RGB(kFull, 0, 0).Op(0x31).Rect(Rect(0, 0, 1, 2)); },
     {"rr"}},
    {"OldStyleColours",
     [](auto& p) {
         // 409 gives blue for the set bits of the pattern and 69 yellow for the clear ones.
         p.Op(0x0E).U32(409).Op(0x0F).U32(69).Op(0x09).U32(0xAA000000).U32(0).Op(0x31).Rect(Rect(0, 0, 1, 4));
     },
     {"byby"}},
    {"BackgroundColourErases",
     [](auto& p) { p.Op(0x1B).RGB(0, kFull, 0).Op(0x32).Rect(Rect(0, 1, 1, 2)); },
     {".g"}},
    {"AddOverWraps",
     [](auto& p) {
         // Over black the first addition gives (128, 64, 0) in both pixels. The second, on the
         // left pixel only, makes red 128 + 128 = 256, which wraps to 0, and green 128.
         p.Op(0x31).Rect(Rect(0, 0, 1, 2)).Op(0x08).U16(34).Op(0x1A).RGB(0x8080, 0x4040, 0);
         p.Op(0x31).Rect(Rect(0, 0, 1, 2)).Op(0x31).Rect(Rect(0, 0, 1, 1));
     },
     {"xz"},
     {{'x', Pixel(0, 128, 0)}, {'z', Pixel(128, 64, 0)}}},
    {"AddPinStopsAtTheOperationColour",
     [](auto& p) {
         // The operation colour is the ceiling: 0 + 128 stays 128, and the second paint would
         // reach 256 but stops at 192.
         p.Op(0x31).Rect(Rect(0, 0, 1, 1)).Op(0x08).U16(33).Op(0x1F).RGB(0xC0C0, 0xC0C0, 0xC0C0);
         p.Op(0x1A)
             .RGB(0x8080, 0x8080, 0x8080)
             .Op(0x31)
             .Rect(Rect(0, 0, 1, 1))
             .Op(0x31)
             .Rect(Rect(0, 0, 1, 1));
     },
     {"x"},
     {{'x', Pixel(192, 192, 192)}}},
    {"BlendWeighsByTheOperationColour",
     [](auto& p) {
         // The weight is set for each component. White over black gives 255 times about 1/2, 1/4
         // and 1, rounded to 128, 64 and 255.
         p.Op(0x31).Rect(Rect(0, 0, 1, 1)).Op(0x08).U16(32).Op(0x1F).RGB(0x8000, 0x4000, 0xFFFF);
         p.Op(0x1A).RGB(kFull, kFull, kFull).Op(0x31).Rect(Rect(0, 0, 1, 1));
     },
     {"x"},
     {{'x', Pixel(128, 64, 255)}}},
    {"SubtractPin",
     [](auto& p) { p.Op(0x08).U16(35).Op(0x1A).RGB(0x4040, 0x4040, 0x4040).Op(0x31).Rect(Rect(0, 0, 1, 1)); },
     {"x"},
     {{'x', Pixel(191, 191, 191)}}},
    {"MinimumAndMaximum",
     [](auto& p) {
         // Each component is compared by itself. The minimum with white leaves (50, 100, 150) in
         // both pixels.
         p.Op(0x08).U16(39).Op(0x1A).RGB(0x3232, 0x6464, 0x9696).Op(0x31).Rect(Rect(0, 0, 1, 2));
         // The maximum of (100, 50, 50) and (50, 100, 150) takes red from one and green and blue
         // from the other.
         p.Op(0x08).U16(37).Op(0x1A).RGB(0x6464, 0x3232, 0x3232).Op(0x31).Rect(Rect(0, 1, 1, 2));
     },
     {"xz"},
     {{'x', Pixel(50, 100, 150)}, {'z', Pixel(100, 100, 150)}}},
    {"TransparentLeavesTheBackground",
     [](auto& p) {
         // The red ground goes down first, then the foreground returns to black for the pattern.
         p.Op(0x1A).RGB(kFull, 0, 0).Op(0x31).Rect(Rect(0, 0, 1, 4)).Op(0x1A).RGB(0, 0, 0);
         // 0xA0 is 1010: set bits paint black, and clear bits, which would be the white
         // background, leave the red.
         p.Op(0x08).U16(36).Op(0x09).U32(0xA0000000).U32(0).Op(0x31).Rect(Rect(0, 0, 1, 4));
     },
     {"#r#r"}},
    {"HiliteSwapsTheBackgroundForTheHighlight",
     [](auto& p) {
         // The highlight replaces only background pixels, so the black one stays black while the
         // two white ones turn red.
         p.Op(0x31).Rect(Rect(0, 0, 1, 1)).Op(0x1D).RGB(kFull, 0, 0).Op(0x1C).Op(0x33).Rect(Rect(0, 0, 1, 3));
         // Opcode 0x1C holds for one operation. This second inversion is an ordinary one and turns
         // red into cyan.
         p.Op(0x33).Rect(Rect(0, 2, 1, 3));
     },
     {"#rc"}},
    {"RGBPattern",
     [](auto& p) { p.Op(0x13).U16(2).U32(0).U32(0).RGB(0, kFull, 0).Op(0x31).Rect(Rect(0, 0, 1, 2)); },
     {"gg"}},
    {"PixelPattern",
     [](auto& p) { TwoColourPattern(p.Op(0x14)).Op(0x34).Rect(Rect(0, 2, 1, 8)); },
     {"..rrbbbb"}},
    {"ClipLimitsShapes",
     [](auto& p) { p.Op(0x01).U16(10).Rect(Rect(0, 0, 2, 2)).Op(0x31).Rect(Rect(0, 0, 2, 4)); },
     {"##..", "##.."}},
    {"SameRectIsTheLastOfAnyKind",
     [](auto& p) { p.Op(0x31).Rect(Rect(0, 0, 1, 3)).Op(0x50).Rect(Rect(0, 2, 1, 4)).Op(0x3B); },
     {"##.."}},
    {"SamePolygon",
     [](auto& p) {
         // Inverting twice restores white; if the repeat drew nothing, the grid would show "##..".
         p.Op(0x73).Polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}}).Op(0x7B);
     },
     {"...."}},
    {"SameRegion", [](auto& p) { p.Op(0x83).U16(10).Rect(Rect(0, 0, 1, 2)).Op(0x8B); }, {"...."}},
    {"ReservedOpcodesArePassedOver",
     [](auto& p) {
         // Each of these must be skipped by exactly the length of its own data, whether fixed,
         // counted by a word or a long, or none.
         p.Op(0x35).Rect(Rect(0, 0, 1, 1)).Op(0x24).U16(3).U8(1).U8(2).U8(3).Op(0x0200).U32(0);
         p.Op(0x75).Polygon({{0, 0}}).Op(0x8000).Op(0x8100).U32(2).U16(0).Op(0xB5);
         // This paint comes out right only if the reader is still in step with the stream.
         p.Op(0x31).Rect(Rect(0, 1, 1, 2));
     },
     {".#.."}},
    {"BitsInAMode",
     [](auto& p) { Bits(p.Op(0x1B).RGB(kFull, 0, 0).Op(0x32).Rect(Rect(0, 0, 1, 4)), 1, 0xA0); },
     {"#r#r"}},
    {"BitsColouredByTheForeground", [](auto& p) { Bits(p.Op(0x1A).RGB(0, 0, kFull), 0, 0xA0); }, {"b.b."}},
};

// GoogleTest puts the name into the test's name, so names must be unique within a table and hold
// only letters, digits and underscores.
const auto kNameOf = [](const auto& test) { return test.param.name; };

class Drawing : public PictureDrawing, public testing::WithParamInterface<Case> {};

TEST_P(Drawing, GivesThePixelsWorkedOutByHand) {
    const Case& drawing = GetParam();
    const Image wanted = GridImage(drawing.wanted, drawing.colors);
    // A frame away from the origin is moved onto the offscreen. In PatternsKeepToTheDestination
    // row 10 lands on row 0 and takes the pattern's first row; counted in picture coordinates it
    // would take row 10 mod 8 = 2, which is blank.
    const HostRect frame =
        drawing.frame.IsEmpty() ? HostRect::OfSize(wanted.width, wanted.height) : drawing.frame;
    PictureBuilder picture(frame);
    drawing.draw(picture);
    Image drawn;
    // Stops here on failure, since the empty image would only add a second, misleading mismatch.
    ASSERT_OK(Played(picture.Build(), wanted.width, wanted.height, &drawn));
    EXPECT_EQ(drawn, wanted);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, Drawing, testing::ValuesIn(kCases), kNameOf);

TEST_F(PictureDrawing, PlaysVersion1Pictures) {
    // Version 1 opcodes are single bytes rather than words, so the stream is read differently.
    PictureBuilder picture(HostRect::OfSize(3, 1), 1);
    picture.Op(0x09).U32(0xFFFFFFFF).U32(0xFFFFFFFF).Op(0x31).Rect(Rect(0, 0, 1, 2));
    Image drawn;
    ASSERT_OK(Played(picture.Build(), 3, 1, &drawn));
    EXPECT_EQ(drawn, GridImage({"##."}));
}

TEST_F(PictureDrawing, ScalesShapesAndThePenOntoTheDestination) {
    PictureBuilder picture(HostRect::OfSize(4, 2));
    // At twice the size the pen becomes 2 by 2, so the top and bottom edges fill all four rows. A
    // pen left at one pixel would leave the middle hollow.
    picture.Op(0x30).Rect(Rect(0, 0, 2, 4));
    Image drawn;
    ASSERT_OK(Played(picture.Build(), 8, 4, &drawn));
    EXPECT_EQ(drawn, GridImage({"########", "########", "########", "########"}));
}

TEST_F(PictureDrawing, DrawsNothingOutsideTheDestination) {
    PictureBuilder picture(HostRect::OfSize(4, 1));
    picture.Op(0x31).Rect(Rect(-10, -10, 10, 20)).Op(0x20).Point(-5, 0).Point(20, 0);
    // The offscreen is one column wider than the destination on each side, so that spilled paint
    // would show. Played cannot serve here because it plays onto the whole port.
    const OwnedOffscreen target = NewOffscreen(32, 6, 1);
    const PortScope scope(target);
    ASSERT_OK(HostDrawEraseRect(target->portRect));
    ASSERT_OK(HostDrawPlayPicture(HandleOf(picture.Build()), Rect(0, 1, 1, 5)));
    EXPECT_EQ(ImageOf(target->pixMap), GridImage({".####."}));
}

// A white pixel and a black one, as a Targa image in opcode 0x8200, drawn in the mode over red.
Image ImageInMode(uint16_t mode) {
    const OwnedOffscreen source = OffscreenOf(GridImage({".#"}));
    const CompressRequest request{
        .source = &source->pixMap, .sourceRect = source->portRect, .depth = 32, .codecType = "tga "_cc};
    uint32_t size = 0;
    // The compressed length is not known beforehand, so the buffer takes the upper bound and is
    // cut down after compressing.
    Must(HostImgMaxCompressedSize(request, &size));
    Data data(size);
    const OwnedDesc desc = NewDesc({});
    Must(HostImgCompressEx(request, desc, data));
    data.resize(desc->dataSize);
    // The description is stored big-endian. Swapping must wait until dataSize has been read above,
    // and must come before the bytes are copied out below.
    Must(HostUtilDescToBigEndian(desc));
    const Data stored = DataOf(desc.Get());

    PictureBuilder picture(HostRect::OfSize(2, 1));
    // The background lays down the red and then goes back to white, because the transparent mode
    // skips pixels of the background colour.
    picture.Op(0x1B).RGB(kFull, 0, 0).Op(0x32).Rect(Rect(0, 0, 1, 2)).Op(0x1B).RGB(kFull, kFull, kFull);
    // The size leaves itself out. The 68 bytes are version 2, matrix 36, matte size 4, matte
    // rectangle 8, mode 2, source rectangle 8, accuracy 4 and mask size 4.
    picture.Op(0x8200).U32(uint32_t(68 + stored.size() + data.size())).U16(0);
    // The identity matrix; its last entry is 2.30 fixed point, hence kFractOne and not kFixedOne.
    for (const uint32_t value : {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFractOne}) picture.U32(value);
    // A zero size and an empty rectangle mean no matte. The description must come before the
    // compressed data.
    picture.U32(0).Rect({}).U16(mode).Rect(Rect(0, 0, 1, 2)).U32(0).U32(0).Append(stored).Append(data);
    Image drawn;
    // ASSERT_OK cannot be used in a function that returns a value.
    Must(Played(picture.Build(), 2, 1, &drawn));
    return drawn;
}

TEST_F(PictureDrawing, CompressedImagesAreDrawnInTheirMode) {
    EXPECT_EQ(ImageInMode(0), GridImage({".#"}));
    // Mode 36 drops the white pixel as background, and mode 1 lets only black mark the ground, so
    // both give the same pixels.
    EXPECT_EQ(ImageInMode(36), GridImage({"r#"}));
    EXPECT_EQ(ImageInMode(1), GridImage({"r#"}));
    // Exclusive or leaves the red under white and inverts it under black, which gives cyan.
    EXPECT_EQ(ImageInMode(2), GridImage({"rc"}));
}

TEST_F(PictureDrawing, DrawsIntoIndexedPixels) {
    PictureBuilder picture(HostRect::OfSize(4, 1));
    picture.Op(0x1A)
        .RGB(kFull, 0, 0)
        .Op(0x31)
        .Rect(Rect(0, 0, 1, 2))
        .Op(0x1A)
        .RGB(0, 0, 0)
        .Op(0x33)
        .Rect(Rect(0, 1, 1, 3));
    for (const PixelFormat format : {1, 8}) {
        Image drawn;
        ASSERT_OK(Played(picture.Build(), 4, 1, &drawn, format));
        // At 8 bits the inversion turns red into cyan and white into black. At 1 bit red has
        // already become black, so inverting gives white and then black.
        EXPECT_EQ(drawn, GridImage({format == 1 ? "#.#." : "rc#."})) << format;
    }
}

struct Refusal {
    std::string name;
    std::function<void(PictureBuilder&)> draw;
    Result result;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

// A polygon's size counts its own 2 bytes and the 8 of its bounds, so 9 is too small, and 12
// leaves 2 bytes where a point needs 4.
const Refusal kRefusals[] = {
    {"PolygonTooSmall", [](auto& p) { p.Op(0x71).U16(9).Rect({}); }, kBadImageData},
    {"PolygonOfPartPoints", [](auto& p) { p.Op(0x71).U16(12).Rect({}).U16(0); }, kBadImageData},
    {"PolygonPastTheEnd", [](auto& p) { p.Op(0x71).U16(0x4000).Rect({}); }, kBadImageData},
    {"RegionPastTheEnd", [](auto& p) { p.Op(0x81).U16(0x4000).Rect({}); }, kBadImageData},
    {"PixelPatternLargerThanItsData",
     [](auto& p) {
         p.Op(0x13)
             .U16(1)
             .U32(0)
             .U32(0)
             .U16(0x8001)
             .Rect(Rect(0, 0, 30000, 8))
             .Zeros(36)
             .U16(1)
             .U16(1)
             .U32(0)
             .U16(0);
     },
     kBadImageData},
    {"PixelPatternOfAnotherType", [](auto& p) { p.Op(0x13).U16(3).U32(0).U32(0); }, kBadImageData},
    {"FontNamePastItsLength",
     [](auto& p) { p.Op(0x2C).U16(3).U16(1).U8(5).Append(BytesOf(std::string_view("Sans"))); },
     kBadImageData},
    {"PenModeOfNoMode", [](auto& p) { p.Op(0x08).U16(20).Op(0x31).Rect(Rect(0, 0, 1, 1)); },
     kUnsupportedFeature},
    {"BitsInModeOfNoMode", [](auto& p) { Bits(p, 20, 0); }, kUnsupportedFeature},
    {"Text", [](auto& p) { p.Op(0x28).Point(0, 0).U8(1).U8('a'); }, kUnsupportedFeature},
};

class Refusing : public PictureDrawing, public testing::WithParamInterface<Refusal> {};

TEST_P(Refusing, AnswersItsCode) {
    PictureBuilder picture(HostRect::OfSize(4, 2));
    GetParam().draw(picture);
    // The no-op words leave bytes after the operands, so a bad length is not refused merely
    // because the data ends there; sizes of 0x4000 still reach far past them.
    for (int i = 0; i < 8; ++i) picture.Op(0);
    Image drawn;
    // Only the code is compared, as Played leaves the image unset when it fails.
    EXPECT_EQ(Played(picture.Build(), 4, 2, &drawn), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Opcodes, Refusing, testing::ValuesIn(kRefusals), kNameOf);

}  // namespace
}  // namespace zv::test
