/*
 * Exports noise images as Photoshop files, takes the headers apart with a small parser and reads
 * the files back through the importer to compare pixels. The fixture holds one exporter per test,
 * and depth, profile and settings given to it stay in force for later exports in that test. The
 * remaining tests cover the choice of an automatic depth, the packing and size bound of the codec,
 * and settings carried from one exporter to another.
 */
#include "frame/bytes/reader.h"
#include "frame/settings.h"
#include "tests/formats/photoshop/psd_file.h"

namespace zv::test {
namespace {

constexpr FourCC kType = "8BPS"_cc;

class ExportPhotoshop : public HostTest {
protected:
    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    // Asks which depth the exporter would hand to its compressor for an input of this format, and
    // reads the answer from the video settings in the returned container. It is automatic only
    // while no SetPixelDepth call has been made on this writer.
    DepthCode AutomaticDepthFor(PixelFormat source) {
        const OwnedOffscreen input = NoiseOffscreen(source, 4, 4);
        Must(Call(writer, exporter::SetInputOffscreen, input.Get()));
        bool yes = false;
        OwnedContainer settings;
        Must(Call(writer, exporter::UseCompressor, &yes, settings.Out()));
        SpatialSettings spatial;
        Must(ReadSpatialSettings(AtomNode(settings).Child(kVideoAtom), &spatial));
        return spatial.depth;
    }

    OwnedInstance writer = Open(kExporterType, kType);
};

struct Layout {
    uint16_t channels = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint16_t mode = 0;
    uint32_t colorDataLength = 0;
    uint32_t resourcesLength = 0;
    uint32_t layersLength = 0;
    uint16_t compression = 0;
    size_t dataOffset = 0;
};

// Reads strictly in file order. The fixed header takes 26 bytes; then come three blocks, each led
// by its length, then the compression word. A wrong length in one block shifts whatever is read
// after it, dataOffset included.
Layout LayoutOf(const Data& file) {
    ByteReader reader(file);
    Layout layout;
    reader.Skip(12);
    layout.channels = reader.U16();
    layout.rows = reader.U32();
    layout.columns = reader.U32();
    reader.Skip(2);
    layout.mode = reader.U16();
    // The assignment inside the call both records the length and skips that many bytes.
    reader.Skip(layout.colorDataLength = reader.U32());
    reader.Skip(layout.resourcesLength = reader.U32());
    reader.Skip(layout.layersLength = reader.U32());
    layout.compression = reader.U16();
    layout.dataOffset = reader.Position();
    return layout;
}

TEST_F(ExportPhotoshop, EachDepthWritesItsModeAndReadsBack) {
    const struct {
        PixelFormat source;
        uint16_t channels;
        uint16_t mode;
    } cases[] = {{8, 1, 2}, {24, 3, 3}, {32, 4, 3}, {40, 1, 2}};
    for (const auto& c : cases) {
        const OwnedOffscreen source = NoiseOffscreen(c.source, 37, 5);
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, c.source));
        const Data file = Exported(writer, source);
        const Layout layout = LayoutOf(file);
        EXPECT_EQ(layout.channels, c.channels);
        EXPECT_EQ((std::pair{layout.columns, layout.rows}), (std::pair{37u, 5u}));
        EXPECT_EQ(layout.mode, c.mode);
        EXPECT_EQ(layout.colorDataLength, c.mode == 2 ? 768u : 0u);
        EXPECT_EQ(layout.resourcesLength, 28u);
        EXPECT_EQ(layout.layersLength, 0u);
        EXPECT_EQ(layout.compression, 1);
        // The colour data begin at 30, after the 26-byte header and the four bytes of their
        // length. Red, green and blue planes of 256 bytes follow, so these three bytes are entry
        // 0, which is white for grey images.
        if (c.source == 40) {
            EXPECT_EQ((std::array{file[30], file[30 + 256], file[30 + 512]}),
                      (std::array<uint8_t, 3>{255, 255, 255}));
        }

        // Only depth 32 writes a fourth channel, so the alpha of the other sources is left out of
        // the comparison.
        const Image wanted = c.source == 32 ? ImageOf(source->pixMap) : Opaque(ImageOf(source->pixMap));
        EXPECT_TRUE(SameImage(Importer(kType, file).Drawn(), wanted)) << "depth " << c.source;
    }
}

TEST_F(ExportPhotoshop, AProfileOfOddLengthIsPaddedAndCounted) {
    const OwnedOffscreen source = NoiseOffscreen(24, 9, 4);
    const Data profile = MakeProfile(3001);
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(profile).Get()));
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 24));
    const Data file = Exported(writer, source);
    // The 28 bytes are there without a profile too. The profile adds 12 bytes of its own header,
    // 3001 of data and one of padding, 3042 in total. The padding must not show in the profile
    // that is handed back below.
    EXPECT_EQ(LayoutOf(file).resourcesLength, 28u + 12 + 3001 + 1);

    const Importer importer(kType, file);
    OwnedHandle handedOut;
    ASSERT_OK(Call(importer, importer::GetColorProfile, handedOut.Out()));
    EXPECT_EQ(DataOf(handedOut), profile);
    EXPECT_TRUE(SameImage(importer.Drawn(), Opaque(ImageOf(source->pixMap))));

    // A grey profile does not describe RGB pixels.
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(MakeProfile(500, "GRAY"_cc)).Get()));
    EXPECT_EQ(LayoutOf(Exported(writer, source)).resourcesLength, 28u);
}

TEST_F(ExportPhotoshop, AnAutomaticDepthIsOneThatTheFileHolds) {
    // The file holds 8, 24, 32 and 40 only. Other sources move to one of these: 16 bits widen to
    // 24, and four-bit grey (36) to eight-bit grey (40).
    const std::pair<PixelFormat, DepthCode> cases[] = {{1, 8},   {2, 8},   {8, 8},   {16, 24}, {24, 24},
                                                       {32, 32}, {33, 24}, {36, 40}, {40, 40}};
    for (const auto& [source, depth] : cases) EXPECT_EQ(AutomaticDepthFor(source), depth) << source;
}

TEST_F(ExportPhotoshop, TheCodecPacksRunsOfAtMost127AndBoundsItsSize) {
    const OwnedOffscreen source = NewOffscreen(40, 200, 1);
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 40));
    const Data file = Exported(writer, source);
    const size_t data = LayoutOf(file).dataOffset;
    // The row takes four bytes, as its size says. Header 0x82 is -126 and repeats 127 times, 0xB8
    // is -72 and repeats 73 times, together the 200 pixels.
    EXPECT_EQ(Data(file.begin() + data, file.end()), (Data{0, 4, 0x82, 0, 0xB8, 0}));

    const OwnedInstance codec = Open(kCompressorType, kType);
    const HostRect bounds = HostRect::OfSize(100, 10);
    uint32_t size = 0;
    ASSERT_OK(Call(codec, codec::MaxCompressedSize, nullptr, &bounds, 32, 0, &size));
    // Four channels of 10 rows make 40 rows. Each may need 100 bytes of samples, one packet header
    // and two bytes for its size: 40 * 103 = 4120.
    EXPECT_EQ(size, 4120u);
    EXPECT_EQ(Call(codec, codec::MaxCompressedSize, nullptr, &bounds, 16, 0, &size), kBadParameter);
}

TEST_F(ExportPhotoshop, TheDialogStoresTheDepthOnlyOnOkAndSettingsRefuseStrangeDepths) {
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 16), kBadParameter);
    EXPECT_EQ(Text(), "Depth: Best Depth\r");
    for (const int16_t button : {kCancelItem, kOkItem}) {
        Choose(3, 6);
        Click(3);
        Click(button);
        EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr),
                  button == kOkItem ? kOk : kUserCancelled);
    }
    EXPECT_EQ(Text(), "Depth: Millions of Colours with Alpha\r");

    ASSERT_OK(Call(writer, exporter::SetResolution, 300 << 16, 150 << 16));
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    // A fresh exporter replaces the old one, so depth and resolution can only come from the
    // container. The two resolutions differ, so that a swap of horizontal and vertical would show.
    writer = Open(kExporterType, kType);
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    EXPECT_EQ(Text(), "Depth: Millions of Colours with Alpha\r");
    Fixed horizontal = 0;
    Fixed vertical = 0;
    ASSERT_OK(Call(writer, exporter::GetResolution, &horizontal, &vertical));
    EXPECT_EQ((std::pair{horizontal, vertical}), (std::pair{300 << 16, 150 << 16}));

    const AtomNode video = AtomNode(settings).Child(kVideoAtom);
    // Settings with a depth that the file cannot hold are accepted as a whole, but the depth in
    // them is passed over and the 32 from before stays. SetPixelDepth, by contrast, refuses 16
    // with an error.
    ASSERT_OK(WriteSpatialSettings(video, {.codecType = kType, .depth = 16}));
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    uint32_t depth = 0;
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    EXPECT_EQ(depth, 32u);

    FourCC extension = 0;
    ASSERT_OK(Call(writer, exporter::DefaultExtension, &extension));
    EXPECT_EQ(extension, "PSD "_cc);
}

}  // namespace
}  // namespace zv::test
