/*
 * Builds FlashPix files in memory, damages some of them, and compares what the importer draws,
 * describes and reports with expected values. FlashPixFile goes straight from an input to the
 * file's bytes, while FlashPixStreams stops at the named streams so that a test can alter one
 * before Build. An importer then opens the bytes, SetImageIndex picks a level where a test wants
 * one, and the drawing, description or metadata is asked of that same importer. The index stays
 * with the importer, so it has to be set before the call that depends on it. The last test opens
 * the decompressor directly, without a file.
 */
#include <cmath>

#include "frame/bytes/endian.h"
#include "frame/host/user_data.h"
#include "tests/support/flashpix_builder.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

constexpr FourCC kImporter = "FPix"_cc;

// Three random bytes are drawn per pixel even for grey, which uses only the first, so the same
// size and seed give grey noise equal to the red channel of the colour noise. Noise shows up a
// misplaced tile, row or channel that a smooth image could hide.
Image Noise(int width, int height, int channels, uint32_t seed = 1) {
    const Data bytes = RandomBytes(size_t(width) * height * 3, seed);
    return MakeImage(width, height, [&](int x, int y) {
        const uint8_t* p = &bytes[(size_t(y) * width + x) * 3];
        return channels == 1 ? Pixel(p[0], p[0], p[0]) : Pixel(p[0], p[1], p[2]);
    });
}

// Opens an importer of its own, so the index set here does not carry over to the caller's. Index 1
// is the view at its display size; from 2 up, an index means the stored level at index - 1,
// counted from 0 at the smallest.
Result DrawLevel(Bytes file, uint32_t index, Image* out) {
    const Importer importer(kImporter, file);
    TRY(Call(importer, importer::SetImageIndex, index));
    return importer.Draw(out);
}

class FlashPix : public HostTest {};

// Sizes that need a level more than plain halving would count, a row of more than 16384 bytes, grey and
// colour with opacity.
TEST_F(FlashPix, DrawsRawTilesOfEveryLevel) {
    struct Case {
        int width, height, channels;
        size_t levels;
    };
    // Sides halve rounding up until both fit a 64-pixel tile: 129, 65, 33 makes three levels,
    // where rounding down would stop at 64 with two. A row of 4400 pixels passes 16384 bytes only
    // at four bytes a pixel, 17600.
    for (const Case& c :
         {Case{129, 70, 3, 3}, Case{1030, 20, 1, 6}, Case{4400, 66, 3, 8}, Case{100, 90, 4, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<Image> levels;
        const Data file =
            FlashPixFile({.image = Noise(c.width, c.height, c.channels), .channels = c.channels}, &levels);
        ASSERT_EQ(levels.size(), c.levels);
        const Importer importer(kImporter, file);
        uint32_t count = 0;
        ASSERT_OK(Call(importer, importer::ImageCount, &count));
        EXPECT_EQ(count, c.levels);
        // The builder lists its levels from smallest to largest, so the last is the full-size
        // image, which is what an importer draws when no index was set.
        EXPECT_TRUE(SameImage(importer.Drawn(), levels.back()));
        Image level;
        ASSERT_OK(DrawLevel(file, 2, &level));
        // Index 2 is the second-smallest level. For 129x70 that is 65x35, and for 100x90, with
        // only two levels, it is the full size again.
        EXPECT_TRUE(SameImage(level, levels[1]));
    }
}

TEST_F(FlashPix, ReadsInMemoryThroughTheLoadingProcedureAndFromTheMiniStream) {
    const Image image = Noise(150, 70, 3);
    // A compound file keeps streams shorter than the cutoff in its mini stream, so a cutoff of 0
    // puts them all in ordinary sectors and the two rounds read the same content by different
    // paths.
    for (uint32_t cutoff : {4096u, 0u}) {
        const Data file = FlashPixFile({.image = image, .miniCutoff = cutoff});
        // The importer is made inside the callback, so each way of delivery opens and reads the
        // file from the start.
        ForEachDelivery([&] {
            Image drawn;
            ASSERT_OK(Importer(kImporter, file).Draw(&drawn));
            EXPECT_TRUE(SameImage(drawn, image));
        });
    }
}

TEST_F(FlashPix, FillsSingleColourTiles) {
    for (int channels : {3, 1}) {
        const Image image = MakeImage(200, 130, [&](int x, int y) {
            // Constant within a 64x64 tile and different in each of the 4 by 3 tiles, so a fill
            // taken from the wrong tile shows. The last tile works out as 40 x 3 + 70 x 2 = 260,
            // which the cast wraps to 4, still a value no other tile has.
            const uint8_t value = static_cast<uint8_t>(40 * (x / 64) + 70 * (y / 64));
            return channels == 1 ? Pixel(value, value, value) : Pixel(value, 255 - value, x / 64 * 60);
        });
        const Data file = FlashPixFile({.image = image, .channels = channels, .coding = Coding::kFlat});
        EXPECT_TRUE(SameImage(Importer(kImporter, file).Drawn(), image));
    }
}

// What libjpeg makes of each tile with the tables in front of it.
Image DecodedTiles(const Image& image) {
    // Starts as a copy only to get the size: the loops below overwrite every pixel.
    Image expected = image;
    for (int top = 0; top < image.height; top += 64) {
        for (int left = 0; left < image.width; left += 64) {
            const SharedTile shared = EncodeSharedTile(MakeImage(64, 64, [&](int x, int y) {
                // Tiles at the right and bottom edges are filled up to 64x64 by repeating the last
                // column and row. In a 150x100 image the third tile starts at 128, so its columns
                // from 150 on repeat column 149. The padding matters because it shares JPEG blocks
                // with visible pixels and changes how they decode.
                return image.At(std::min(left + x, image.width - 1), std::min(top + y, image.height - 1));
            }));
            // Tables and tile are each a JPEG stream with its own start and end marker. Dropping
            // the two-byte end marker of the first and the start marker of the second joins them
            // into one stream that libjpeg can read alone.
            Data whole(shared.tables.begin(), shared.tables.end() - 2);
            whole.insert(whole.end(), shared.tile.begin() + 2, shared.tile.end());
            const Image tile = ReadJPEG(whole);
            for (int y = top; y < std::min(top + 64, image.height); ++y) {
                // Only the part of the tile inside the image is copied back; the padding is
                // dropped.
                for (int x = left; x < std::min(left + 64, image.width); ++x)
                    expected.At(x, y) = tile.At(x - left, y - top);
            }
        }
    }
    return expected;
}

TEST_F(FlashPix, DecodesJPEGTilesWithTheirOwnOrSharedTables) {
    const Image image = Gradient(150, 100);
    // One expected image serves both codings, since where the tables are stored must not change
    // the pixels. The comparison allows a difference of 1.
    const Image expected = DecodedTiles(image);
    for (Coding coding : {Coding::kJPEG, Coding::kSharedJPEG}) {
        const Data file = FlashPixFile({.image = image, .coding = coding});
        ForEachDelivery([&] {
            Image drawn;
            ASSERT_OK(Importer(kImporter, file).Draw(&drawn));
            EXPECT_TRUE(SameImage(drawn, expected, 1));
        });
    }
}

// PhotoYCC and colour with opacity, whose channels the tiles keep as they are or as YCbCr.
TEST_F(FlashPix, DecodesJPEGTilesOfEveryKind) {
    // 156 and 137 are the chroma values of a neutral colour in 8-bit PhotoYCC, so this is a grey
    // ramp. The luma reaches 129 + 63 = 192 and never wraps.
    const Image ycc = MakeImage(130, 64, [](int x, int y) { return Pixel(x + y, 156, 137); });
    // The same image from raw tiles is the reference, so both drawings go through the same colour
    // conversion and what is left to differ is the JPEG coding.
    const Image fromRaw = Importer(kImporter, FlashPixFile({.image = ycc, .space = 2})).Drawn();
    const Data yccTiles =
        FlashPixFile({.image = ycc, .space = 2, .coding = Coding::kSharedJPEG, .jpegAsStored = true});
    EXPECT_TRUE(SameImage(Importer(kImporter, yccTiles).Drawn(), fromRaw, 3));

    // Drawn from four channels, the result must match the three-channel original, within 4 for the
    // loss of JPEG.
    const Image opaque = Gradient(100, 70);
    for (bool asStored : {false, true}) {
        SCOPED_TRACE(asStored ? "as stored" : "YCbCr");
        const Data file =
            FlashPixFile({.image = opaque, .channels = 4, .coding = Coding::kJPEG, .jpegAsStored = asStored});
        EXPECT_TRUE(SameImage(Importer(kImporter, file).Drawn(), opaque, 4));
    }
}

TEST_F(FlashPix, ReportsABrokenJPEGTile) {
    CompoundFile streams = FlashPixStreams({.image = Gradient(128, 64), .coding = Coding::kSharedJPEG});
    // A reference into the builder's streams, so the change made below is in the file that Build
    // makes. 128x64 has two levels, and 0001 is the larger, the one drawn.
    Data& data = streams.streams["Data Object Store 000001/Resolution 0001/Subimage 0000 Data"];
    // The start of a baseline JPEG frame header: marker FF C0, length 17, then a precision of 8
    // bits. The length fits three components, 8 + 3 x 3.
    const std::array<uint8_t, 5> frame{0xFF, 0xC0, 0x00, 0x11, 0x08};
    const auto found = std::search(data.begin(), data.end(), frame.begin(), frame.end());
    ASSERT_NE(found, data.end());
    // Sets the sample precision of the first frame found to 3 bits, which baseline JPEG does not
    // allow. The container stays intact, so the error has to come from the tile decoder.
    found[4] = 3;
    Image drawn;
    EXPECT_EQ(Importer(kImporter, streams.Build()).Draw(&drawn), kBadImageData);
}

TEST_F(FlashPix, DescribesLevelsAndTheViewAtItsDisplaySize) {
    const Data file = FlashPixFile({.image = Noise(300, 200, 3)});
    // The stored levels are 38x25, 75x50, 150x100 and 300x200. Index 1 gives the view's size
    // instead of the smallest level, so 38x25 is not reachable by an index.
    for (auto [index, width, height] : {std::tuple{1, 300, 200}, {2, 75, 50}, {3, 150, 100}, {4, 300, 200}}) {
        const Importer importer(kImporter, file);
        ASSERT_OK(Call(importer, importer::SetImageIndex, uint32_t(index)));
        const OwnedDesc desc = importer.Desc();
        EXPECT_EQ(desc->codecType, "fpix"_cc);
        EXPECT_EQ(std::pair(int(desc->width), int(desc->height)), std::pair(width, height)) << index;
        EXPECT_EQ(desc->depth, 24);
    }

    // A display size of a little over 2.5 by 2 inches, in centimetres.
    const std::map<uint32_t, PropertyInput> display{
        {0x01000004, 5.09f}, {0x01000005, 6.36f}, {0x01000006, 2u}};
    const Data shown = FlashPixFile({.image = Noise(300, 200, 1), .channels = 1, .contents = display});
    const OwnedDesc desc = Importer(kImporter, shown).Desc();
    // Centimetres become inches and then pixels at 72 an inch: 6.36 / 2.54 x 72 = 180.3 and 5.09 /
    // 2.54 x 72 = 144.3, with the fraction dropped. The 300x200 of the stored image plays no part.
    EXPECT_EQ(std::pair(int(desc->width), int(desc->height)), std::pair(180, 144));
    EXPECT_EQ(desc->depth, 40);
}

// The description's fields, and the extensions in the byte layout that stored 'zvif' files carry: 'indx' the
// index, 'fpxt' the view record, each field big-endian at its offset.
TEST_F(FlashPix, CarriesTheIndexAndViewRecordInTheirStoredForm) {
    using Floats = std::vector<float>;
    const Data file =
        FlashPixFile({.image = Noise(300, 200, 3),
                      .transform = {{0x10000002, 0.5f}, {0x10000001, Floats{0.1f, 0.2f, 0.3f, 0.4f}}}});
    const Importer importer(kImporter, file);
    ASSERT_OK(Call(importer, importer::SetImageIndex, uint32_t{3}));
    const OwnedDesc desc = importer.Desc();
    EXPECT_EQ(desc->vendorCode, "crvl"_cc);
    EXPECT_EQ(desc->spatialQ, 512u);
    // 72 pixels an inch as a 16.16 fixed-point number, 72 x 65536.
    EXPECT_EQ(desc->horizRes, 0x480000);
    EXPECT_EQ(desc->vertRes, 0x480000);
    EXPECT_EQ(desc->colorTableId, -1);

    Bytes index;
    ASSERT_OK(HostImgDescGetExtension(desc, "indx"_cc, &index));
    ASSERT_EQ(index.size(), 4u);
    EXPECT_EQ(LoadBig<uint32_t>(index.data()), 3u);

    Bytes view;
    ASSERT_OK(HostImgDescGetExtension(desc, "fpxt"_cc, &view));
    ASSERT_EQ(view.size(), 192u);
    // Fields are packed without alignment, some at offsets such as 38 and 182, so each is put
    // together from its bytes. A float is the same four bytes taken as a bit pattern, not a
    // converted integer.
    const auto word = [&](size_t at) { return LoadBig<uint32_t>(&view[at]); };
    const auto real = [&](size_t at) { return std::bit_cast<float>(word(at)); };
    EXPECT_EQ(word(0), 200u);  // full height
    EXPECT_EQ(word(4), 300u);
    EXPECT_EQ(word(8), 4u);   // stored levels
    // 300, 150, 75, 38: three halvings until the longer side fits a tile, plus one.
    EXPECT_EQ(word(12), 4u);  // 1 + the halvings of 300
    EXPECT_EQ(real(28), 0.5f);
    EXPECT_EQ(view[36], 1);  // a region of interest, x y width height
    EXPECT_EQ((Floats{real(38), real(42), real(46), real(50)}), (Floats{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(view[37], 0);
    EXPECT_EQ(word(182), 24u);  // pixel mode
    EXPECT_EQ(view[187], 0);    // no opacity
    EXPECT_EQ(LoadBig<uint16_t>(&view[188]), 24);
    EXPECT_EQ(view[190], 0);
}

TEST_F(FlashPix, GivesItsTitleAndWholeProfile) {
    Data profile = RandomBytes(3000);
    const Data file = FlashPixFile({.image = Noise(70, 40, 3), .title = u"A harbour", .profile = profile});
    const Importer importer(kImporter, file);
    OwnedUserData list;
    ASSERT_OK(HostUserDataNew(list.Out()));
    ASSERT_OK(Call(importer, importer::GetMetadata, list));
    uint32_t count = 0;
    ASSERT_OK(Call(importer, importer::ImageCount, &count));
    const OwnedHandle text = HandleOf({});
    ASSERT_OK(HostUserDataGetText(list, text, TextItemType("nam"), 1));
    EXPECT_EQ(TextOf(ContentsOf(text)), "A harbour");
    OwnedHandle got;
    ASSERT_OK(Call(importer, importer::GetColorProfile, got.Out()));
    EXPECT_EQ(DataOf(got), profile);

    // A profile that is present but empty counts as none: the call succeeds and gives a null
    // handle, replacing the one still held from the file above.
    const Importer plain(kImporter, FlashPixFile({.image = Noise(70, 40, 3), .profile = Data{}}));
    ASSERT_OK(Call(plain, importer::GetColorProfile, got.Out()));
    EXPECT_EQ(got.Get(), nullptr);
}

// The maker's name only with the capture date; a field of the wrong type is passed over.
TEST_F(FlashPix, TurnsImageInfoIntoTextItems) {
    const std::map<uint32_t, PropertyInput> info{{0x22000000, u"(c) 2026"},
                                                 {0x22000003, u"A. Painter"},
                                                 {0x2300000F, u"Fog"},
                                                 {0x24000000, u"Maker"},
                                                 {0x24000001, 7u}};
    for (bool dated : {false, true}) {
        std::map<uint32_t, PropertyInput> fields = info;
        // Type 64 is a file time, eight bytes long. The time itself is arbitrary, since only the
        // presence of the date decides whether the maker is given.
        if (dated) fields[0x2300000A] = RawValue{64, Data(8, 1)};
        const Importer importer(kImporter, FlashPixFile({.image = Noise(70, 40, 3), .info = fields}));
        OwnedUserData list;
        ASSERT_OK(HostUserDataNew(list.Out()));
        ASSERT_OK(Call(importer, importer::GetMetadata, list));
        std::map<FourCC, std::string> items;
        // Type 0 both starts the walk and ends it.
        for (FourCC type = HostUserDataNextType(list, 0); type != 0;
             type = HostUserDataNextType(list, type)) {
            const OwnedHandle text = HandleOf({});
            ASSERT_OK(HostUserDataGetText(list, text, type, 1));
            items[type] = std::string(TextOf(ContentsOf(text)));
        }
        std::map<FourCC, std::string> wanted{{TextItemType("cpy"), "(c) 2026"},
                                             {TextItemType("ART"), "A. Painter"},
                                             {TextItemType("wnt"), "Fog"}};
        if (dated) wanted[TextItemType("man")] = "Maker";
        // Whole maps are compared, so an extra item fails as well as a missing one. That is how
        // the number stored under 0x24000001 is seen to be passed over.
        EXPECT_EQ(items, wanted);
    }
}

TEST_F(FlashPix, ConvertsPhotoYccThroughTheDisplayCurve) {
    // Luma equals the column and the chroma is neutral, so column x shows the curve's value at x,
    // equal in red, green and blue.
    const Image ramp = MakeImage(200, 64, [](int x, int) { return Pixel(x, 156, 137); });
    const Image drawn = Importer(kImporter, FlashPixFile({.image = ramp, .space = 2})).Drawn();
    // The curve is not a straight line: equal luma steps of 50 raise the result by 81, 91 and 61.
    for (auto [x, value] : {std::pair{0, 0}, {50, 81}, {100, 172}, {150, 233}}) {
        EXPECT_EQ(drawn.At(x, 10), Pixel(value, value, value)) << x;
    }
}

TEST_F(FlashPix, AppliesTheViewsContrastAndSharpening) {
    // Each channel has its own use: a constant red for the contrast value, a hard edge in green at
    // column 50 for the sharpening, and a steady ramp in blue.
    const Image image = MakeImage(100, 80, [](int x, int y) { return Pixel(110, x < 50 ? 60 : 200, y); });
    // For red, v = 110 gives 110 x 110 / 110.08 = 109.92, which is cut to 109, not rounded to 110.
    const Image contrasted =
        Importer(kImporter, FlashPixFile({.image = image, .transform = {{0x10000005, 2.0f}}})).Drawn();
    // 256 x 0.43 x (v / 256 / 0.43)^2
    EXPECT_EQ(contrasted.At(0, 0) >> 16 & 0xFF, 109u);

    const Image sharpened =
        Importer(kImporter, FlashPixFile({.image = image, .transform = {{0x10000002, 1.0f}}})).Drawn();
    // Ten columns in, the edge is out of reach, and a steady ramp has no detail to strengthen, so
    // the pixel stays exactly as it was. The two columns at the edge move apart, below 60 and
    // above 200.
    EXPECT_EQ(sharpened.At(10, 40), image.At(10, 40));
    EXPECT_LT(sharpened.At(49, 40) >> 8 & 0xFF, 60u);
    EXPECT_GT(sharpened.At(50, 40) >> 8 & 0xFF, 200u);
}

// A twist without a 3x3 part gives every pixel the colour of its translation, (0.5, 0.2, -0.1), taken into
// 8-bit PhotoYCC or RGB by the matrices of the source's space.
TEST_F(FlashPix, DrawsTheConstantColourOfATwist) {
    // Row by row, with the translation in the fourth column. The nine zeros of the 3x3 part cancel
    // the source pixel, so the noise must not show at either corner checked below.
    const std::vector<float> twist{0, 0, 0, 0.5f, 0, 0, 0, 0.2f, 0, 0, 0, -0.1f, 0, 0, 0, 1};
    // 181.9 x 0.5, 111.4 x 0.2 + 156, 135.64 x -0.1 + 137; and 247.1 x (0.5 - 0.1, 0.5 - 0.194 x 0.2 +
    // 0.0509, 0.5 + 0.2).
    for (auto [space, wanted] : {std::pair{2, Pixel(90, 178, 123)}, {3, Pixel(98, 126, 172)}}) {
        SCOPED_TRACE(space);
        const Data file = FlashPixFile(
            {.image = Noise(70, 40, 3), .channels = 4, .space = space, .transform = {{0x10000004, twist}}});
        const Image drawn = Importer(kImporter, file).Drawn();
        EXPECT_EQ(drawn.At(0, 0), wanted);
        EXPECT_EQ(drawn.At(69, 39), wanted);
    }
}

TEST_F(FlashPix, TakesTheSourceRectangleAndMatrixFromTheView) {
    using Floats = std::vector<float>;
    // A region wider than the view is all of it; an affine part that is nearly flat leaves the identity.
    const Data wide = FlashPixFile(
        {.image = Noise(150, 100, 3),
         .transform = {{0x10000000, 1.5f},
                       {0x10000001, Floats{0.1f, 0.1f, 2.0f, 1.0f}},
                       {0x10000003, Floats{1e-4f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}});
    HostRect rect;
    HostMatrix matrix;
    ASSERT_OK(Call(Importer(kImporter, wide), importer::DefaultSourceRect, &rect));
    // The order is top, left, bottom, right. The region's width of 2.0 exceeds the view's 1.5, so
    // its offset of 0.1 is dropped too.
    EXPECT_EQ(rect, HostRect::Of(0, 0, 100, 150));
    ASSERT_OK(Call(Importer(kImporter, wide), importer::DefaultMatrix, &matrix));
    EXPECT_EQ(HostMatrixType(matrix), MatrixKind::kIdentity);

    const Data inner = FlashPixFile(
        {.image = Noise(150, 100, 3),
         .transform = {{0x10000000, 1.5f},
                       {0x10000001, Floats{0.25f, 0.5f, 0.5f, 0.25f}},
                       {0x10000003, Floats{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}});
    ASSERT_OK(Call(Importer(kImporter, inner), importer::DefaultSourceRect, &rect));
    // Both axes are measured in image heights, 100 pixels here: x from 0.25 to 0.75 gives 25 to
    // 75, and y from 0.5 to 0.75 gives 50 to 75. Scaling x by the width of 150 would give 37.5.
    EXPECT_EQ(rect, HostRect::Of(50, 25, 75, 75));
    ASSERT_OK(Call(Importer(kImporter, inner), importer::DefaultMatrix, &matrix));
    // The file's matrix is inverted for drawing: a scale of 0.5 comes out as 2.
    EXPECT_EQ(matrix.m[0][0], 2 * kFixedOne);
    EXPECT_EQ(matrix.m[1][1], 2 * kFixedOne);
    EXPECT_EQ(matrix.m[0][1], 0);
}

TEST_F(FlashPix, ValidatesCompoundFilesByTheirRootClass) {
    CompoundFile streams = FlashPixStreams({.image = Noise(70, 40, 3)});
    for (auto [rootClass, wanted] : {std::pair{kImageViewClass, true}, {ClassId{1}, false}}) {
        streams.rootClass = rootClass;
        // Starts as the wrong answer, so a call that succeeds without setting it fails the test.
        bool valid = !wanted;
        EXPECT_OK(Call(Importer(kImporter, streams.Build()), importer::Validate, &valid));
        EXPECT_EQ(valid, wanted);
    }
    bool valid = true;
    // Bytes that are no compound file are an answer, not an error: the call succeeds and says
    // false.
    EXPECT_OK(Call(Importer(kImporter, RandomBytes(600)), importer::Validate, &valid));
    EXPECT_FALSE(valid);
}

// Each damage must end in an error, soon, and without harm.
TEST_F(FlashPix, RefusesBrokenStructures) {
    const FlashPixInput input{.image = Noise(200, 100, 3)};
    CompoundFile::Layout layout;
    const Data good = FlashPixFile(input, nullptr, &layout);
    const std::string data = "Data Object Store 000001/Resolution 0002/Subimage 0000 Data";
    // The full-size raw tiles take 8 x 12288 bytes, so this chain is long enough for the entries
    // one and three sectors on to belong to it.
    const uint32_t dataSector = layout.firstSector[data];
    const uint32_t dataEntry = layout.entry[data];
    const auto entryAt = [&](uint32_t entry, size_t field) {
        return EntryOffset(layout.directorySector, entry) + field;
    };

    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // A FAT entry holds the number of the sector that follows its own, and 0xFFFFFFFE ends a
    // chain. Writing the first sector into the second one's entry therefore sends a reader round
    // the same two sectors for ever unless it counts its steps. Entry 1 named as its own sibling
    // does the same to a walk of the directory.
    for (const Damage& damage : {
             Damage{"a sector chain that loops", FatEntryOffset(dataSector + 1), dataSector},
             Damage{"siblings that loop", entryAt(1, 72), 1},
             Damage{"a chain that ends before its stream", FatEntryOffset(dataSector + 3), 0xFFFFFFFE},
             Damage{"a stream that starts in the header's FAT", entryAt(dataEntry, 116), 0},
             Damage{"a FAT larger than the file", 44, 0x10000000},
             Damage{"a stream larger than the file",
                    entryAt(layout.entry["Data Object Store 000001/\5Image Contents"], 120), 0xFFFFFF00},
             Damage{"a mini stream outside the mini FAT", entryAt(layout.entry["\5Global Info"], 116),
                    0xFFFF00},
             Damage{"a FAT sector beyond the header's", FatEntryOffset(dataSector + 3), 0x7FFFFF},
         }) {
        SCOPED_TRACE(damage.what);
        // Each damage goes into a fresh copy, so one cannot hide behind another.
        Data file = good;
        StoreLittle(&file[damage.offset], damage.value);
        const Importer importer(kImporter, file);
        OwnedDesc desc;
        Image drawn;
        const Result described = Call(importer, importer::GetImageDesc, desc.Out());
        // Damage to the tile data may leave the description readable and come out only in the
        // draw, so an error from either is enough. The draw is tried only when the description
        // succeeded.
        EXPECT_TRUE(described != kOk || importer.Draw(&drawn) != kOk);
    }

    CompoundFile streams = FlashPixStreams(input);
    Data count(4);
    // The value is a vector that claims 0x7FFFFFFF elements and holds none, so a reader that makes
    // room or loops by the count before checking it against the data is caught.
    StoreLittle<uint32_t>(count.data(), 0x7FFFFFFF);
    streams.streams["\5Global Info"] =
        PropertySet({{0x10100, RawValue{0x100C, count}}, {0x10101, 1u}, {0x10102, 0u}, {0x10103, 0u}});
    OwnedDesc desc;
    EXPECT_EQ(Call(Importer(kImporter, streams.Build()), importer::GetImageDesc, desc.Out()),
              kUnreadableFile);
}

// Every allocation of a draw in turn fails: each ends in an error or a whole image, and nothing is lost.
TEST_F(FlashPix, SurvivesEachFailedAllocation) {
    const Image image = Gradient(130, 70);
    const Data file = FlashPixFile({.image = image, .coding = Coding::kSharedJPEG, .title = u"T"});
    const Image expected = Importer(kImporter, file).Drawn();
    for (uint64_t n = 1; n < 5000; ++n) {
        // Importer and list are made before the countdown is armed, so n counts only what the draw
        // and the metadata call allocate.
        const Importer importer(kImporter, file);
        OwnedUserData list;
        ASSERT_OK(HostUserDataNew(list.Out()));
        HostTestControls().failedAllocation.Arm(n);
        OwnedOffscreen drawn;
        const Result drawnResult = importer.Draw(drawn, 32);
        // Called even after a failed draw: one countdown runs over both calls, so once the draw
        // gets through, larger n reach the metadata's allocations.
        const Result metadata = Call(importer, importer::GetMetadata, list);
        // Has to be read before Arm(0), which disarms the countdown whether or not it struck.
        // Disarming comes before the checks, so that their own allocations cannot fail.
        const bool struck = !HostTestControls().failedAllocation.IsArmed();
        HostTestControls().failedAllocation.Arm(0);
        if (drawnResult == kOk) {
            EXPECT_TRUE(SameImage(ImageOf(drawn->pixMap), expected));
        }
        if (!struck) {
            EXPECT_OK(drawnResult);
            EXPECT_OK(metadata);
            EXPECT_GT(n, 50u);  // the draw needs many allocations, each of which was refused once
            break;
        }
    }
}

TEST_F(FlashPix, DecompressorLeavesTheSizeAndComparesWhatItRead) {
    const OwnedInstance codec = Open(kDecompressorType, "fpix"_cc);
    const OwnedDesc desc = NewDesc({.codecType = "fpix"_cc, .width = 8, .height = 8, .depth = 24});
    // An arbitrary value that must come back unchanged: the call succeeds but gives no size.
    uint32_t size = 77;
    EXPECT_OK(Call(codec, codec::CompressedImageSize, desc, nullptr, 0, nullptr, &size));
    EXPECT_EQ(size, 77u);
    // Nothing has been decompressed by this instance, so there is nothing for the description to
    // match. Starting from true shows that the call itself wrote the false.
    bool same = true;
    EXPECT_OK(Call(codec, codec::CompareDescriptions, desc, &same));
    EXPECT_FALSE(same);
}

}  // namespace
}  // namespace zv::test
