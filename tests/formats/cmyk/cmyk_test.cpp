/*
 * Feeds four known pixels to the CMYK decompressor and checks the conversion to RGB, the
 * unconverted copy into a CMYK destination, and the calls for image buffers and targets.
 */
#include "tests/support/images.h"

namespace zv::test {
namespace {

class CMYK : public HostTest {
protected:
    const Data inks{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 100, 50, 0, 200};
    const OwnedDesc desc = NewDesc({.codecType = kCMYK, .width = 2, .height = 2, .depth = 32});
};

TEST_F(CMYK, SubtractsTheInksAndRefusesShortData) {
    ForEachDelivery([&] {
        Image image;
        ASSERT_OK(Decompress(desc, inks, &image));
        // Each colour is 255 minus its ink minus black, held at 0. The last pixel gives 255 - 100
        // - 200, so 0, then 255 - 50 - 200 = 5 and 255 - 0 - 200 = 55.
        EXPECT_EQ(image,
                  (Image{2, 2, {Pixel(255, 255, 255), Pixel(0, 255, 255), Pixel(0, 0, 0), Pixel(0, 5, 55)}}));
        // Four pixels of four bytes need 16.
        EXPECT_EQ(Decompress(desc, Bytes(inks).first(15), &image), kBadImageData);
    });
}

TEST_F(CMYK, KeepsTheInksForADestinationThatHoldsThem) {
    const OwnedOffscreen target = NewOffscreen(kCMYK, 2, 2);
    ASSERT_OK(HostImgDecompressEx({.desc = desc, .data = inks, .destination = &target->pixMap}));
    EXPECT_EQ(RowBytesOf(target->pixMap), inks);
}

TEST_F(CMYK, LendsImageBuffersAndLeavesSetTargetToItsBase) {
    const OwnedInstance decompressor = Open(kDecompressorType, kCMYK);
    BandDecodeParams params{.imageDesc = desc};
    ASSERT_OK(Call(decompressor, codec::NewImageBuffer, &params));
    // Two pixels of four bytes, without padding.
    EXPECT_EQ(params.dstPixMap.rowBytes, 8);
    EXPECT_OK(Call(decompressor, codec::FreeImageBuffer, params.dstPixMap.pixelBase));

    EXPECT_OK(Call(decompressor, generic::SetTarget, kNoInstance));
    EXPECT_EQ(Call(decompressor, codec::PrepareDecompress, &params), kBadInstance);
}

}  // namespace
}  // namespace zv::test
