/*
 * Builds small SGI images byte by byte, or exports noise, and checks what the importer and
 * decompressor make of them. SGIHeader gives the 512-byte header, PackedFile puts the row tables
 * and packed rows behind it, and VerbatimPlanes supplies plain samples that must decode to
 * kVerbatim. Rows are stored bottom first and plane by plane, an order that the helpers and the
 * expected offsets both rely on.
 */
#include "frame/bytes/reader.h"
#include "frame/host/codec.h"
#include "tests/support/file_builder.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

struct SGIFields {
    uint8_t storage = 1;
    uint8_t bytesPerChannel = 1;
    uint16_t width = 4;
    uint16_t height = 3;
    uint16_t channels = 3;
};

FileBuilder SGIHeader(const SGIFields& f) {
    FileBuilder file;
    file.U16(474).U8(f.storage).U8(f.bytesPerChannel).U16(3).U16(f.width).U16(f.height).U16(f.channels);
    return file.U32(0).U32(255).Zeros(492);
}

// Three rows of four pixels, channel planes verbatim, the bottom row first.
Data VerbatimPlanes() {
    Data planes;
    for (int channel = 0; channel < 3; ++channel) {
        for (int fileRow = 0; fileRow < 3; ++fileRow) {
            // File row 0 is image row 2: channel 1 at x 3 gives 100 + 20 + 3 = 123, the green that
            // kVerbatim has at (3, 2).
            for (int x = 0; x < 4; ++x) planes.push_back(uint8_t(100 * channel + 10 * (2 - fileRow) + x));
        }
    }
    return planes;
}

const Image kVerbatim =
    MakeImage(4, 3, [](int x, int y) { return Pixel(10 * y + x, 100 + 10 * y + x, 200 + 10 * y + x); });

// One row of each plane, each row packed as given.
Data PackedFile(uint16_t width, uint16_t height, uint16_t channels, const std::vector<Data>& rows) {
    FileBuilder file = SGIHeader({.width = width, .height = height, .channels = channels});
    // Two tables of 32-bit entries, offsets and then lengths, stand before the rows and take 8
    // bytes a row. The caller must pass height times channels rows, plane after plane, for the
    // tables to agree with the header.
    uint32_t offset = 512 + 8 * rows.size();
    // The comma operator writes the offset before the row's size is added: two rows of 3 bytes get
    // 528 and 531.
    for (const Data& row : rows) offset += (file.U32(offset), row.size());
    for (const Data& row : rows) file.U32(row.size());
    for (const Data& row : rows) file.Append(row);
    return file.Build();
}

class SGI : public HostTest {
protected:
    OwnedInstance writer = Open(kExporterType, ".SGI"_cc);
};

TEST_F(SGI, ColourAlphaAndGreyReadBackThroughTheImporter) {
    // Offscreens of depth 24 have four bytes a pixel, and so give four channels too.
    for (const PixelFormat depth : {24, 32, 40}) {
        const OwnedOffscreen source = NoiseOffscreen(depth, 300, 6);
        const Data file = Exported(writer, source);
        ByteReader header(file);
        header.Skip(4);
        const uint16_t channels = depth == 40 ? 1 : 4;
        EXPECT_EQ(header.U16(), channels == 1 ? 2 : 3);
        header.Skip(4);
        EXPECT_EQ(header.U16(), channels);
        header.SeekTo(512);
        // Six rows of four planes make 24 entries in both tables, so the first row starts at 512 +
        // 192 = 704, or at 560 for grey.
        EXPECT_EQ(header.U32(), 512u + 8 * channels * 6);

        const Importer importer(".SGI"_cc, file);
        EXPECT_EQ(importer.Desc()->depth, channels == 1 ? 8 : 32);
        const Image wanted = depth == 32 ? ImageOf(source->pixMap) : Opaque(ImageOf(source->pixMap));
        ForEachDelivery([&] { EXPECT_TRUE(SameImage(importer.Drawn(), wanted)) << "depth " << depth; });
    }
}

TEST_F(SGI, RowsArePackedIntoRunsOfThreeOrMore) {
    // Grey samples are written inverted, so each wanted sample comes from its complement.
    const auto packed = [&](Data samples) {
        const OwnedOffscreen source = NewOffscreen(40, int(samples.size()), 1);
        for (size_t x = 0; x < samples.size(); ++x) source->pixMap.pixelBase[x] = ~samples[x];
        const Data file = Exported(writer, source);
        return Data(file.begin() + 520, file.end());
    };
    // A count with the top bit clear repeats the next byte, one with it set announces literal
    // bytes, and zero ends the row. A repeat covers at most 127 samples, so 200 become 127 and 73.
    EXPECT_EQ(packed(Data(200, 5)), (Data{127, 5, 73, 5, 0}));
    EXPECT_EQ(packed({1, 2, 3, 3, 3}), (Data{0x82, 1, 2, 3, 3, 0}));
    EXPECT_EQ(packed({4, 4}), (Data{0x82, 4, 4, 0}));
    EXPECT_EQ(packed({9}), (Data{0x81, 9, 0}));
}

TEST_F(SGI, TheImporterChecksTheHeader) {
    bool valid = false;
    ASSERT_OK(Call(Importer(".SGI"_cc, SGIHeader({.channels = 4}).Build()), importer::Validate, &valid));
    EXPECT_TRUE(valid);
    // The flag is still true from the first call, so this one must write false itself while
    // returning success.
    ASSERT_OK(Call(Importer(".SGI"_cc, SGIHeader({.channels = 5}).Build()), importer::Validate, &valid));
    EXPECT_FALSE(valid);

    const Data shortFile = DataOf(Bytes(SGIHeader({}).Build()).first(300));
    const std::pair<Data, Result> cases[] = {
        {SGIHeader({.channels = 2}).Build(), kBadImageData},
        {SGIHeader({.bytesPerChannel = 2}).Build(), kBadImageData},
        {SGIHeader({.storage = 2}).Build(), kBadImageData},
        {SGIHeader({.width = 0x8000}).Build(), kBadImageData},
        {shortFile, kBadImageData},
    };
    for (const auto& [file, wanted] : cases) {
        OwnedDesc desc;
        EXPECT_EQ(Call(Importer(".SGI"_cc, file), importer::GetImageDesc, desc.Out()), wanted);
    }
    uint32_t offset = 0;
    EXPECT_EQ(Call(Importer(".SGI"_cc, shortFile), importer::GetDataOffsetAndSize, &offset, nullptr),
              kBadImageData);

    const Importer grey(".SGI"_cc, SGIHeader({.channels = 1}).Build());
    const OwnedDesc desc = grey.Desc();
    EXPECT_EQ(desc->depth, 8);
    OwnedColorTable table;
    ASSERT_OK(HostImgDescGetColorTable(desc, table.Out()));
    EXPECT_EQ(table->entries[0].rgb.red, 0);
    EXPECT_EQ(table->entries[255].rgb.red, 0xFFFF);
}

TEST_F(SGI, DecodesVerbatimAndPackedPlanesWithinTheirData) {
    const Data verbatim = SGIHeader({.storage = 0}).Append(VerbatimPlanes()).Build();
    // A row may end early.
    const Data early = PackedFile(4, 1, 1, {{0x82, 0, 0, 0}});
    // Three literals and a repeat of two make five samples for a row of four.
    const Data overruns = PackedFile(4, 1, 1, {{0x83, 0, 0, 0, 2, 0, 0}});
    // Four literals are announced where two bytes follow.
    const Data cutShort = PackedFile(4, 1, 1, {{0x84, 0, 0}});
    Data outside = PackedFile(4, 1, 1, {{4, 9, 0}});
    // This is the low byte of the first offset. It turns 520 (0x0208) into 767 in a file of 523
    // bytes.
    outside[515] = 0xFF;
    ForEachDelivery([&] {
        Image image;
        EXPECT_EQ(Importer(".SGI"_cc, verbatim).Drawn(), kVerbatim);
        EXPECT_EQ(Importer(".SGI"_cc, Bytes(verbatim).first(verbatim.size() - 1)).Draw(&image),
                  kBadImageData);
        ASSERT_OK(Importer(".SGI"_cc, early).Draw(&image));
        EXPECT_EQ(image.At(1, 0), Pixel(0, 0, 0));
        for (const Data* bad : {&overruns, &cutShort, const_cast<const Data*>(&outside)}) {
            EXPECT_EQ(Importer(".SGI"_cc, *bad).Draw(&image), kBadImageData);
        }
    });
}

TEST_F(SGI, RowsOutsideTheClipAreNotRead) {
    // Rows 5 to 14 of twenty, counted from the top, are good; all others point past the data.
    std::vector<Data> rows(20, Data{2, 7, 0});
    Data file = PackedFile(2, 20, 1, rows);
    for (int y = 0; y < 20; ++y) {
        // Image row y has table entry 19 - y, since the bottom row comes first.
        if (y < 5 || y > 14) StoreBig<uint32_t>(&file[512 + 4 * (19 - y)], 0x7FFFFFFF);
    }
    const Importer importer(".SGI"_cc, file);
    const OwnedDesc desc = importer.Desc();
    const OwnedOffscreen target = NewOffscreen(32, 2, 20);
    OwnedRegion clip;
    ASSERT_OK(HostDrawRectRegion(HostRect::Of(10, 0, 11, 2), clip.Out()));
    // The data handed over starts after the header, whereas the stored offsets count from the
    // start of the file, so the decompressor has to allow for those 512 bytes.
    const Bytes data = Bytes(file).subspan(512);
    EXPECT_OK(
        HostImgDecompressEx({.desc = desc, .data = data, .destination = &target->pixMap, .mask = clip}));
    EXPECT_EQ(ImageOf(target->pixMap).At(0, 10), Pixel(7, 7, 7));
    EXPECT_EQ(HostImgDecompressEx({.desc = desc, .data = data, .destination = &target->pixMap}),
              kBadImageData);
}

TEST_F(SGI, DescriptionsThatLieAboutTheDataAreRefusedOrDrawnWithinIt) {
    // Twenty rows of four planes need 80 entries. Each row announces five literals but holds two,
    // so the data is damaged even under a truthful description.
    const Data data =
        DataOf(Bytes(PackedFile(30, 20, 4, std::vector<Data>(80, Data{0x85, 1, 2}))).subspan(512));
    ExpectLyingDescriptionsEndCleanly(".SGI"_cc, data);
}

}  // namespace
}  // namespace zv::test
