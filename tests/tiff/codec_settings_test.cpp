/*
 * Tests how the TIFF compressor saves, loads, describes and edits its settings, and which size
 * limits it reports. Settings travel as atom containers: Container builds the ones to load, and
 * AtomNode reads the ones that were saved. The settings text serves as a second view of the
 * codec's state, which shows whether a call changed it.
 */
#include "frame/settings.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

constexpr FourCC kTIFF = "tiff"_cc;

// GoogleTest makes a new fixture for each test, so each starts with a codec at its defaults, while
// calls within one test build on each other.
class TIFFSettings : public HostTest {
protected:
    const OwnedInstance codec = Open(kCompressorType, kTIFF);

    std::string Text() { return SettingsTextOf(codec, codec::SettingsText); }

    // A container with these atoms under the root.
    static OwnedHandle Container(std::initializer_list<std::pair<FourCC, Data>> atoms) {
        OwnedContainer container;
        Must(HostAtomNewContainer(container.Out()));
        for (const auto& [type, data] : atoms) Must(AtomNode(container).SetData(type, data));
        return HandleOf(ContentsOf(container));
    }
};

TEST_F(TIFFSettings, AFreshCodecSavesBigEndianPackBitsAndNoProfile) {
    OwnedHandle settings = HandleOf({});
    ASSERT_OK(Call(codec, codec::SaveSettings, settings));
    const AtomNode root(settings);
    EXPECT_EQ(root.U8("tife"_cc), 0);
    // TIFF's own number for PackBits; the byte order above is 0 for big-endian and 1 for
    // little-endian.
    EXPECT_EQ(root.U32("tifc"_cc), 32773u);
    EXPECT_FALSE(root.Data("iccp"_cc));
    EXPECT_EQ(Text(), "Byte order: Motorola (big-endian)\rCompression: PackBits\r");
}

TEST_F(TIFFSettings, LoadingTakesValidValuesAndPassesOverOthers) {
    // Compression 5 is LZW in TIFF, and 2 is neither byte order. The call still succeeds, and both
    // defaults stay.
    ASSERT_OK(Call(codec, codec::LoadSettings, Container({{"tifc"_cc, {0, 0, 0, 5}}, {"tife"_cc, {2}}})));
    EXPECT_EQ(Text(), "Byte order: Motorola (big-endian)\rCompression: PackBits\r");
    ASSERT_OK(Call(codec, codec::LoadSettings, Container({{"tifc"_cc, {0, 0, 0, 1}}, {"tife"_cc, {1}}})));
    EXPECT_EQ(Text(), "Byte order: Intel (little-endian)\rCompression: None\r");

    // A thumbnail record without its pixels is not read; with a depth of 32 it is refused.
    const Data info32{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0, 8};
    EXPECT_OK(Call(codec, codec::LoadSettings, Container({{"titi"_cc, info32}})));
    EXPECT_EQ(Call(codec, codec::LoadSettings, Container({{"titi"_cc, info32}, {"tith"_cc, Data(16)}})),
              kBadParameter);
    EXPECT_EQ(Call(codec, codec::LoadSettings, Container({{"jpti"_cc, {0, 0, 0, 2}}, {"jpth"_cc, {1}}})),
              kBadParameter);
}

TEST_F(TIFFSettings, AMalformedContainerIsRefusedAndChangesNothing) {
    // Asks for no compression, which differs from the PackBits expected at the end, so that a
    // damaged copy that was taken would show.
    OwnedHandle good = Container({{"tifc"_cc, {0, 0, 0, 1}}});
    Data bytes = DataOf(good);
    bytes[16] = 'x';
    EXPECT_EQ(Call(codec, codec::LoadSettings, HandleOf(bytes)), kBadParameter);
    // The same container, cut off after 15 bytes.
    EXPECT_EQ(Call(codec, codec::LoadSettings, HandleOf(Bytes(DataOf(good)).first(15))), kBadParameter);
    // An empty handle is no malformed container: it loads without error and sets nothing.
    EXPECT_OK(Call(codec, codec::LoadSettings, HandleOf({})));
    EXPECT_EQ(Text(), "Byte order: Motorola (big-endian)\rCompression: PackBits\r");
}

TEST_F(TIFFSettings, AnEmptyProfileAtomRemovesTheProfile) {
    const Data profile = MakeProfile(300);
    ASSERT_OK(Call(codec, codec::LoadSettings, Container({{"iccp"_cc, profile}})));
    OwnedHandle settings = HandleOf({});
    ASSERT_OK(Call(codec, codec::SaveSettings, settings));
    EXPECT_EQ(DataOf(*AtomNode(settings).Data("iccp"_cc)), profile);

    ASSERT_OK(Call(codec, codec::LoadSettings, Container({{"iccp"_cc, {}}})));
    // The handle still holds the profile from the first save, so the check below also shows that
    // saving replaces the old contents.
    ASSERT_OK(Call(codec, codec::SaveSettings, settings));
    EXPECT_FALSE(AtomNode(settings).Data("iccp"_cc));
}

TEST_F(TIFFSettings, TheDialogStoresOnOkAndCancelIsNoFailure) {
    OwnedHandle settings = HandleOf({});
    // The clicks and the choice are lined up before the call, since the dialog runs from start to
    // end inside it.
    Click(3);
    Choose(5, 1);
    Click(kCancelItem);
    EXPECT_OK(Call(codec, codec::SettingsDialog, settings, nullptr, nullptr));
    EXPECT_EQ(Text(), "Byte order: Motorola (big-endian)\rCompression: PackBits\r");

    // The same steps again, because Cancel dropped the first choice; only the last click differs.
    Click(3);
    Choose(5, 1);
    Click(kOkItem);
    EXPECT_OK(Call(codec, codec::SettingsDialog, settings, nullptr, nullptr));
    EXPECT_EQ(Text(), "Byte order: Intel (little-endian)\rCompression: None\r");
    // On OK the values reach the caller's handle as well as the codec.
    EXPECT_EQ(AtomNode(settings).U8("tife"_cc), 1);
    EXPECT_EQ(AtomNode(settings).U32("tifc"_cc), 1u);
}

TEST_F(TIFFSettings, TheMaximumSizeCountsPackedRows) {
    const PixMap source{};
    // Top, left, bottom, right: one row of nine pixels. The source map can stay blank, since the
    // size comes from this rectangle and the depth.
    const HostRect nine{0, 0, 1, 9};
    uint32_t size = 0;
    ASSERT_OK(Call(codec, codec::MaxCompressedSize, &source, &nine, DepthCode{1}, 0u, &size));
    // Nine 1-bit pixels fill two bytes, which PackBits may make three.
    EXPECT_EQ(size, 3 + 8000 + 8 + 2048u);
    EXPECT_EQ(Call(codec, codec::MaxCompressedSize, &source, &nine, DepthCode{16}, 0u, &size),
              kUnsupportedDepth);

    const OwnedDesc desc = NewDesc({.codecType = kTIFF, .width = 1, .height = 1, .depth = 24});
    // A compressed size cannot be told from the data here, but a null result pointer is reported
    // first, as the next call shows.
    EXPECT_EQ(Call(codec, codec::CompressedImageSize, desc.Get(), nullptr, 0, nullptr, &size), kNotAvailable);
    EXPECT_EQ(Call(codec, codec::CompressedImageSize, desc.Get(), nullptr, 0, nullptr, nullptr),
              kBadParameter);
}

}  // namespace
}  // namespace zv::test
