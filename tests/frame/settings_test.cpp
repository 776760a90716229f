/*
 * Pins the byte layouts, text forms and error codes of the settings helpers. The first two tests
 * build containers through the host and read them back or cut them short, while the others compare
 * plain results with values worked out by hand.
 */
#include "frame/settings.h"

#include "frame/codec_support.h"
#include "frame/exporter_support.h"
#include "frame/settings_text.h"
#include "tests/support/fixture.h"

namespace zv::test {
namespace {

using Settings = HostTest;

TEST_F(Settings, TheSpatialRecordIsFourteenBigEndianBytes) {
    OwnedContainer settings;
    AtomNode video;
    ASSERT_OK(NewVideoSettings(settings, &video));
    ASSERT_OK(WriteSpatialSettings(video, {"png "_cc, kNoComponent, 40, 0x400}));
    // Four bytes of codec, four of component (0), two of depth (40) and four holding 0x400 make
    // 14. The size must match exactly: the 15 bytes stored below are refused, though they would
    // hold a whole record.
    EXPECT_EQ(DataOf(*video.Data(kSpatialAtom)), Data({'p', 'n', 'g', ' ', 0, 0, 0, 0, 0, 40, 0, 0, 4, 0}));

    SpatialSettings spatial;
    ASSERT_OK(video.SetData(kSpatialAtom, Data(15)));
    EXPECT_EQ(ReadSpatialSettings(video, &spatial), kAtomSizeMismatch);
}

TEST_F(Settings, ACodecContainerTooShortForItsRootTypeIsRefused) {
    OwnedContainer whole;
    ASSERT_OK(HostAtomNewContainer(whole.Out()));
    AtomNode root;
    EXPECT_OK(OpenCodecSettings(whole, &root));
    // An empty handle is accepted, unlike a cut one.
    EXPECT_OK(OpenCodecSettings(HandleOf({}), &root));
    for (const size_t size : {10, 16, 19}) {
        EXPECT_EQ(OpenCodecSettings(HandleOf(ContentsOf(whole).first(size)), &root), kBadParameter);
    }
}

TEST_F(Settings, TextLinesAndVersions) {
    const OwnedHandle text = HandleOf({});
    // Just the first ^0 is replaced. With nothing to insert the marker stays, and a line without a
    // marker drops the insert.
    ASSERT_OK(AppendSettingsTextLine("A ^0 ^0", "b", text));
    ASSERT_OK(AppendSettingsTextLine("C ^0", {}, text));
    ASSERT_OK(AppendSettingsTextLine("D", "e", text));
    EXPECT_EQ(TextOf(ContentsOf(text)), "A b ^0\rC ^0\rD\r");

    // Digits are read as hex nibbles: 07, 1 and 6 give 7.1.6. A bugfix digit of 0 is left out, as
    // in 6.5a3, where 0x40 gives the a.
    EXPECT_EQ(FormatVersionText(0x07168000).View(), "7.1.6");
    EXPECT_EQ(FormatVersionText(0x06504003).View(), "6.5a3");
    EXPECT_EQ(FormatVersionText(0x17000012).View(), "17.012");
}

TEST_F(Settings, PixelFormatBitDepthStoresOnlyWhatApplies) {
    const auto answer = [](DepthCode depth, PixelFormat source) {
        // A depth still at -1 was not stored.
        std::tuple<DepthCode, PixelFormat, uint32_t> out{-1, 0, 0};
        Must(PixelFormatBitDepth(depth, source, &get<0>(out), &get<1>(out), &get<2>(out)));
        return out;
    };
    EXPECT_EQ(answer(24, 32), std::tuple(32, 0u, 32u));
    EXPECT_EQ(answer(36, kGrey16), std::tuple(36, 0u, 4u));
    EXPECT_EQ(answer(40, kGrey16), std::tuple(-1, kGrey16, 16u));
    EXPECT_EQ(answer(32, kRGB48), std::tuple(-1, kRGB48, 48u));
    EXPECT_EQ(PixelFormatBitDepth(16, 16, nullptr, nullptr, nullptr), kUnsupportedDepth);
}

}  // namespace
}  // namespace zv::test
