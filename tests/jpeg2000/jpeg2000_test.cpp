/*
 * Tests the JPEG 2000 importer, decompressor and exporter against a reference encoder and decoder,
 * called the kit here. Most import tests encode a generated image with the kit, often take the
 * file apart into boxes, change or reorder them and join them again, then draw the result and
 * compare it with the kit's decoding or with an image worked out pixel by pixel. Export tests go
 * the other way: the host writes the file, and the kit or the importer reads it back. Lossless
 * cases are compared exactly, while lossy coding and colour conversion are given a tolerance.
 * Damaged files are checked for the error they give, or merely for being survived.
 */
#include "frame/bytes/reader.h"
#include "frame/settings.h"
#include "tests/jpeg2000/openjpeg_oracle.h"
#include "tests/support/file_builder.h"

namespace zv::test {
namespace {

// Importers and exporters are opened by the file type and decompressors by the codec type, which
// is also what the importer puts into its image description.
constexpr FourCC kFileType = "jp2 "_cc;
constexpr FourCC kCodecType = "mjp2"_cc;

// Opacity runs from 40 to 239, so no pixel is fully opaque or fully clear, and a lost or misplaced
// opacity shows up in a comparison. At (10, 20) it is 40 + 70 = 110.
Image Translucent(int width, int height) {
    return MakeImage(width, height, [&](int x, int y) {
        return Pixel(7 * x % 256, 255 * y / height, (x * y) % 256, 40 + (x + 3 * y) % 200);
    });
}

// A box's length counts its own 8 bytes of length and type: 16 bytes of contents give a length of
// 24.
Data Box(std::string_view type, Bytes contents) {
    return FileBuilder().U32(static_cast<uint32_t>(8 + contents.size())).Text(type).Append(contents).Build();
}

// The top-level boxes of a JP2 file, each with its header.
std::vector<Data> BoxesOf(Bytes file) {
    std::vector<Data> boxes;
    ByteReader reader(file);
    while (!reader.AtEnd()) {
        const size_t start = reader.Position();
        const uint32_t length = reader.U32();
        // Going back to the start makes Take return the length and type along with the contents.
        reader.SeekTo(start);
        // A length of 0 marks a box that runs to the end of the data, so the rest is taken and the
        // loop ends. Taking 0 bytes instead would keep the reader at the same place for ever.
        boxes.push_back(DataOf(reader.Take(length == 0 ? reader.Remaining() : length)));
    }
    return boxes;
}

Data Join(std::initializer_list<Data> parts) {
    Data joined;
    for (const Data& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The box must be whole, with at least its 8 bytes of length and type, which are dropped here.
Data PayloadOf(const Data& box) {
    return Data(box.begin() + 8, box.end());
}

class JPEG2000 : public HostTest {
protected:
    // Draws a JP2 file through the importer, as the host's base importer does.
    static Image Drawn(const Data& file, double scale = 1) {
        const Importer source(kFileType, file);
        // At full size no matrix is set at all, so these drawings also cover the importer's own
        // default.
        if (scale != 1) {
            HostMatrix matrix;
            HostMatrixScale(&matrix, HostFixFromDouble(scale), HostFixFromDouble(scale));
            Must(Call(source, importer::SetMatrix, &matrix));
        }
        return source.Drawn();
    }

    static Data Export(const Image& image, PixelFormat format) {
        const OwnedInstance writer = Open(kExporterType, kFileType);
        // Compression 0 is lossless, which lets callers compare the exported image exactly.
        Must(Call(writer, exporter::SetCompression, 0));
        return Exported(writer, OffscreenOf(image, format));
    }
};

TEST_F(JPEG2000, DrawsWhatTheKitDecodes) {
    // Neither tile size divides 93 by 70 evenly: tiles of 64 by 48 leave a last column of 29 and a
    // last row of 22, so partial tiles are drawn too.
    const Image image = Translucent(93, 70);
    for (const int components : {1, 3, 4}) {
        for (const KitOptions& options :
             {KitOptions{}, KitOptions{.tileWidth = 64, .tileHeight = 48, .resolutions = 3},
              KitOptions{.tileWidth = 32, .tileHeight = 32, .irreversible = true}}) {
            KitOptions chosen = options;
            chosen.components = components;
            const Data file = KitEncode(image, chosen);
            SCOPED_TRACE(testing::Message() << components << " components, tiles " << options.tileWidth);
            // The wanted image is the kit's decoding of the same file, not the source image,
            // because the irreversible coding and the smaller numbers of components do not give
            // the source back.
            ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), KitDecode(file))); });
        }
    }
}

TEST_F(JPEG2000, DescribesTheFileAsItsCodestreamBox) {
    const Image image = Translucent(45, 31);
    // Depth 40 is 8-bit grey, the answer for a single component; 24 is colour without opacity and
    // 32 colour with it.
    for (const auto& [components, depth] : {std::pair{1, 40}, {3, 24}, {4, 32}}) {
        const Data file = KitEncode(image, {.components = components});
        const std::vector<Data> boxes = BoxesOf(file);
        // The order is signature, file type, header and code-stream. The tests rely on it when
        // they use boxes[2] as the header and boxes[3] as the code-stream.
        ASSERT_EQ(boxes.size(), 4u);
        const Importer source(kFileType, file);
        const OwnedDesc desc = source.Desc();
        EXPECT_EQ(desc->codecType, kCodecType);
        EXPECT_EQ(desc->Bounds(), HostRect::OfSize(45, 31));
        EXPECT_EQ(desc->depth, depth);
        // The data size takes in the code-stream box's own 8-byte header, just like the offset and
        // size asked for below.
        EXPECT_EQ(desc->dataSize, int32_t(boxes[3].size()));
        Bytes header;
        ASSERT_OK(HostImgDescGetExtension(desc, "jp2h"_cc, &header));
        // The extension keeps the inner boxes of 'jp2h' without the outer length and type.
        EXPECT_EQ(DataOf(header), PayloadOf(boxes[2]));

        uint32_t offset = 0;
        uint32_t size = 0;
        ASSERT_OK(Call(source, importer::GetDataOffsetAndSize, &offset, &size));
        // The code-stream box is the last one, so it starts at the file's size less its own.
        EXPECT_EQ(offset, file.size() - boxes[3].size());
        EXPECT_EQ(size, boxes[3].size());
        EXPECT_EQ(Call(source, importer::GetDataOffsetAndSize, nullptr, &size), kBadParameter);
        EXPECT_EQ(Call(source, importer::GetImageDesc, nullptr), kBadParameter);
    }
}

TEST_F(JPEG2000, ValidatesBySignature) {
    const Data file = KitEncode(Gradient(8, 8));
    // The signature box is 12 bytes long. These alone are enough for a yes, whereas 11 bytes are
    // an error and not merely a no.
    for (const auto& [bytes, answer, result] : {std::tuple{file, true, kOk},
                                                {Data(file.begin(), file.begin() + 12), true, kOk},
                                                {Data(file.begin(), file.begin() + 11), false, kEndOfData}}) {
        Data changed = bytes;
        const Importer source(kFileType, changed);
        bool isValid = false;
        EXPECT_EQ(Call(source, importer::Validate, &isValid), result);
        EXPECT_EQ(isValid, answer);
    }
    Data wrong = file;
    // Byte 11 is the last of the signature. With one bit of it changed the call still succeeds,
    // but the answer is false.
    wrong[11] ^= 1;
    // Starting from true proves that Validate writes its answer when the signature is wrong.
    bool isValid = true;
    EXPECT_OK(Call(Importer(kFileType, wrong), importer::Validate, &isValid));
    EXPECT_FALSE(isValid);
}

TEST_F(JPEG2000, WalksTheBoxesWithinTheData) {
    const Image image = Gradient(40, 30);
    const std::vector<Data> boxes = BoxesOf(KitEncode(image));
    Data unbounded = boxes[3];
    // A zeroed length field says that the code-stream box runs to the end of the file.
    std::fill_n(unbounded.begin(), 4, 0);
    // The spacer moves the header 50008 bytes further on, where it is found only by following the
    // box lengths.
    const Data spacer = Box("free", Data(50000));
    // A code-stream box that says it is longer than the data is cut to the data.
    Data tooLong = boxes[3];
    StoreBig<uint32_t>(tooLong.data(), tooLong.size() + 100);

    for (const Data& file :
         {Join({boxes[0], boxes[1], spacer, boxes[2], boxes[3]}),
          Join({boxes[0], boxes[1], boxes[2], unbounded}), Join({boxes[0], boxes[1], boxes[2], tooLong})}) {
        EXPECT_TRUE(SameImage(Drawn(file), image));
    }

    // A length of 5 is less than the 8 bytes that every box needs for its length and type, so the
    // walk cannot go on from here.
    Data shortBox = FileBuilder().U32(5).Text("free").Build();
    // Here the zero length makes a 'free' box run to the end of the file and swallow the header
    // and code-stream behind it.
    Data zeroBox = FileBuilder().U32(0).Text("free").Build();
    Data pastTheEnd = Box("free", Data(16));
    // The box really has 24 bytes but claims 2^30, far beyond the end of the file.
    StoreBig<uint32_t>(pastTheEnd.data(), 1 << 30);
    // A file whose walk ends before its header or its code-stream, or whose header has no image header, is
    // damaged.
    const Data noImageHeader = Box("jp2h", Box("colr", Data(7)));
    for (const Data& file :
         {Join({boxes[0], boxes[1], shortBox, boxes[2], boxes[3]}),
          Join({boxes[0], boxes[1], zeroBox, boxes[2], boxes[3]}),
          Join({boxes[0], boxes[1], pastTheEnd, boxes[2], boxes[3]}), Join({boxes[0], boxes[1], boxes[2]}),
          Join({boxes[0], boxes[1], boxes[3]}), Join({boxes[0], boxes[1], noImageHeader, boxes[3]})}) {
        // Opening the importer succeeds even for these files; the damage is reported only when the
        // image description is asked for.
        const Importer source(kFileType, file);
        OwnedDesc desc;
        EXPECT_EQ(Call(source, importer::GetImageDesc, desc.Out()), kBadImageData);
    }
}

TEST_F(JPEG2000, RefusesHeadersThatTheHostCannotHold) {
    const std::vector<Data> boxes = BoxesOf(KitEncode(Gradient(8, 8)));
    Data header = boxes[2];
    // The offset skips the 8 bytes that start 'jp2h', the 8 that start 'ihdr' and the 4-byte
    // height. 40000 is more than a signed 16-bit number can hold.
    StoreBig<uint32_t>(header.data() + 16 + 4, 40000);  // the width of 'ihdr'
    OwnedDesc desc;
    EXPECT_EQ(Call(Importer(kFileType, Join({boxes[0], boxes[1], header, boxes[3]})), importer::GetImageDesc,
                   desc.Out()),
              kBadImageData);

    // Each channel definition takes 6 bytes, three 16-bit fields, so the 36 zeros are the six
    // entries that the count announces.
    const Data channels = Box("cdef", FileBuilder().U16(6).Zeros(36).Build());  // more than CMYK and opacity
    const Data crowded = Box("jp2h", Join({PayloadOf(boxes[2]), channels}));
    EXPECT_EQ(Call(Importer(kFileType, Join({boxes[0], boxes[1], crowded, boxes[3]})), importer::GetImageDesc,
                   desc.Out()),
              kBadImageData);
}

// The channel definitions say that component 0 is blue and component 2 is red.
Data WithChannelsSwapped(const Image& image) {
    const std::vector<Data> boxes = BoxesOf(KitEncode(image, {.colourTransform = false}));
    // After the count come triples of component, type and colour, where type 0 is a colour and the
    // colours count from 1 for red. So 0,0,3 makes component 0 blue, 1,0,2 keeps green and 2,0,1
    // makes component 2 red.
    const Data channels = Box(
        "cdef", FileBuilder().U16(3).U16(0).U16(0).U16(3).U16(1).U16(0).U16(2).U16(2).U16(0).U16(1).Build());
    return Join({boxes[0], boxes[1], Box("jp2h", Join({PayloadOf(boxes[2]), channels})), boxes[3]});
}

TEST_F(JPEG2000, TakesTheChannelsInTheOrderThatTheHeaderGives) {
    const Image image = Gradient(33, 17);
    const Data file = WithChannelsSwapped(image);
    // The code-stream is untouched, so honouring the header must trade red and blue: a source
    // pixel (10, 20, 30) is drawn as (30, 20, 10).
    const Image swapped = MakeImage(33, 17, [&](int x, int y) {
        const uint32_t pixel = image.At(x, y);
        return Pixel(pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF);
    });
    // Checking the kit first confirms that the hand-made definitions mean what the wanted image
    // assumes.
    EXPECT_TRUE(SameImage(KitDecode(file), swapped));
    ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), swapped)); });
}

TEST_F(JPEG2000, DrawsThePaletteColoursOfIndices) {
    // The single component takes the red value, so the indices run 0, 1, 2, 0 and so on across
    // each row.
    const Image indices = MakeImage(24, 10, [](int x, int) { return Pixel(x % 3, 0, 0); });
    const Data codestream = KitEncode(indices, {.components = 1, .rawCodestream = true});
    // 'ihdr' gives the height before the width, and its bit depth is stored less one, so 7 means 8
    // bits. 'pclr' has 3 entries of 3 columns, again with 7 for 8 bits, followed by the colours
    // row by row. 'cmap' sends component 0 through the palette three times, to columns 0, 1 and 2,
    // which become red, green and blue.
    const Data header = Join({
        Box("ihdr", FileBuilder().U32(10).U32(24).U16(1).U8(7).U8(7).U8(0).U8(0).Build()),
        Box("colr", FileBuilder().U8(1).U8(0).U8(0).U32(16).Build()),
        Box("pclr", FileBuilder()
                        .U16(3)
                        .U8(3)
                        .U8(7)
                        .U8(7)
                        .U8(7)
                        .U8(200)
                        .U8(0)
                        .U8(0)
                        .U8(0)
                        .U8(150)
                        .U8(0)
                        .U8(9)
                        .U8(9)
                        .U8(90)
                        .Build()),
        Box("cmap", FileBuilder().U16(0).U8(1).U8(0).U16(0).U8(1).U8(1).U16(0).U8(1).U8(2).Build()),
    });
    // The signature and file type boxes are borrowed from an unrelated small file, since the image
    // is described by the two boxes after them.
    const Data file = Join({BoxesOf(KitEncode(Gradient(4, 4)))[0], BoxesOf(KitEncode(Gradient(4, 4)))[1],
                            Box("jp2h", header), Box("jp2c", codestream)});
    const std::array<uint32_t, 3> palette{Pixel(200, 0, 0), Pixel(0, 150, 0), Pixel(9, 9, 90)};
    const Image wanted = MakeImage(24, 10, [&](int x, int) { return palette[x % 3]; });
    // The depth follows the palette's three columns, not the one component that is stored.
    EXPECT_EQ(Importer(kFileType, file).Desc()->depth, 24);
    EXPECT_TRUE(SameImage(Drawn(file), wanted));
}

// The same file with another enumerated colour space in its colour specification box.
Data WithColourSpace(const Data& file, uint32_t space) {
    const std::vector<Data> boxes = BoxesOf(file);
    // Works on a copy of the header's contents. The file must already have an enumerated colour
    // space, because four bytes are overwritten in place and no box changes its length.
    Data header = PayloadOf(boxes[2]);
    const std::string_view type = "colr";
    const auto colour = std::search(header.begin(), header.end(), type.begin(), type.end());
    EXPECT_NE(colour, header.end());
    StoreBig<uint32_t>(&*colour + 4 + 3, space);  // EnumCS, after METH, PREC and APPROX
    return Join({boxes[0], boxes[1], Box("jp2h", header), boxes[3]});
}

// Rows of red, green and blue from luma and the two chroma centred on 0.
using YCCMatrix = std::array<double, 9>;
// Each row holds the factors for luma, blue chroma and red chroma, so here red is luma + 1.402 *
// red chroma and blue is luma + 1.772 * blue chroma.
constexpr YCCMatrix kSYCC{1, 0, 1.402, 1, -0.344136, -0.714136, 1, 1.772, 0};
constexpr YCCMatrix kEYCC{1,          -0.0000368, 1.40199, 1.0003,   -0.344125,
                          -0.7141128, 0.999823,   1.77204, -0.000008};

// The red, green and blue of each pixel taken as luma, blue and red chroma.
Image FromYCC(const Image& ycc, const YCCMatrix& m) {
    return MakeImage(ycc.width, ycc.height, [&](int x, int y) {
        const uint32_t pixel = ycc.At(x, y);
        const double luma = pixel >> 16 & 0xFF;
        // Chroma is stored with 128 for none, so (100, 128, 128) comes out of the sYCC matrix as
        // the grey (100, 100, 100).
        const double blue = double(pixel >> 8 & 0xFF) - 128;
        const double red = double(pixel & 0xFF) - 128;
        const auto row = [&](int r) {
            const double value = m[3 * r] * luma + m[3 * r + 1] * blue + m[3 * r + 2] * red;
            // Strong chroma leaves the range of a byte: luma 255 with a stored red chroma of 228
            // gives 255 + 140.2, rounded to 395 and held to 255.
            return uint32_t(std::clamp(std::lround(value), 0L, 255L));
        };
        return Pixel(row(0), row(1), row(2), pixel >> 24);
    });
}

// Components stored as sYCC or e-sYCC are drawn as RGB, each by its own matrix.
TEST_F(JPEG2000, TurnsYCCIntoRGB) {
    // Luma runs from 100 to 160 with moderate chroma, so no result comes near 0 or 255, where
    // clamping could hide the difference between the matrices.
    const Image ycc =
        MakeImage(16, 8, [](int x, int y) { return Pixel(100 + 4 * x, 128 + 3 * y, 128 - 2 * x); });
    for (const auto& [space, matrix] : {std::pair{18u, kSYCC}, {24u, kEYCC}}) {
        // The kit's colour transform is off so that the stored components are the luma and chroma
        // values themselves. Spaces 18 and 24 in the header then say which matrix applies.
        const Data file = WithColourSpace(KitEncode(ycc, {.colourTransform = false}), space);
        // A difference of 1 is allowed for rounding in the conversion.
        EXPECT_TRUE(SameImage(Drawn(file), FromYCC(ycc, matrix), 1)) << space;
    }
}

// The same file with a colour specification by an ICC profile whose header names that colour space, in
// place of its own.
Data WithProfile(const Data& file, std::string_view space) {
    const std::vector<Data> boxes = BoxesOf(file);
    // An ICC header is 128 bytes long with the colour space's four letters at offset 16. The rest
    // stays zero, so this is no usable profile beyond the name of its space.
    Data profile(128);
    std::ranges::copy(space, profile.begin() + 16);
    // Method 2 announces a profile where method 1 would announce an enumerated space; the other
    // two bytes are the precedence and the approximation.
    const Data colour = Box("colr", Join({FileBuilder().U8(2).U8(0).U8(0).Build(), profile}));
    Data header;
    // The inner boxes have the same layout as the top-level ones, so BoxesOf splits them as well.
    // The colour box is replaced where it stands, which keeps the order of the others.
    for (const Data& part : BoxesOf(PayloadOf(boxes[2]))) {
        const bool isColour = std::string_view(reinterpret_cast<const char*>(part.data()) + 4, 4) == "colr";
        header = Join({header, isColour ? colour : part});
    }
    return Join({boxes[0], boxes[1], Box("jp2h", header), boxes[3]});
}

// The host cannot apply a profile of the file's own: the components are drawn as they are, on either path.
TEST_F(JPEG2000, DrawsICCCodedImagesFromTheirComponents) {
    const Image image = Translucent(24, 18);
    // The sub-sampled variant takes the decompressor's other path, so both are held to the kit's
    // result.
    for (const KitOptions& options : {KitOptions{}, KitOptions{.subsampling = 2}}) {
        const Data file = WithProfile(KitEncode(image, options), "RGB ");
        ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), KitDecode(file))); });
    }
}

// CMYK components, by an enumerated space or by a profile, are drawn as the CMYK decompressor draws the same
// inks; the fourth is black, not opacity. A fifth is the opacity, whether the channel definitions say so or
// there are none.
TEST_F(JPEG2000, DrawsCMYKAsTheCMYKDecompressorDoes) {
    const Image inks = MakeImage(20, 12, [](int x, int y) {
        return Pixel(12 * x, 20 * y, 255 - 9 * x, (37 * x + 11 * y) % 256);  // cyan, magenta, yellow, black
    });
    Data interleaved;
    for (const uint32_t pixel : inks.pixels) {
        // A pixel keeps its fourth value in the top byte, so the shifts 16, 8, 0, 24 write cyan,
        // magenta, yellow and black in the order that the CMYK decompressor reads.
        for (const int shift : {16, 8, 0, 24}) interleaved.push_back(uint8_t(pixel >> shift));
    }
    Image opaque;
    // Decompressing the raw inks gives the reference, so the test demands agreement between the
    // two decompressors instead of spelling out a conversion formula.
    ASSERT_OK(Decompress(NewDesc({.codecType = kCMYK, .width = 20, .height = 12, .depth = 32}), interleaved,
                         &opaque));
    const Image opacity = Translucent(20, 12);
    // Colour comes from the drawn inks and opacity from a separate image, so black taken for
    // opacity would show.
    const Image translucent = MakeImage(
        20, 12, [&](int x, int y) { return (opaque.At(x, y) & 0xFFFFFF) | (opacity.At(x, y) & 0xFF000000); });

    // Four components are all ink and give depth 24; the fifth adds opacity and makes it 32.
    for (const auto& [options, depth] :
         {std::pair{KitOptions{.components = 4, .colourTransform = false, .marksOpacity = false}, 24},
          {KitOptions{.components = 5, .colourTransform = false, .opacity = &opacity}, 32},
          {KitOptions{.components = 5, .colourTransform = false, .marksOpacity = false, .opacity = &opacity},
           32}}) {
        SCOPED_TRACE(testing::Message()
                     << options.components << " components, opacity marked " << options.marksOpacity);
        const Data components = KitEncode(inks, options);
        const Image& wanted = options.components == 5 ? translucent : opaque;
        // Enumerated space 12 is CMYK. Both ways of naming the space must lead to the same
        // drawing.
        for (const Data& file : {WithColourSpace(components, 12), WithProfile(components, "CMYK")}) {
            EXPECT_EQ(Importer(kFileType, file).Desc()->depth, depth);
            ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), wanted)); });
        }
    }
}

// Other writers leave out the channel definitions: the last of two or four components is the opacity all
// the same. Sub-sampled, the image takes the slow path.
TEST_F(JPEG2000, TakesTheLastComponentAsOpacity) {
    const Image image = Translucent(30, 20);
    // Two components are grey and opacity. They still give depth 32, because grey at depth 40 has
    // no room for opacity.
    for (const KitOptions& options :
         {KitOptions{.components = 2}, KitOptions{.components = 2, .marksOpacity = false},
          KitOptions{.components = 4, .marksOpacity = false},
          KitOptions{.components = 4, .marksOpacity = false, .subsampling = 2}}) {
        SCOPED_TRACE(testing::Message() << options.components << " components, opacity marked "
                                        << options.marksOpacity << ", sub-sampling " << options.subsampling);
        const Data file = KitEncode(image, options);
        EXPECT_EQ(Importer(kFileType, file).Desc()->depth, 32);
        ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), KitDecode(file))); });
    }
}

// A component that the channel definitions leave of no type is no opacity: of three colours, another
// component and an opacity, the opacity is the fifth.
TEST_F(JPEG2000, TakesOpacityOnlyFromTheComponentMarkedSo) {
    const Image image = Translucent(20, 12);
    // This opacity falls from 250 at the left to 68 at the bottom right, while the image's own
    // starts at 40. Taking the fourth component by mistake would therefore be seen at the very
    // first pixel.
    const Image opacity = MakeImage(20, 12, [](int x, int y) { return Pixel(0, 0, 0, 250 - 9 * x - y); });
    const Data file = KitEncode(image, {.components = 5, .colourTransform = false, .opacity = &opacity});
    EXPECT_EQ(Importer(kFileType, file).Desc()->depth, 32);
    const Image wanted = MakeImage(
        20, 12, [&](int x, int y) { return (image.At(x, y) & 0xFFFFFF) | (opacity.At(x, y) & 0xFF000000); });
    ForEachDelivery([&] { EXPECT_TRUE(SameImage(Drawn(file), wanted)); });
}

// A bare code-stream is drawn as the same components in a JP2 file, brought up to the full resolution; luma
// with sub-sampled chroma is sYCC.
TEST_F(JPEG2000, DrawsBareCodestreamsWithSubsampledComponents) {
    // Both sides are halved by the sub-sampling, and 37 is odd, so the last column is covered by a
    // chroma sample that has only one pixel to fill.
    const Image image = Translucent(37, 22);
    for (const auto& [options, isYCC] :
         {std::pair{KitOptions{.components = 1, .rawCodestream = true, .subsampling = 2}, false},
          {KitOptions{.components = 4, .rawCodestream = true, .subsampling = 2}, false},
          {KitOptions{.components = 3,
          .colourTransform = false,
          .rawCodestream = true,
          .subsampling = 2,
          .firstSubsampled = 1},
           true}}) {
        SCOPED_TRACE(testing::Message() << options.components << " components");
        const Data codestream = KitEncode(image, options);
        const Image components = KitDecode(codestream);
        // With no header to name a colour space, the kit returns the stored components as they
        // are, so the wanted conversion to RGB is made here.
        const Image wanted = isYCC ? FromYCC(components, kSYCC) : components;
        const int tolerance = isYCC ? 1 : 0;
        // A bare code-stream brings no importer to describe it, so the description is written by
        // hand.
        const OwnedDesc desc = NewDesc({.codecType = kCodecType, .width = 37, .height = 22, .depth = 32});
        ForEachDelivery([&] {
            Image drawn;
            ASSERT_OK(Decompress(desc, codestream, &drawn));
            EXPECT_TRUE(SameImage(drawn, wanted, tolerance));
        });
    }
}

// One decompressor, and images that take either path in turn.
TEST_F(JPEG2000, DecidesThePathAgainForEachImage) {
    const OwnedInstance decoder = Open(kDecompressorType, kCodecType);
    const Data grey = KitEncode(Gradient(20, 10), {.components = 1});
    const Data swapped = WithChannelsSwapped(Gradient(33, 17));
    // Grey comes again after the swapped file, so anything that the decompressor kept from the
    // image before would spoil the second grey drawing.
    for (const Data& file : {grey, swapped, grey}) {
        const Importer source(kFileType, file);
        const OwnedDesc desc = source.Desc();
        uint32_t offset = 0;
        uint32_t size = 0;
        Must(Call(source, importer::GetDataOffsetAndSize, &offset, &size));
        const OwnedOffscreen offscreen = NewOffscreen(32, desc->width, desc->height);
        ASSERT_OK(HostImgDecompressEx({.desc = desc,
                                       .data = Bytes(file).subspan(offset, size),
                                       .destination = &offscreen->pixMap,
                                       .codec = decoder}));
        EXPECT_TRUE(SameImage(ImageOf(offscreen->pixMap), KitDecode(file)));
    }
}

// Also with an origin that keeps the image's sizes at each level.
TEST_F(JPEG2000, DrawsAReducedImageFromALowerLevel) {
    // Quartering 250 by 190 gives 62.5 by 47.5, and levels round up to 63 by 48. An origin of 16
    // keeps that width, as 266 / 4 rounds up to 67 and the origin itself becomes 4.
    const Image image = Translucent(250, 190);
    for (const KitOptions& options :
         {KitOptions{}, KitOptions{.components = 4, .tileWidth = 64, .tileHeight = 48},
          KitOptions{.originX = 16, .originY = 8},
          KitOptions{.components = 4, .tileWidth = 64, .tileHeight = 48, .originX = 32, .originY = 4}}) {
        const Data file = KitEncode(image, options);
        EXPECT_TRUE(SameImage(Drawn(file, 0.25), KitDecode(file, 2)));
        EXPECT_TRUE(SameImage(Drawn(file, 0.5), KitDecode(file, 1)));
    }
}

// Asks the decompressor directly what it needs for a drawing through that matrix.
class Preflight : public JPEG2000 {
protected:
    void SetUp() override { Load({.components = 1}); }

    // May be called again within a test. The importer and description are replaced together with
    // the file, so what Ask passes on belongs to the latest image.
    void Load(const KitOptions& options) {
        const Image tall = MakeImage(8, 1000, [](int x, int y) { return Pixel(x, y % 256, 0); });
        file = KitEncode(tall, options);
        source.emplace(kFileType, file);
        desc = source->Desc();
        uint32_t offset = 0;
        uint32_t size = 0;
        Must(Call(*source, importer::GetDataOffsetAndSize, &offset, &size));
        // The code-stream box comes last, so everything from its offset to the end of the file is
        // the compressed data.
        data.assign(file.begin() + offset, file.end());
    }

    BandDecodeParams Ask(double scale) {
        HostMatrix matrix;
        HostMatrixScale(&matrix, HostFixFromDouble(scale), HostFixFromDouble(scale));
        BandDecodeParams params{.imageDesc = desc,
                                .dataPtr = data.data(),
                                .bufferBytes = int32_t(data.size()),
                                .capabilities = &caps,
                                .matrix = &matrix};
        Must(Call(decoder, codec::Preflight, &params));
        // The returned record still points at the local matrix, so callers read only its plain
        // numbers.
        return params;
    }

    Data file;
    Data data;
    std::optional<Importer> source;
    OwnedDesc desc;
    // Filled in anew by every Ask, so it has to be read before the next one.
    CodecCapsRecord caps;
    OwnedInstance decoder = Open(kDecompressorType, kCodecType);
};

// An origin on the reference grid changes none of it.
TEST_F(Preflight, ChoosesTheLevelAndPadsTheBuffer) {
    for (const KitOptions& options :
         {KitOptions{.components = 1}, KitOptions{.components = 1, .originX = 5, .originY = 24}}) {
        Load(options);
        // Each level halves the height: 1000, 500, 250, 125. A scale of 0.3 asks for 300 rows and
        // gets 250, and 0.45 asks for 450 and gets 500. The buffer's height is rounded up to a
        // multiple of 16, so 250 becomes 256 and 1000 becomes 1008.
        for (const auto& [scale, height, buffer] :
             {std::tuple{1.0, 1000, 1008u}, {0.3, 250, 256u}, {0.45, 500, 512u}, {0.125, 125, 128u}}) {
            const BandDecodeParams params = Ask(scale);
            EXPECT_EQ(params.requestedRect.Height(), height) << scale << " from " << options.originY;
            EXPECT_EQ(params.requestedBufferHeight, buffer) << scale;
            // The smallest band is as high as the whole buffer, so the image is always asked for
            // in one piece.
            EXPECT_EQ(caps.bandRowsMin, int(buffer));
            EXPECT_EQ(caps.wantedPixelSize, 40);
        }
    }
    // The preference outranks the matrix: three levels dropped at full scale leave 1000 / 8 = 125
    // rows. A value of 6 has no effect, and the full height comes back.
    HostMovieSetPreference("jp2DiscardLevel", "3");
    EXPECT_EQ(Ask(1.0).requestedRect.Height(), 125);
    HostMovieSetPreference("jp2DiscardLevel", "6");
    EXPECT_EQ(Ask(1.0).requestedRect.Height(), 1000);
    HostMovieSetPreference("jp2DiscardLevel", "");
}

TEST_F(JPEG2000, SurvivesDamagedData) {
    const Data file = KitEncode(Translucent(70, 50), {.components = 4, .tileWidth = 32, .tileHeight = 32});
    // The first cut keeps just the 12 bytes of the signature box, and later ones end in the header
    // or the code-stream.
    for (size_t cut = 12; cut < file.size(); cut += 97) {
        Image image;
        // Any result will do here, even success; the point is that drawing returns at all.
        Ignore(Importer(kFileType, Data(file.begin(), file.begin() + cut)).Draw(&image));
    }
    for (size_t at = 40; at < file.size(); at += 53) {
        Data changed = file;
        // 0x5A flips four of the byte's eight bits and leaves the file's length alone.
        changed[at] ^= 0x5A;
        Image image;
        Ignore(Importer(kFileType, changed).Draw(&image));
    }
}

// Whatever the kit makes of damaged code-streams on either path, in a JP2 file or bare, a failure is bad
// image data.
TEST_F(JPEG2000, ReportsTheKitsFailuresAsBadImageData) {
    const Image image = Translucent(70, 50);
    for (const KitOptions& options :
         {KitOptions{.components = 4, .tileWidth = 32, .tileHeight = 32},
          KitOptions{
              .components = 4, .tileWidth = 32, .tileHeight = 32, .subsampling = 2, .firstSubsampled = 3}}) {
        const Data file = KitEncode(image, options);
        // The 8 added bytes step over the box's length and type to the code-stream proper, which
        // the bare drawing below needs as its start.
        const size_t codestream = file.size() - BoxesOf(file)[3].size() + 8;
        std::vector<Data> damaged;
        // Damage begins 150 bytes into the code-stream, so the boxes before it stay whole and the
        // shortest cut still leaves something for the bare drawing.
        for (size_t cut = codestream + 150; cut < file.size(); cut += 61)
            damaged.emplace_back(file.begin(), file.begin() + cut);
        for (size_t at = codestream + 150; at < file.size(); at += 13) {
            damaged.push_back(file);
            damaged.back()[at] ^= 0x5A;
        }
        const OwnedDesc bare = NewDesc({.codecType = kCodecType, .width = 70, .height = 50, .depth = 32});
        for (const Data& bytes : damaged) {
            Image drawn;
            const Result result = Importer(kFileType, bytes).Draw(&drawn);
            // Success is accepted too, since a changed byte may still decode to some picture.
            // Other error codes from within the decompressor must not come through.
            EXPECT_TRUE(OneOf(result, kOk, kBadImageData)) << testing::PrintToString(result);
            const Result bareResult = Decompress(bare, Bytes(bytes).subspan(codestream), &drawn);
            EXPECT_TRUE(OneOf(bareResult, kOk, kBadImageData)) << testing::PrintToString(bareResult);
        }
    }
}

TEST_F(JPEG2000, ExportsLosslesslyAtEveryDepth) {
    const Image image = Translucent(37, 21);
    // An opaque source is written without its alpha, as three components.
    for (const auto& [source, format, components] : {std::tuple{image, PixelFormat{32}, 4},
                                                     {Opaque(image), PixelFormat{32}, 3},
                                                     {image, PixelFormat{40}, 1}}) {
        const OwnedOffscreen offscreen = OffscreenOf(source, format);
        // The wanted image is read back from the offscreen because drawing into a grey format has
        // already changed the colours that the exporter sees.
        const Image wanted = ImageOf(offscreen->pixMap);
        const OwnedInstance writer = Open(kExporterType, kFileType);
        Must(Call(writer, exporter::SetCompression, 0));
        const Data file = Exported(writer, offscreen);
        const std::vector<Data> boxes = BoxesOf(file);
        ASSERT_EQ(boxes.size(), 4u);
        // The file type box holds the brand, a zero minor version and one compatible brand, 20
        // bytes with its length and type.
        EXPECT_EQ(boxes[1], FileBuilder().U32(20).Text("ftypjp2 ").U32(0).Text("jp2 ").Build());
        EXPECT_EQ(LoadBig<uint32_t>(boxes[2].data()), boxes[2].size());
        // The component count comes after the 8 bytes that start 'jp2h', the 8 that start 'ihdr',
        // and the height and width of 4 bytes each.
        EXPECT_EQ(LoadBig<uint16_t>(boxes[2].data() + 8 + 8 + 8), components);  // NC of 'ihdr'
        EXPECT_TRUE(SameImage(KitDecode(file), wanted)) << format;
        EXPECT_TRUE(SameImage(Drawn(file), wanted)) << format;
    }
    // Wavelet levels halve the size again and again, and an image of one pixel or one row soon has
    // nothing left to halve.
    for (const auto& [width, height] : {std::pair{1, 1}, {2, 3}, {300, 1}}) {
        const Image small = Translucent(width, height);
        EXPECT_TRUE(SameImage(KitDecode(Export(small, 32)), small)) << width << "x" << height;
    }
}

TEST_F(JPEG2000, AnIndexedSourceKeepsItsColours) {
    const OwnedInstance writer = Open(kExporterType, kFileType);
    const OwnedOffscreen source = NoiseOffscreen(8, 20, 10);
    Must(Call(writer, exporter::SetCompression, 0));
    const Data file = Exported(writer, source);
    uint32_t depth = 0;
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    // The file cannot keep the source's 8-bit indices as they are, so the exporter settles on full
    // colour, which holds each table colour exactly.
    EXPECT_EQ(depth, 24u);
    EXPECT_TRUE(SameImage(KitDecode(file), ImageOf(source->pixMap)));
}

TEST_F(JPEG2000, LossyExportsKeepToTheirSize) {
    const Image image = Gradient(160, 120);
    const OwnedInstance writer = Open(kExporterType, kFileType);
    const OwnedOffscreen source = OffscreenOf(image, 24);
    const size_t normal = Exported(writer, source).size();
    // The pixels take 57600 bytes uncompressed. The default settings must bring that down to a
    // tenth, 5760, with 200 bytes to spare.
    EXPECT_LE(normal, 160 * 120 * 3 / 10 + 200);
    EXPECT_TRUE(SameImage(KitDecode(Exported(writer, source)), image, 24));

    // An explicit target replaces the default ratio, and the same writer then exports again under
    // the new limit.
    ASSERT_OK(Call(writer, exporter::SetTargetSize, 1500));
    EXPECT_LE(Exported(writer, source).size(), 1500u + 200);
}

// The tile size comes from two host preferences, each at least 16.
TEST_F(JPEG2000, TilesAsThePreferencesSay) {
    const Image image = Translucent(100, 70);
    const auto tileWidthOf = [](const Data& file) {
        const Data codestream = BoxesOf(file)[3];
        // The offset passes the box's 8 bytes, two 2-byte markers, the segment's length and its
        // capabilities, then four 4-byte fields for the image's size and origin.
        return LoadBig<uint32_t>(codestream.data() + 8 + 4 + 2 + 2 + 16);  // XTsiz
    };
    // A height of 15 is too small and takes the valid width of 32 down with it: the image becomes
    // a single tile of its full width, 100.
    for (const auto& [width, height, wanted] : {std::tuple{"32", "48", 32u}, {"32", "15", 100u}}) {
        HostMovieSetPreference("pjp2tilewidth", width);
        HostMovieSetPreference("pjp2tileheight", height);
        const Data file = Export(image, 32);
        EXPECT_EQ(tileWidthOf(file), wanted);
        EXPECT_TRUE(SameImage(Drawn(file), image));
    }
    HostMovieSetPreference("pjp2tilewidth", "");
    HostMovieSetPreference("pjp2tileheight", "");
}

TEST_F(JPEG2000, ExporterSettings) {
    const OwnedInstance writer = Open(kExporterType, kFileType);
    EXPECT_EQ(Call(writer, exporter::SetQuality, 1025), kBadParameter);
    // Quality 0 is accepted, but the settings read back below report it as 1.
    EXPECT_OK(Call(writer, exporter::SetQuality, 0));
    EXPECT_EQ(Call(writer, exporter::SetCompression, 2), kBadParameter);
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 8), kBadParameter);

    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    SpatialSettings spatial;
    ASSERT_OK(ReadSpatialSettings(AtomNode(settings).Child(kVideoAtom), &spatial));
    EXPECT_EQ(spatial.codecType, kCodecType);
    EXPECT_EQ(spatial.spatialQuality, 1u);

    // The settings do not go through the range check of SetCompression, which refused 2 above: the
    // 7 is stored and returned unchanged.
    ASSERT_OK(AtomNode(settings).Child(kVideoAtom).SetU32("jp2c"_cc, 7));
    ASSERT_OK(AtomNode(settings).Child(kVideoAtom).SetU32("jp2s"_cc, 4000));
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    uint32_t value = 0;
    ASSERT_OK(Call(writer, exporter::GetCompression, &value));
    EXPECT_EQ(value, 7u);
    ASSERT_OK(Call(writer, exporter::GetTargetSize, &value));
    EXPECT_EQ(value, 4000u);

    // A setting out of range reaches the compressor, which takes it as lossy.
    const Image image = Gradient(30, 20);
    // Lossy coding at quality 1 earns the wide tolerance. Only the picture's general likeness is
    // checked.
    EXPECT_TRUE(SameImage(KitDecode(Exported(writer, OffscreenOf(image, 24))), image, 40));
}

// A depth that the compressor does not take makes it fail; the output is the caller's again all the same.
TEST_F(JPEG2000, AFailedCompressionLeavesTheOutputAsItWas) {
    const OwnedInstance writer = Open(kExporterType, kFileType);
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    const AtomNode video = AtomNode(settings).Child(kVideoAtom);
    // The unsuitable depth goes in through the settings, so the failure comes from the compressor
    // during the export and not from a setter beforehand.
    ASSERT_OK(WriteSpatialSettings(video, {.codecType = kCodecType, .depth = 16, .spatialQuality = 512}));
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));

    OwnedHandle output;
    ASSERT_OK(HostMemNewBlock(0, output.Out()));
    ASSERT_OK(Call(writer, exporter::SetOutputHandle, output));
    // Offset 3, limit 5000 and position 7 are easy to tell from defaults, so an exporter that
    // fails to put them back is noticed.
    ASSERT_OK(Call(writer, exporter::SetOutputOffsetAndLimit, 3, 5000, false));
    ASSERT_OK(Call(writer, exporter::SetOutputPosition, 7));
    const OwnedOffscreen source = OffscreenOf(Gradient(8, 8), 32);
    ASSERT_OK(Call(writer, exporter::SetInputOffscreen, source));

    OwnedContainer compression;
    bool yes = false;
    ASSERT_OK(Call(writer, exporter::UseCompressor, &yes, compression.Out()));
    EXPECT_EQ(Call(writer, exporter::ExportWithCompressor, compression, nullptr), kCodecFailed);
    uint32_t offset = 0;
    uint32_t limit = 0;
    // Starts as the opposite of the false set above, so the comparison also proves that the getter
    // wrote it.
    bool truncate = true;
    uint32_t position = 0;
    ASSERT_OK(Call(writer, exporter::GetOutputOffsetAndLimit, &offset, &limit, &truncate));
    ASSERT_OK(Call(writer, exporter::GetOutputPosition, &position));
    EXPECT_EQ(std::tuple(offset, limit, truncate, position), std::tuple(3u, 5000u, false, 7u));
    OwnedHandle reference;
    FourCC type = 0;
    ASSERT_OK(Call(writer, exporter::GetOutputDataRef, reference.Out(), &type));
    EXPECT_EQ(type, kHandleRef);
    ASSERT_OK(Call(writer, exporter::WriteOutputData, BytesOf("x").data(), 1));
    // The position counts from the output's offset: one byte written at 3 + 7 makes the handle 11
    // bytes long.
    EXPECT_EQ(HostMemBlockSize(output), 3u + 7 + 1);
}

TEST_F(JPEG2000, AutomaticDepthFollowsTheSource) {
    for (const auto& [format, wanted] : {std::pair{PixelFormat{32}, 32u},
                                         {PixelFormat{40}, 40u},
                                         {PixelFormat{8}, 24u},
                                         {PixelFormat{16}, 24u}}) {
        // A new exporter for each format keeps a depth chosen for one source from carrying over to
        // the next.
        const OwnedInstance writer = Open(kExporterType, kFileType);
        const OwnedOffscreen source = NoiseOffscreen(format, 6, 5);
        Must(Call(writer, exporter::SetInputOffscreen, source));
        bool yes = false;
        OwnedContainer settings;
        // The depth is settled by this call from the input set before it, so GetPixelDepth is
        // asked only afterwards.
        ASSERT_OK(Call(writer, exporter::UseCompressor, &yes, settings.Out()));
        EXPECT_TRUE(yes);
        uint32_t depth = 0;
        ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
        EXPECT_EQ(depth, wanted) << format;
    }
}

TEST_F(JPEG2000, DialogLinksLosslessQualityAndTargetSize) {
    enum Item { kSlider = 4, kLossless = 13, kTargetBox = 14, kTargetField = 15 };
    const OwnedInstance writer = Open(kExporterType, kFileType);
    uint32_t value = 0;

    // The user's actions are lined up before the dialog opens, because SettingsDialog returns only
    // once it has been closed. The slider at its top, 1024, means lossless, and so compression
    // becomes 0.
    Choose(kSlider, 1024);
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    ASSERT_OK(Call(writer, exporter::GetCompression, &value));
    EXPECT_EQ(value, 0u);

    // A target size cannot go with lossless coding: ticking the box turns compression to 1 and
    // brings the quality down from 1024 to 512.
    Click(kTargetBox);
    Type(kTargetField, "5000");
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    ASSERT_OK(Call(writer, exporter::GetCompression, &value));
    EXPECT_EQ(value, 1u);
    ASSERT_OK(Call(writer, exporter::GetQuality, &value));
    EXPECT_EQ(value, 512u);
    ASSERT_OK(Call(writer, exporter::GetTargetSize, &value));
    EXPECT_EQ(value, 5000u);

    // Clicking lossless would clear the target size, but cancelling drops the change and the 5000
    // stays.
    Click(kLossless);
    Click(kCancelItem);
    EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr), kUserCancelled);
    ASSERT_OK(Call(writer, exporter::GetTargetSize, &value));
    EXPECT_EQ(value, 5000u);

    // The same click confirmed with OK works the link in the other direction: the target size goes
    // to 0 and the quality back to 1024.
    Click(kLossless);
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    ASSERT_OK(Call(writer, exporter::GetTargetSize, &value));
    EXPECT_EQ(value, 0u);
    ASSERT_OK(Call(writer, exporter::GetQuality, &value));
    EXPECT_EQ(value, 1024u);
}

}  // namespace
}  // namespace zv::test
