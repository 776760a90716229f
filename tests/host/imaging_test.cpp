// Copying pixels, decompressing, JPEG input and playing pictures.
#include "frame/pixel_rows.h"
#include "tests/support/file_builder.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

using Imaging = HostTest;

// Checks drawing into offscreens against results worked out by hand or by a second decoder. The
// smaller tests go through Copied and Greys, which turn lists of levels into maps and back; the
// others build compressed data, JPEG files or picture opcodes byte by byte and have the host draw
// them. Damaged variants of the same data follow the good ones, so that each error is seen to come
// from the damage alone.
Image Copied(const Image& source, const Image& under, GraphicsMode mode = GraphicsMode::kCopy) {
    const OwnedOffscreen from = OffscreenOf(source), to = OffscreenOf(under);
    Must(HostDrawCopyPixels(from->pixMap, to->pixMap, from->portRect, to->portRect, mode));
    return ImageOf(to->pixMap);
}

// The height follows from the count of values, which must be a multiple of the width: 8 values at
// width 4 make 2 rows. The list is taken by value, so rewriting it leaves the caller's alone.
Image Greys(int width, std::vector<uint32_t> values) {
    for (uint32_t& value : values) value = Pixel(value, value, value);
    return {width, static_cast<int>(values.size()) / width, values};
}

TEST_F(Imaging, AColourThatAFormatHoldsArrivesExactly) {
    for (const PixelFormat format :
         std::initializer_list<PixelFormat>{1, 2, 4, 8, 16, 33, 34, 36, 40, kLittle555, kLittle565, kGrey16,
                                            kAlphaGrey16, kRGB48, kARGB64}) {
        // The noise is made in the format itself, so its colours are ones that the format can
        // hold. At one bit a pixel, a width of 37 also ends each row inside a byte.
        const Image image = ImageOf(NoiseOffscreen(format, 37, 20)->pixMap);
        EXPECT_TRUE(SameImage(ImageOf(OffscreenOf(image, format)->pixMap), image)) << format;
    }
    // These are compared by their bytes, because an Image holds 8 bits a channel and would hide a
    // loss in the low byte.
    const OwnedOffscreen wide = NoiseOffscreen(kRGB48, 5, 3), wider = NewOffscreen(kARGB64, 5, 3);
    const OwnedOffscreen back = NewOffscreen(kRGB48, 5, 3);
    ASSERT_OK(HostDrawCopyPixels(wide->pixMap, wider->pixMap, wide->portRect, wide->portRect));
    ASSERT_OK(HostDrawCopyPixels(wider->pixMap, back->pixMap, wide->portRect, wide->portRect));
    EXPECT_EQ(RowBytesOf(back->pixMap), RowBytesOf(wide->pixMap));
}

TEST_F(Imaging, ReducingAveragesAndEnlargingInterpolates) {
    // Each target pixel averages a square of four: (0 + 100 + 200 + 100) / 4 = 100 and (10 + 10 +
    // 30 + 30) / 4 = 20.
    EXPECT_EQ(Copied(Greys(4, {0, 100, 10, 10, 200, 100, 30, 30}), Greys(2, {0, 0})), Greys(2, {100, 20}));
    // The centres of the four target pixels fall at -0.25, 0.25, 0.75 and 1.25 in the source. The
    // outer two are held to the edge pixels, and the inner two mix 0 and 200 into 50 and 150.
    EXPECT_EQ(Copied(Greys(2, {0, 200}), Greys(4, {0, 0, 0, 0})), Greys(4, {0, 50, 150, 200}));
}

// Between maps of 16-bit samples a scaled copy keeps all 16 bits, where rows of ARGB would keep the high
// byte.
TEST_F(Imaging, ScalingKeepsSixteenBitSamples) {
    const auto wide = [](PixelFormat format, int width, const Data& samples) {
        OwnedOffscreen map = NewOffscreen(format, width, 1);
        // The samples go into the row as they stand, high byte first, and must not be longer than
        // the row.
        std::ranges::copy(samples, RowsOf(map->pixMap)[0]);
        return map;
    };
    // The averages differ from their sources in the low byte: 0x1000 and 0x1002 give 0x1001, and
    // 0x1234 and 0x1236 give 0x1235. The enlarged greys fall at a quarter and three quarters of
    // 0x8000, which are 0x2000 and 0x6000.
    const struct {
        PixelFormat from;
        Data samples;
        PixelFormat to;
        int width;
        Data wanted;
    } cases[] = {
        {kRGB48,
         {0x10, 0x00, 0x80, 0x00, 0x00, 0x01, 0x10, 0x02, 0x80, 0x04, 0x00, 0x03},
         kRGB48,
         1,
         {0x10, 0x01, 0x80, 0x02, 0x00, 0x02}},
        {kGrey16, {0x00, 0x00, 0x80, 0x00}, kGrey16, 4, {0x00, 0x00, 0x20, 0x00, 0x60, 0x00, 0x80, 0x00}},
        {kGrey16, {0x12, 0x34, 0x12, 0x36}, kARGB64, 1, {0xFF, 0xFF, 0x12, 0x35, 0x12, 0x35, 0x12, 0x35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const OwnedOffscreen from = wide(c.from, 2, c.samples), to = NewOffscreen(c.to, c.width, 1);
        ASSERT_OK(HostDrawCopyPixels(from->pixMap, to->pixMap, from->portRect, to->portRect));
        EXPECT_EQ(RowBytesOf(to->pixMap), c.wanted);
    }
}

TEST_F(Imaging, BlendsInThreeModes) {
    // An alpha of 51 is a fifth, so 80 of the 100 beneath remains. Straight alpha adds 220 / 5 =
    // 44, giving 124. Premultiplied with white, the source already holds 204 of white, so 16 is
    // added, giving 96. Premultiplied with black, 220 is added whole, and 300 is held to 255.
    const Image over{1, 1, {Pixel(220, 220, 220, 51)}};
    EXPECT_EQ(Copied(over, Greys(1, {100}), GraphicsMode::kStraightAlpha), Greys(1, {124}));
    EXPECT_EQ(Copied(over, Greys(1, {100}), GraphicsMode::kPremultipliedWhite), Greys(1, {96}));
    EXPECT_EQ(Copied(over, Greys(1, {100}), GraphicsMode::kPremultipliedBlack), Greys(1, {255}));
}

TEST_F(Imaging, RawDataRoundTripsAtEveryDepthHoweverItIsDelivered) {
    for (const DepthCode depth : {1, 2, 4, 8, 16, 24, 32, 33, 34, 36, 40}) {
        const OwnedOffscreen source = NoiseOffscreen(depth, 203, 90);
        const CompressRequest request{.source = &source->pixMap,
                                      .sourceRect = source->portRect,
                                      .depth = depth,
                                      .codecType = "raw "_cc};
        uint32_t size = 0;
        ASSERT_OK(HostImgMaxCompressedSize(request, &size));
        // The bound is the exact size for raw data, which is why one byte less is refused below.
        Data data(size);
        const OwnedDesc desc = NewDesc({});
        ASSERT_OK(HostImgCompressEx(request, desc, data));
        // The same data and the same cut are tried under each way of handing data over, as each
        // may take its own path through the decompressor.
        ForEachDelivery([&] {
            Image image;
            ASSERT_OK(Decompress(desc, data, &image));
            EXPECT_TRUE(SameImage(image, ImageOf(source->pixMap))) << depth;
            EXPECT_EQ(Decompress(desc, Bytes(data).first(size - 1), &image), kBadImageData);
        });
    }
}

TEST_F(Imaging, DecompressionIsRotatedAndClipped) {
    const OwnedDesc desc = NewDesc({.codecType = "raw "_cc, .width = 3, .height = 2, .depth = 40});
    // At this depth 255 is black, so the bytes stand for the greys 0, 10, 20 and 30, 40, 50.
    const Data data{255, 245, 235, 225, 215, 205};
    // A point (x, y) goes to (2 - y, x): the upper row becomes the right column and the lower row
    // the left one. The rows are then 30 0, 40 10 and 50 20, and the mask of two rows keeps the
    // last from being drawn over the 9s.
    const HostMatrix quarterTurn{{{0, kFixedOne, 0}, {-kFixedOne, 0, 0}, {2 * kFixedOne, 0, kFractOne}}};
    const OwnedOffscreen target = OffscreenOf(Greys(2, {9, 9, 9, 9, 9, 9}));
    OwnedRegion mask;
    ASSERT_OK(HostDrawRectRegion(HostRect::OfSize(2, 2), mask.Out()));
    ASSERT_OK(HostImgDecompressEx(
        {.desc = desc, .data = data, .destination = &target->pixMap, .matrix = &quarterTurn, .mask = mask}));
    EXPECT_EQ(ImageOf(target->pixMap), Greys(2, {30, 0, 40, 10, 9, 9}));

    desc->width = -3;
    EXPECT_EQ(HostImgDecompressEx({.desc = desc, .data = data, .destination = &target->pixMap}),
              kBadImageDesc);
}

TEST_F(Imaging, ReadsJPEGFilesAndReportsOneThatIsCutShort) {
    for (const bool isGrey : {false, true}) {
        const Data file = WriteJPEG(ImageOf(NoiseOffscreen(24, 301, 200)->pixMap), isGrey);
        ForEachDelivery([&] { EXPECT_TRUE(SameImage(Importer("JPEG"_cc, file).Drawn(), ReadJPEG(file))); });

        Image image;
        // The last two bytes are the end marker, and a file that lacks just those still draws.
        // Half a file does not.
        EXPECT_OK(Importer("JPEG"_cc, Bytes(file).first(file.size() - 2)).Draw(&image));
        EXPECT_EQ(Importer("JPEG"_cc, Bytes(file).first(file.size() / 2)).Draw(&image), kBadImageData);
        EXPECT_EQ(Call(Importer("JPEG"_cc, file), importer::SetImageIndex, 2), kBadParameter);
    }
}

// The levels land where JPEG programs have them, and a number on their scale comes back whole.
TEST_F(Imaging, TheJPEGCompressorTakesQualitiesAsJPEGProgramsDo) {
    for (uint32_t scale = 0; scale <= 100; ++scale)
        EXPECT_EQ(ScaleOfQuality(QualityOfScale(scale)), std::max(scale, 1u)) << scale;
    const OwnedOffscreen source = NoiseOffscreen(32, 40, 24);
    for (const auto& [quality, scale] :
         std::initializer_list<std::pair<uint32_t, int>>{{0, 1},
                                                         {256, 38},
                                                         {kNormalQuality, 75},
                                                         {640, 83},
                                                         {kHighQuality, 90},
                                                         {kMaxQuality, 100},
                                                         {kLosslessQuality, 100}}) {
        const CompressRequest request{.source = &source->pixMap,
                                      .sourceRect = source->portRect,
                                      .quality = quality,
                                      .codecType = "jpeg"_cc};
        uint32_t size = 0;
        ASSERT_OK(HostImgMaxCompressedSize(request, &size));
        Data file(size);
        const OwnedDesc desc = NewDesc({});
        ASSERT_OK(HostImgCompressEx(request, desc, file));
        // The buffer has the size of the bound, so the file proper is its first dataSize bytes.
        EXPECT_EQ(JPEGQualityOf(Bytes(file).first(desc->dataSize)), scale) << quality;
    }
}

TEST_F(Imaging, AProfileIsKnownByItsHeader) {
    const Data profile = MakeProfile(300);
    Data longer = profile;
    // Bytes after the end of the profile are allowed.
    longer.resize(400);
    Data wrongSignature = profile;
    wrongSignature[36] = 'b';
    Data tooLong = profile;
    // The length is stored high byte first, as 00 00 01 2C for 300. With a 2 in the third byte it
    // claims 556, more than there is.
    tooLong[2] = 2;
    Data tiff = FileBuilder().Text("MM").U16(42).U32(8).Build();
    // Padded to the length of the good profile, so that its contents and not its size must rule it
    // out.
    tiff.resize(300);
    for (const auto& [data, isProfile] : {std::pair{profile, true},
                                          {longer, true},
                                          {wrongSignature, false},
                                          {tooLong, false},
                                          {tiff, false},
                                          {Data(40), false}}) {
        // Starts as the wrong answer, so a query that leaves it unset fails.
        bool fits = !isProfile;
        ASSERT_OK(HostImgProfileQuery(HandleOf(data), 0, &fits));
        EXPECT_EQ(fits, isProfile) << data.size() << " bytes";
    }
}

TEST_F(Imaging, PlaysPackedPixelsThroughAClipAndRefusesWhatItCannotDraw) {
    const HostRect frame = HostRect::OfSize(8, 2);
    FileBuilder picture;
    picture.U16(0).Rect(frame).U32(0x001102FF).U16(0x1A).Zeros(6).U16(0xA1).U16(1).U16(1).U16(0);
    // The clip is one column narrower than the frame, so the last pixel of each row stays white.
    picture.U16(0x01).U16(10).Rect(HostRect::OfSize(7, 2));
    picture.U16(0x98).U16(0x8008).Rect(frame).Zeros(18).U16(8).U16(1).Zeros(14);
    // The colour table lists entry 1 before entry 0, so entries must be found by their stored
    // value and not their position: 1 is grey 16 and 0 is grey 32.
    picture.U32(0)
        .U16(0)
        .U16(1)
        .U16(1)
        .U16(0x1010)
        .U16(0x1010)
        .U16(0x1010)
        .U16(0)
        .U16(0x2020)
        .U16(0x2020)
        .U16(0x2020);
    // Each row starts with its count of packed bytes. In the first, F9 repeats index 1 eight
    // times. In the second, 1 introduces the two literals 1 and 0, and FB repeats index 1 six
    // times.
    picture.Rect(frame).Rect(frame).U16(0).Append(Data{2, 0xF9, 1, 5, 1, 1, 0, 0xFB, 1}).PadTo(2);

    const OwnedOffscreen target = NewOffscreen(32, 8, 2);
    const PortScope scope(target);
    ASSERT_OK(HostDrawEraseRect(frame));
    // Without the closing opcode 0xFF, the picture counts as cut short.
    EXPECT_EQ(HostDrawPlayPicture(HandleOf(picture.Build()), frame), kBadImageData);
    // The opcode is added to a copy, because the picture itself is extended differently below.
    EXPECT_OK(HostDrawPlayPicture(HandleOf(FileBuilder(picture).U16(0xFF).Build()), frame));
    EXPECT_EQ(ImageOf(target->pixMap),
              Greys(8, {16, 16, 16, 16, 16, 16, 16, 255, 16, 32, 16, 16, 16, 16, 16, 255}));
    EXPECT_EQ(HostDrawPlayPicture(HandleOf(picture.U16(0x8201).U32(0).U16(0xFF).Build()), frame),
              kUnsupportedFeature);
}

// Rows of 202 to 250 bytes come from some writers with their counts in words, which no reader of the standard
// could mistake: a count byte of 0 would pack a row into nothing.
TEST_F(Imaging, PlaysPackedRowsWhoseCountsAreWords) {
    const HostRect frame = HostRect::OfSize(210, 1);
    const auto pictureWith = [&](Data count) {
        FileBuilder picture;
        picture.U16(0).Rect(frame).U32(0x001102FF);
        picture.U16(0x98).U16(0x8000 | 210).Rect(frame).Zeros(18).U16(8).U16(1).Zeros(14);
        picture.U32(0).U16(0).U16(1);
        picture.U16(0).U16(0x1010).U16(0x1010).U16(0x1010).U16(1).U16(0x2020).U16(0x2020).U16(0x2020);
        picture.Rect(frame)
            .Rect(frame)
            .U16(0)
            .Append(count)
            .Append(Data{0x81, 1, 0xAF, 1})
            .PadTo(2)
            .U16(0xFF);
        return HandleOf(picture.Build());
    };
    // The same row comes once with a byte count and once with a word. Its four bytes are two runs
    // of index 1: 0x81 repeats it 128 times and 0xAF 82 times, 210 in all.
    for (const Data& count : {Data{4}, Data{0, 4}}) {
        const OwnedOffscreen target = NewOffscreen(32, 210, 1);
        const PortScope scope(target);
        ASSERT_OK(HostDrawPlayPicture(pictureWith(count), frame));
        EXPECT_EQ(ImageOf(target->pixMap), Greys(210, std::vector<uint32_t>(210, 32)));
    }
}

}  // namespace
}  // namespace zv::test
