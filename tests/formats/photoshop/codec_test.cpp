/*
 * Builds small Photoshop files in memory from noise planes, draws them through an importer or
 * straight through the host's decompressor, and compares the pixels with images that the tests
 * work out for themselves. Image index 1 is the composite and 2 the first layer, so one file can
 * be drawn both ways. Most expectations come from the bytes stored in the file, so that rounding
 * done while a file is prepared does not count as a decoding error. Host-wide test controls, such
 * as the memory limit, outlive a call and have to be reset before an assertion can leave the test.
 */
#include "frame/extensions.h"
#include "tests/formats/photoshop/psd_file.h"

namespace zv::test {
namespace {

constexpr FourCC kType = "8BPS"_cc;

// The seed depends on the size alone, so two calls with the same width and height give the same
// colours. When isOpaque is false the fourth random byte becomes the alpha, which brings in partly
// transparent pixels as well as opaque ones.
Image Noise(int width, int height, bool isOpaque = true) {
    const Data bytes = RandomBytes(4 * width * height, width * 7 + height);
    return MakeImage(width, height, [&](int x, int y) {
        const uint8_t* p = &bytes[4 * (size_t(y) * width + x)];
        return Pixel(p[0], p[1], p[2], isOpaque ? 255 : p[3]);
    });
}

// Spreads the red of each pixel over its three colours and leaves the alpha behind. Red is the
// first plane that ChannelsOf yields, so this is the picture expected from a file that stores just
// that plane as grey.
Image Greys(const Image& image) {
    Image grey = image;
    for (uint32_t& pixel : grey.pixels)
        pixel = Pixel(pixel >> 16 & 0xFF, pixel >> 16 & 0xFF, pixel >> 16 & 0xFF);
    return grey;
}

// The flag has to agree with the compression field of the same PSDFile, where false converts to 0
// (raw) and true to 1 (packed). A mismatch would have the row sizes read as samples, or samples as
// row sizes.
Data CompositeOf(const Channels& channels, bool isPacked) {
    return isPacked ? PackedPlanes(channels) : RawPlanes(channels);
}

// Choosing the image has to succeed, so the result handed back is that of the drawing alone. The
// pixels are dropped, as the callers only compare the result code.
Result DrawResult(const Data& file, uint32_t image = 1) {
    const Importer importer(kType, file);
    Must(Call(importer, importer::SetImageIndex, image));
    Image drawn;
    return importer.Draw(&drawn);
}

using PhotoShop_CD = HostTest;

TEST_F(PhotoShop_CD, DrawsRawAndPackedCompositesOfEveryModeHoweverTheDataComes) {
    const Image colour = Noise(131, 5);  // packed rows of two packets
    const Image translucent = Noise(9, 4, false);
    const Image grey = Greys(colour);

    Data palette(768);
    // The palette is planar: 256 reds, then 256 greens, then 256 blues. Entry 253 is therefore red
    // 253, green 2 and blue 126, read from offsets 253, 509 and 765. Three different ramps make a
    // mix-up of the planes visible.
    for (int i = 0; i < 256; ++i) palette[i] = i, palette[256 + i] = 255 - i, palette[512 + i] = i / 2;
    const Channels indices{{Data{0, 1, 2}, Data{253, 254, 255}}};
    const Image indexed = MakeImage(3, 2, [](int x, int y) {
        // Gives 0, 1, 2 in the first row and 253, 254, 255 in the second, the same indices as
        // stored above, so both ends of the palette are looked up.
        const int i = 253 * y + x;
        return Pixel(i, 255 - i, i / 2);
    });

    // Ten pixels a row take two bytes; a set bit is black.
    const Channels bits{{Data{0x80, 0x40}, Data{0x7F, 0xC0}}};
    // The highest bit is the leftmost pixel. 0x80 0x40 sets pixels 0 and 9 of the first row; 0x7F
    // 0xC0 sets pixels 1 to 9 of the second. The low six bits of each second byte are padding and
    // must not turn into pixels.
    const Image bitmap = MakeImage(10, 2, [](int x, int y) {
        const bool isBlack = y == 0 ? x == 0 || x == 9 : x != 0;
        return isBlack ? Pixel(0, 0, 0) : Pixel(255, 255, 255);
    });

    for (const bool isPacked : {false, true}) {
        // Cases that leave out rows or columns lean on the defaults of PSDHeader, which have to
        // match the 3 by 2 indexed image and the two rows of the bitmap. The wanted images are
        // held by reference, so they must outlive the table.
        const struct {
            const char* name;
            PSDHeader header;
            Channels channels;
            Data colorData;
            const Image& wanted;
        } cases[] = {
            {"RGB", {.channels = 3, .rows = 5, .columns = 131}, ChannelsOf(colour, 3), {}, colour},
            {"RGBA", {.channels = 4, .rows = 4, .columns = 9}, ChannelsOf(translucent, 4), {}, translucent},
            {"grey", {.channels = 1, .rows = 5, .columns = 131, .mode = 1}, ChannelsOf(colour, 1), {}, grey},
            {"indexed", {.channels = 1, .mode = 2}, indices, palette, indexed},
            {"bitmap", {.channels = 1, .columns = 10, .bits = 1, .mode = 0}, bits, {}, bitmap},
        };
        for (const auto& c : cases) {
            const Data file = PSDFile{.header = c.header,
                                      .colorData = c.colorData,
                                      .compression = isPacked,
                                      .image = CompositeOf(c.channels, isPacked)}
                                  .Build();
            const Importer importer(kType, file);
            ForEachDelivery([&] {
                EXPECT_TRUE(SameImage(importer.Drawn(), c.wanted))
                    << c.name << (isPacked ? " packed" : " raw");
            });
        }
    }
}

TEST_F(PhotoShop_CD, ALayerLeadsWithItsTransparencyAndMayMixRawAndPackedChannels) {
    const Image layer = Noise(4, 3, false);
    const Channels planes = ChannelsOf(layer, 4);
    // The rectangle is 4 wide (2 to 6) and 3 high (1 to 4), the size of the noise. The first
    // argument of LayerChannel is the compression of that one channel, so raw and packed data
    // alternate within a single layer and the decoder has to choose afresh for each channel.
    const PSDLayer record{.top = 1,
                          .left = 2,
                          .bottom = 4,
                          .right = 6,
                          .channels = {{-1, LayerChannel(0, planes[3])},
                                       {0, LayerChannel(1, planes[0])},
                                       {1, LayerChannel(1, planes[1])},
                                       {2, LayerChannel(0, planes[2])}}};
    const Data file =
        PSDFile{.header = {.channels = 3}, .layers = LayerSection({record}), .image = Data(18)}.Build();
    const Importer importer(kType, file);
    ASSERT_OK(Call(importer, importer::SetImageIndex, 2));
    ForEachDelivery([&] {
        OwnedOffscreen drawn;
        ASSERT_OK(importer.Draw(drawn, 32));
        // The layer keeps its place in the document: the port starts at row 1, column 2, not at
        // the origin. Code that assumed a zero origin would draw these pixels in the wrong place.
        EXPECT_EQ(drawn->portRect, HostRect::Of(1, 2, 4, 6));
        EXPECT_TRUE(SameImage(ImageOf(drawn->pixMap), layer));
    });
}

// The transparency is the alpha in every mode, whatever the order of the channels, and masks at rectangles
// of their own are passed over.
TEST_F(PhotoShop_CD, ALayersChannelsAreTakenByTheirIdsInEveryMode) {
    const Image layer = Noise(5, 3, false);
    const Channels planes = ChannelsOf(layer, 4);
    const std::vector<Data>& alpha = planes[3];
    // A rectangle of one pixel followed by two single bytes. It matches userMask below, which
    // holds one row of one byte, while the layer itself is 5 by 3. Skipping that channel therefore
    // cannot rely on the layer's size.
    const Data mask = FileBuilder().U32(0).U32(0).U32(1).U32(1).U8(0).U8(0).Build();
    // A user mask and a real user mask, each with a rectangle of its own.
    const Data secondMask = FileBuilder().Append(mask).U8(0).U8(255).U32(1).U32(1).U32(5).U32(8).Build();
    const Data userMask = LayerChannel(1, {Data{7}});
    const Data realMask = LayerChannel(0, std::vector<Data>(4, Data(7, 9)));
    // Takes the black ink off a stored light value without going below zero. With black 55, a
    // stored 200 becomes 145 and a stored 40 becomes 0.
    const auto light = [](int stored, int black) { return std::max(stored, black) - black; };

    const struct {
        const char* name;
        uint16_t mode;
        std::vector<std::pair<int16_t, Data>> channels;
        Data mask;
        Image wanted;
    } cases[] = {
        {"RGB",
         3,
         {{0, LayerChannel(1, planes[0])},
          {1, LayerChannel(0, planes[1])},
          {2, LayerChannel(1, planes[2])},
          {-1, LayerChannel(1, alpha)}},
         {},
         layer},
        {"RGB with two masks",
         3,
         {{0, LayerChannel(1, planes[0])},
          {-2, userMask},
          {1, LayerChannel(0, planes[1])},
          {-1, LayerChannel(1, alpha)},
          {2, LayerChannel(1, planes[2])},
          {-3, realMask}},
         secondMask,
         layer},
        {"grey",
         1,
         {{0, LayerChannel(1, planes[0])}, {-1, LayerChannel(1, alpha)}, {-2, userMask}},
         mask,
         MakeImage(5, 3,
                   [&](int x, int y) {
                       // Channel 0 of this case is planes[0], the red of the noise, hence the
                       // shift by 16. The duotone case below stores planes[1] instead and so reads
                       // the green with a shift by 8.
                       const uint32_t grey = layer.At(x, y) >> 16 & 0xFF;
                       return Pixel(grey, grey, grey, layer.At(x, y) >> 24);
                   })},
        {"duotone",
         8,
         {{-1, LayerChannel(0, alpha)}, {0, LayerChannel(1, planes[1])}},
         {},
         MakeImage(5, 3,
                   [&](int x, int y) {
                       const uint32_t grey = layer.At(x, y) >> 8 & 0xFF;
                       return Pixel(grey, grey, grey, layer.At(x, y) >> 24);
                   })},
        {"CMYK",
         4,
         {{0, LayerChannel(1, planes[0])},
          {1, LayerChannel(1, planes[1])},
          {2, LayerChannel(0, planes[2])},
          {3, LayerChannel(1, planes[1])},
          {-1, LayerChannel(1, alpha)}},
         {},
         MakeImage(5, 3,
                   [&](int x, int y) {
                       const uint32_t pixel = layer.At(x, y);
                       // The black channel (id 3) reuses planes[1], so black comes from the
                       // pixel's green. A stored 200 means 55 of black, which leaves 145 of the
                       // green itself. The expectation has to follow if the plane for id 3
                       // changes.
                       const int black = 255 - (pixel >> 8 & 0xFF);
                       return Pixel(light(pixel >> 16 & 0xFF, black), light(pixel >> 8 & 0xFF, black),
                                    light(pixel & 0xFF, black), pixel >> 24);
                   })},
    };
    for (const auto& c : cases) {
        // The number of colours that the mode needs, without the transparency or the masks, which
        // belong to the layer only. It also sizes the blank raw composite: 15 bytes, one per pixel
        // of 5 by 3, for each channel.
        const uint16_t colours = c.mode == 3 ? 3 : c.mode == 4 ? 4 : 1;
        const PSDLayer record{.bottom = 3, .right = 5, .channels = c.channels, .mask = c.mask};
        const Data file = PSDFile{.header = {.channels = colours, .rows = 3, .columns = 5, .mode = c.mode},
                                  .colorData = c.mode == 8 ? Data(20) : Data{},
                                  .layers = LayerSection({record}),
                                  .image = Data(colours * 15)}
                              .Build();
        const Importer importer(kType, file);
        ASSERT_OK(Call(importer, importer::SetImageIndex, 2));
        OwnedDesc desc;
        EXPECT_OK(Call(importer, importer::GetImageDesc, desc.Out()));
        // The depth is 32 even for grey and duotone, because each of these layers has a
        // transparency channel. The check for an empty desc is needed since EXPECT_OK carries on
        // after a failure, and reading through a null description would end the whole run.
        EXPECT_EQ(desc ? desc->depth : 0, 32) << c.name;
        ForEachDelivery([&] {
            Image drawn;
            EXPECT_OK(importer.Draw(&drawn));
            EXPECT_TRUE(SameImage(drawn, c.wanted)) << c.name;
        });
    }
}

// The rows of the channels that are drawn begin after the sizes of all rows, and the rows of every channel
// before them.
TEST_F(PhotoShop_CD, ACompositeMayHoldMoreChannelsThanItDraws) {
    const Image image = Noise(6, 4, false);
    Channels channels = ChannelsOf(image, 4);
    // Adds 26 channels of noise to the four of the image. Each has its own seed and 24 bytes, cut
    // into 4 rows of 6. With 30 channels of 4 rows, 120 two-byte row sizes come first, so the
    // packed rows begin 240 bytes after the compression word. Counting only the four drawn
    // channels would start in the middle of the sizes.
    for (uint32_t seed = 0; channels.size() < 30; ++seed) {
        const Data noise = RandomBytes(24, seed);
        channels.push_back({});
        for (int y = 0; y < 4; ++y)
            channels.back().push_back(Data(noise.begin() + 6 * y, noise.begin() + 6 * y + 6));
    }
    const Data file = PSDFile{.header = {.channels = 30, .rows = 4, .columns = 6},
                              .compression = 1,
                              .image = PackedPlanes(channels)}
                          .Build();
    ForEachDelivery([&] { EXPECT_TRUE(SameImage(Importer(kType, file).Drawn(), image)); });
}

// A file that says that the composite holds the merged transparency stores its colours over white.
TEST_F(PhotoShop_CD, AMergedTransparencyIsTakenOutOfTheWhite) {
    const Image straight = Noise(7, 3, false);
    // Undoes the blend over white: stored = colour * alpha / 255 + 255 - alpha, solved for the
    // colour. At alpha 128 a stored 227 gives (227 - 127) * 255 / 128, rounded to 199. At alpha 0
    // no colour can be recovered, and the division has to be avoided, so the stored value stands.
    const auto unmatted = [](uint32_t stored, uint32_t alpha) {
        if (alpha == 0) return stored;
        const double colour = (double(stored) - (255.0 - alpha)) * 255.0 / alpha;
        return uint32_t(std::lround(std::clamp(colour, 0.0, 255.0)));
    };
    // Stored colours over white, and the same with grey.
    Image matted = straight;
    for (uint32_t& pixel : matted.pixels) {
        const uint32_t alpha = pixel >> 24;
        const auto over = [&](int shift) {
            // Adding 127 before the division rounds to the nearest value. Colour 200 at alpha 128
            // is stored as 227, which unmatted turns back into 199, not 200. That loss is why the
            // expectation is computed from the matted image and not from the straight one.
            return ((pixel >> shift & 0xFF) * alpha + 255 * (255 - alpha) + 127) / 255;
        };
        pixel = Pixel(over(16), over(8), over(0), alpha);
    }
    const auto drawnOf = [&](const Image& stored, bool isGrey) {
        return MakeImage(7, 3, [&](int x, int y) {
            const uint32_t pixel = stored.At(x, y);
            const uint32_t alpha = pixel >> 24;
            const uint32_t red = unmatted(pixel >> 16 & 0xFF, alpha);
            if (isGrey) return Pixel(red, red, red, alpha);
            return Pixel(red, unmatted(pixel >> 8 & 0xFF, alpha), unmatted(pixel & 0xFF, alpha), alpha);
        });
    };
    const Channels colour = ChannelsOf(matted, 4);
    const Channels grey{colour[0], colour[3]};
    // The layer is never drawn here. It is in the file because the statement about the merged
    // transparency travels in the layer section, which LayerSection writes from its second
    // argument.
    const PSDLayer layer{.bottom = 3, .right = 7, .channels = {{0, LayerChannel(0, colour[0])}}};
    for (const bool isMerged : {false, true}) {
        for (const bool isGrey : {false, true}) {
            const Data file = PSDFile{.header = {.channels = uint16_t(isGrey ? 2 : 4),
                                                 .rows = 3,
                                                 .columns = 7,
                                                 .mode = uint16_t(isGrey ? 1 : 3)},
                                      .layers = LayerSection({layer}, isMerged),
                                      .compression = 1,
                                      .image = PackedPlanes(isGrey ? grey : colour)}
                                  .Build();
            const Importer importer(kType, file);
            SCOPED_TRACE(std::string(isGrey ? "grey" : "RGB") + (isMerged ? ", merged" : ""));
            // Without that statement the fourth RGB channel is still the alpha, but the colours
            // next to it are taken as they are stored, with no white removed.
            if (!isMerged) {
                // Without the merged transparency a second grey channel is no alpha.
                const Image wanted = isGrey ? Greys(matted) : matted;
                EXPECT_TRUE(SameImage(importer.Drawn(), wanted));
                continue;
            }
            ForEachDelivery([&] { EXPECT_TRUE(SameImage(importer.Drawn(), drawnOf(matted, isGrey))); });
            // Drawing with premultiplied white takes the stored colours as they are: over white, they come
            // back.
            if (isGrey) continue;
            ASSERT_OK(Call(importer, importer::SetGraphicsMode, GraphicsMode::kPremultipliedWhite));
            // The comparison allows a difference of one, since taking the white out and putting it
            // back can each round. The importer is made anew for each pair of flags, so this
            // graphics mode does not reach the next pass.
            EXPECT_TRUE(SameImage(importer.Drawn(), Opaque(matted), 1));
        }
    }
}

// Photoshop stores 255 for no ink; the host's CMYK decompressor takes the inks to colour.
TEST_F(PhotoShop_CD, TheInksOfACMYKLayerFollowItsTransparency) {
    // Worked through by column: the second pixel has black 255 - 250 = 5, which gives 60 - 5 = 55,
    // 123 and 195. The third has black 250, which leaves 5, 0 and 0, so the limit at zero is
    // reached as well.
    const Channels inks{{Data{0, 60, 255}}, {Data{255, 128, 30}}, {Data{10, 200, 90}}, {Data{255, 250, 5}}};
    const PSDLayer layer{.bottom = 1,
                         .channels = {{-1, LayerChannel(1, {Data{255, 255, 255}})},
                                      {0, LayerChannel(1, inks[0])},
                                      {1, LayerChannel(0, inks[1])},
                                      {2, LayerChannel(1, inks[2])},
                                      {3, LayerChannel(1, inks[3])}}};
    const Data file = PSDFile{.header = {.channels = 4, .rows = 1, .mode = 4},
                              .layers = LayerSection({layer}),
                              .compression = 1,
                              .image = PackedPlanes(inks)}
                          .Build();
    const Importer importer(kType, file);
    const Image wanted = MakeImage(3, 1, [&](int x, int) {
        const int black = 255 - inks[3][0][x];
        const auto light = [&](int c) { return std::max<int>(inks[c][0][x], black) - black; };
        return Pixel(light(0), light(1), light(2));
    });
    EXPECT_TRUE(SameImage(importer.Drawn(), wanted));
    // The layer holds the same inks under a transparency of 255 throughout, so the picture
    // expected of the composite serves for it too. If the transparency, which comes first, were
    // mistaken for an ink, the other inks would move by one place.
    ASSERT_OK(Call(importer, importer::SetImageIndex, 2));
    EXPECT_TRUE(SameImage(importer.Drawn(), wanted));
}

TEST_F(PhotoShop_CD, SixteenBitSamplesStayWholeInAWideDestination) {
    const Channels samples{
        {Data{0x12, 0x34, 0xFF, 0x01}}, {Data{0x56, 0x78, 0x00, 0xFF}}, {Data{0x9A, 0xBC, 0x80, 0x80}}};
    const Data file =
        PSDFile{
            .header = {.rows = 1, .columns = 2, .bits = 16}, .compression = 1, .image = PackedPlanes(samples)}
            .Build();
    const Importer importer(kType, file);
    OwnedOffscreen wide;
    ASSERT_OK(importer.Draw(wide, kRGB48));
    // The file keeps whole planes, the destination whole pixels: the first samples of the three
    // planes, 0x1234, 0x5678 and 0x9ABC, come to stand side by side. Both bytes of a sample must
    // survive the move.
    EXPECT_EQ(RowBytesOf(wide->pixMap),
              (Data{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0x01, 0x00, 0xFF, 0x80, 0x80}));
    // Drawn at eight bits, a sample keeps its high byte. 0x00FF is expected as 0x00, where
    // rounding to the nearest value would give 0x01.
    EXPECT_TRUE(SameImage(importer.Drawn(), MakeImage(2, 1, [](int x, int) {
                              return x == 0 ? Pixel(0x12, 0x56, 0x9A) : Pixel(0xFF, 0x00, 0x80);
                          })));
}

// The importer's grey images, whose descriptions also carry the grey table, reach a wide destination whole.
TEST_F(PhotoShop_CD, SixteenBitGreysStayWholeInAWideDestination) {
    const Data grey{0x12, 0x34, 0xFF, 0x01}, alpha{0xFF, 0xFF, 0xFF, 0xFF};  // opaque: no white to take out
    const struct {
        uint16_t channels;
        PixelFormat format;
        Data wanted;
    } cases[] = {
        {1, kGrey16, grey},
        {2, kAlphaGrey16, Data{0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const Channels planes = c.channels == 1 ? Channels{{grey}} : Channels{{grey}, {alpha}};
        const Data file =
            PSDFile{.header = {.channels = c.channels, .rows = 1, .columns = 2, .bits = 16, .mode = 1},
                    .layers = LayerSection({PSDLayer{}}, true),  // the alpha is merged
                    .image = RawPlanes(planes)}
                .Build();
        const Importer importer(kType, file);
        OwnedOffscreen wide;
        ASSERT_OK(importer.Draw(wide, c.format));
        EXPECT_EQ(RowBytesOf(wide->pixMap), c.wanted);
        EXPECT_TRUE(SameImage(importer.Drawn(), MakeImage(2, 1, [&](int x, int) {
                                  const uint8_t value = grey[2 * x];
                                  return Pixel(value, value, value);
                              })));
    }
}

// A description that only a file of the host's own could pair with this data.
TEST_F(PhotoShop_CD, WideGreyWithAlphaIsAlphaThenGrey) {
    // The description is put together by hand, without a file or an importer, and has to agree
    // with the bytes below: 16 bits a sample and two channels, for two pixels, make the 8 bytes of
    // planes.
    OwnedDesc desc = NewDesc({.codecType = kType, .width = 2, .height = 1, .depth = 32});
    ASSERT_OK(AddWordExtension(desc, kColorSpaceExtension, kAlphaGrey16));
    ASSERT_OK(HostImgDescAddExtension(desc, Data{0, 16}, "rgbs"_cc));
    ASSERT_OK(HostImgDescAddExtension(desc, Data{0, 2}, "chct"_cc));
    const Data planes{0x10, 0x11, 0x20, 0x21, 0xA0, 0xA1, 0xB0, 0xB1};  // grey, then alpha
    OwnedOffscreen drawn;
    ASSERT_OK(HostImgNewOffscreen(drawn.Out(), kAlphaGrey16, desc->Bounds()));
    ASSERT_OK(HostImgDecompressEx({.desc = desc, .data = planes, .destination = &drawn->pixMap}));
    EXPECT_EQ(RowBytesOf(drawn->pixMap), (Data{0xA0, 0xA1, 0x10, 0x11, 0xB0, 0xB1, 0x20, 0x21}));
}

TEST_F(PhotoShop_CD, RefusesDataThatIsShortOverlongOrOfAnUnknownKind) {
    const Channels three = ChannelsOf(Noise(3, 2), 3);
    Data truncated = PackedPlanes(three);
    // Cuts the last two bytes off the last row of blue, while the table of row sizes still counts
    // them.
    truncated.resize(truncated.size() - 2);
    Data overlong = PackedPlanes(three);
    // Three channels of two rows have six row sizes of two bytes each, so offset 12 is the header
    // of the first packet. A header of 9 stands for a literal of ten bytes, but the row has only
    // three pixels.
    overlong[12] = 9;  // the first row's literal claims ten bytes

    // The composite is complete, six raw bytes for 3 by 2 grey pixels, so a refusal can only come
    // from the layer. Its one channel is a compression word followed by zeros.
    const auto layerWith = [](uint16_t compression) {
        const PSDLayer layer{.channels = {{0, FileBuilder().U16(compression).Zeros(40).Build()}}};
        return PSDFile{
            .header = {.channels = 1, .mode = 1}, .layers = LayerSection({layer}), .image = Data(6)}
            .Build();
    };
    const struct {
        const char* name;
        Data file;
        uint32_t image;
        Result result;
    } cases[] = {
        {"truncated", PSDFile{.compression = 1, .image = truncated}.Build(), 1, kBadImageData},
        {"overlong", PSDFile{.compression = 1, .image = overlong}.Build(), 1, kBadImageData},
        {"raw and short", PSDFile{.image = Data(17)}.Build(), 1, kBadImageData},
        {"too few channels", PSDFile{.header = {.channels = 2}, .image = Data(12)}.Build(), 1, kBadImageData},
        {"zip", layerWith(2), 2, kUnsupportedFeature},
        {"zip with prediction", layerWith(3), 2, kUnsupportedFeature},
        {"unknown compression", layerWith(7), 2, kBadImageData},
    };
    for (const auto& c : cases) {
        ForEachDelivery([&] { EXPECT_EQ(DrawResult(c.file, c.image), c.result) << c.name; });
    }
}

// As a signed byte the header 0x80 is -128, and the usual rule of 1 - n copies gives 129. Common
// PackBits readers skip this header instead. The one run must fill the row exactly: at width 128
// it is one pixel too long, at 130 one too short, and both are refused.
TEST_F(PhotoShop_CD, TheRunHeaderMinus128Repeats129Times) {
    const auto file = [](uint32_t width) {
        const Data image = FileBuilder().U16(2).U8(0x80).U8(0x55).Build();
        return PSDFile{.header = {.channels = 1, .rows = 1, .columns = width, .mode = 1},
                       .compression = 1,
                       .image = image}
            .Build();
    };
    EXPECT_TRUE(SameImage(Importer(kType, file(129)).Drawn(),
                          MakeImage(129, 1, [](int, int) { return Pixel(0x55, 0x55, 0x55); })));
    EXPECT_EQ(DrawResult(file(128)), kBadImageData);
    EXPECT_EQ(DrawResult(file(130)), kBadImageData);
}

TEST_F(PhotoShop_CD, BlendsOverTheDestinationWithoutPassingWhite) {
    const Channels channels{
        {Data{200, 200, 200}}, {Data{100, 100, 100}}, {Data{0, 0, 0}}, {Data{0, 128, 255}}};
    const Data file =
        PSDFile{.header = {.channels = 4, .rows = 1}, .compression = 1, .image = PackedPlanes(channels)}
            .Build();
    const Importer importer(kType, file);
    // The middle pixel has alpha 128 over white. Straight alpha gives (200 * 128 + 255 * 127) /
    // 255 = 227. Premultiplied white first takes 127 off the stored colour, stopping at zero, so
    // 100 becomes 0 + 127 = 127. Premultiplied black adds 127 to the stored colour, and 200 + 127
    // stops at 255 where a plain byte would wrap round to 71.
    const struct {
        GraphicsMode mode;
        uint32_t half;
    } cases[] = {
        {GraphicsMode::kStraightAlpha, Pixel(227, 177, 127)},
        {GraphicsMode::kPremultipliedWhite, Pixel(200, 127, 127)},
        {GraphicsMode::kPremultipliedBlack, Pixel(255, 227, 127)},
    };
    for (const auto& c : cases) {
        ASSERT_OK(Call(importer, importer::SetGraphicsMode, c.mode));
        ForEachDelivery([&] {
            EXPECT_TRUE(SameImage(
                importer.Drawn(),
                MakeImage(3, 1,
                          [&](int x, int) {
                              return std::array{Pixel(255, 255, 255), c.half, Pixel(200, 100, 0)}[x];
                          })))
                << int(c.mode);
        });
    }
}

TEST_F(PhotoShop_CD, AStopFromTheProgressProcedureEndsTheDrawing) {
    const Importer importer(kType, PSDFile{.image = Data(18)}.Build());
    struct Count {
        int updates = 0;
        int ends = 0;
    } count;
    // The hook carries a pointer to count, so both have to live until the drawing is over. The
    // third update is refused, which means that even this image of 3 by 2 pixels has to report
    // progress at least three times.
    const ProgressHook stop{[](ProgressMessage message, Fixed, void* refCon) {
                                auto& seen = *static_cast<Count*>(refCon);
                                seen.updates += message == ProgressMessage::kUpdate;
                                seen.ends += message == ProgressMessage::kEnd;
                                return message == ProgressMessage::kUpdate && seen.updates == 3 ? kAborted
                                                                                                : kOk;
                            },
                            &count};
    ASSERT_OK(Call(importer, importer::SetProgressCallback, &stop));
    Image drawn;
    EXPECT_EQ(importer.Draw(&drawn), kAborted);
    // No update may follow the refused one, but the end message is still sent, exactly once, so
    // that a caller can take its progress display down after a stop.
    EXPECT_EQ(count.updates, 3);
    EXPECT_EQ(count.ends, 1);
}

// A file of the host's own can pair any description with any data.
TEST_F(PhotoShop_CD, TrustsNeitherItsDescriptionNorItsData) {
    // Each combination of size, depth, version, extensions and destination is decoded from the
    // same 20000 bytes. The pixels are not checked: what counts is that the call returns one of
    // the listed results and does not read or write out of bounds on the way.
    const Data random = RandomBytes(20000, 3);
    const Data zeros(20000);
    const std::vector<std::pair<FourCC, Data>> extras[] = {
        {},
        {{"chct"_cc, Data{0, 24}}},
        {{"chct"_cc, Data{0xFF, 0xFF}}},
        {{"rgbs"_cc, Data{0, 16}}, {"cspc"_cc, FileBuilder().U32(kARGB64).Build()}},
        {{"rgbs"_cc, Data{0, 16}}, {"cspc"_cc, FileBuilder().U32(kAlphaGrey16).Build()}},
        {{"cspc"_cc, FileBuilder().U32(kCMYK).Build()}, {"chct"_cc, Data{0, 5}}},
        {{"rgbs"_cc, Data{0, 4}}},
    };
    // One pixel leaves nearly the whole buffer unused. The other sizes have 24576 and 21000
    // pixels, more than the 20000 bytes, so raw planes of eight bits or more run out of data.
    for (const auto& [width, height] : {std::pair{1, 1}, {192, 128}, {3000, 7}}) {
        for (const DepthCode depth : {1, 8, 16, 24, 32, 40}) {
            for (const int16_t version : {0, 1, 3}) {
                for (const auto& extensions : extras) {
                    OwnedDesc desc = NewDesc({.codecType = kType,
                                              .codecVersion = version,
                                              .width = int16_t(width),
                                              .height = int16_t(height),
                                              .depth = depth});
                    for (const auto& [type, payload] : extensions)
                        Must(HostImgDescAddExtension(desc, payload, type));
                    for (const PixelFormat format : {PixelFormat{32}, kARGB64, kAlphaGrey16, kCMYK}) {
                        const OwnedOffscreen drawn = NewOffscreen(format, width, height);
                        // Zeros put small values where sizes and packet headers are read, random
                        // bytes put large and contradictory ones there.
                        const Data& data = format == 32 ? zeros : random;
                        const Result result =
                            HostImgDecompressEx({.desc = desc, .data = data, .destination = &drawn->pixMap});
                        EXPECT_TRUE(OneOf(result, kOk, kBadImageData, kBadParameter, kUnsupportedFeature,
                                          kUnsupportedDepth))
                            << testing::PrintToString(result) << " at depth " << depth << ", version "
                            << version;
                    }
                }
            }
        }
    }
}

// Rows that the clip does not need are not decoded, so damage there does not matter.
TEST_F(PhotoShop_CD, DecodesOnlyTheRowsThatTheClipNeeds) {
    const Image image = Noise(6, 20);
    Data planes = RawPlanes(ChannelsOf(image, 3));
    // Each plane has 120 bytes, so blue begins at 240 and now ends at 330, after its row 14.
    // Drawing the whole image fails, while rows 0 to 3 need blue only up to byte 264.
    planes.resize(planes.size() - 6 * 5);  // the last five rows of blue are missing
    const Importer importer(kType, PSDFile{.header = {.rows = 20, .columns = 6}, .image = planes}.Build());
    Image drawn;
    EXPECT_EQ(importer.Draw(&drawn), kBadImageData);

    OwnedRegion clip;
    ASSERT_OK(HostDrawRectRegion(HostRect::Of(0, 0, 4, 6), clip.Out()));
    ASSERT_OK(Call(importer, importer::SetClipRegion, clip.Get()));
    ASSERT_OK(importer.Draw(&drawn));
    // Only the rows inside the clip are compared, as nothing is drawn below them.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) ASSERT_EQ(drawn.At(x, y), image.At(x, y)) << x << ", " << y;
    }
}

// The planes of the whole image would not fit, so they are decoded a few rows at a time.
TEST_F(PhotoShop_CD, DecodesInSmallerChunksWhenMemoryIsShort) {
    const Image image = Noise(300, 200);
    const Importer importer(kType, PSDFile{.header = {.rows = 200, .columns = 300},
                                           .compression = 1,
                                           .image = PackedPlanes(ChannelsOf(image, 3))}
                                       .Build());
    HostRect bounds;
    ASSERT_OK(Call(importer, importer::GetDrawBounds, &bounds));
    // The destination is allocated before the limit is set, so the allowance of 120000 bytes is
    // left to the decoder. That is also why importer::Draw is called directly here, with the
    // offscreen as the current port.
    OwnedOffscreen drawn;
    ASSERT_OK(HostImgNewOffscreen(drawn.Out(), 32, bounds));
    const PortScope scope(drawn);
    HostTestControls().memoryLimit = HostLiveCounts().bytes + 120000;  // the planes take 180000
    const Result result = Call(importer, importer::Draw);
    // The limit has to be lifted before the assertion: ASSERT_OK returns from the test on failure
    // and would leave the limit in force for the tests that follow.
    ResetTestControls();
    ASSERT_OK(result);
    EXPECT_TRUE(SameImage(ImageOf(drawn->pixMap), image));
}

}  // namespace
}  // namespace zv::test
