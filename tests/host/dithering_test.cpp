// Drawing into fewer colours: a copy that dithers keeps the tones, a plain copy takes the nearest colours.
#include "frame/host/pictures.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

using Dithering = HostTest;

// Draws the same image with and without dithering and checks the two results by different
// measures: a dithered one by the tones of its areas, since its single pixels differ from the
// source, and a plain one pixel by pixel. Copies, exporters, importers and pictures are each taken
// through this comparison. The helpers compute the expected plain result separately, from single
// pixels or from a threshold.
constexpr uint32_t kWhite = Pixel(255, 255, 255);
constexpr uint32_t kBlack = Pixel(0, 0, 0);

Image Copied(const Image& source, PixelFormat format, GraphicsMode mode) {
    const OwnedOffscreen from = OffscreenOf(source), to = NewOffscreen(format, source.width, source.height);
    Must(HostDrawCopyPixels(from->pixMap, to->pixMap, from->portRect, to->portRect, mode));
    return ImageOf(to->pixMap);
}

// Each pixel alone, which has no neighbours to hand anything on to.
Image Nearest(const Image& source, PixelFormat format) {
    return MakeImage(source.width, source.height, [&](int x, int y) {
        // The dithering mode is used here on purpose: the expected nearest colours then do not
        // come from the plain mode that they are compared with. Each pixel costs a copy of its
        // own, 4096 of them for a ramp of 128 by 32.
        return Copied({1, 1, {source.At(x, y)}}, format, GraphicsMode::kCopy).At(0, 0);
    });
}

Image TopLeft(const Image& image, int width, int height) {
    // The size asked for must lie within the image, as nothing here checks it.
    return MakeImage(width, height, [&](int x, int y) { return image.At(x, y); });
}

Image Thresholded(const Image& source) {
    return MakeImage(source.width, source.height,
                     [&](int x, int y) { return (source.At(x, y) & 0xFF) >= 128 ? kWhite : kBlack; });
}

OwnedHandle PictureOf(const OwnedOffscreen& pixels) {
    PortRecord port;
    Must(HostDrawOpenPort(&port));
    OwnedHandle picture;
    {
        // The scope ends before the port is closed, so that the port is no longer the current one
        // by then.
        const PortScope scope(&port);
        Must(HostDrawBeginPicture({.frame = pixels->portRect}, picture.Out()));
        // The picture records a plain copy, so any dithering seen later comes from the way it is
        // played.
        Must(HostDrawCopyPixels(pixels->pixMap, port.pixMap, pixels->portRect, pixels->portRect,
                                GraphicsMode::kSourceCopy));
        Must(HostDrawEndPicture());
    }
    HostDrawClosePort(&port);
    return picture;
}

TEST_F(Dithering, ACopyThatDithersKeepsTheToneOfEachBlockAndAPlainOneTakesTheNearestColour) {
    const Image ramp = GreyRamp(128, 32);
    for (const PixelFormat format : {1, 2, 4, 8, 33, 34, 36}) {
        SCOPED_TRACE(format);
        EXPECT_TRUE(SameTones(Copied(ramp, format, GraphicsMode::kCopy), ramp, 16, 3));
        EXPECT_EQ(Copied(ramp, format, GraphicsMode::kSourceCopy), Nearest(ramp, format));
    }
    // Sixteen colours leave more to hand on, which travels further.
    const Image colours = MakeImage(64, 64, [](int x, int y) {
        // Red and green run from 40 to 197 and blue from 200 down to 43, which leaves room on both
        // sides for the error that neighbours hand on.
        return Pixel(40 + 160 * x / 64, 40 + 160 * y / 64, 200 - 80 * (x + y) / 64);
    });
    EXPECT_TRUE(SameTones(Copied(colours, 8, GraphicsMode::kCopy), colours, 16, 3));
    EXPECT_TRUE(SameTones(Copied(colours, 4, GraphicsMode::kCopy), colours, 32, 6));
}

TEST_F(Dithering, APhotographExportedAtFewBitsKeepsItsTones) {
    const Image ramp = GreyRamp(128, 32);
    const OwnedOffscreen source = OffscreenOf(ramp);
    const OwnedInstance writer = Open(kExporterType, "PNGf"_cc);
    for (const DepthCode depth : {1, 2, 4, 8, 34, 36}) {
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, depth));
        EXPECT_TRUE(SameTones(ReadPNG(Exported(writer, source)), ramp, 16, 3)) << depth;
    }
}

// An importer draws in its graphics mode, which dithers unless it is set to a plain copy; pixels of an
// offscreen are copied plainly.
TEST_F(Dithering, ABruskletPageOfAPhotographKeepsItsTones) {
    const Data file = WriteJPEG(GreyRamp(256, 48), true);
    // The photograph as decoded is the reference, since JPEG itself shifts the ramp's levels a
    // little.
    const Image photograph = ReadJPEG(file);
    const Importer source("JPEG"_cc, file);
    const OwnedInstance writer = Open(kExporterType, "PNTG"_cc);
    // Each call exports whatever input the writer has at that moment and reads the page back.
    const auto page = [&] { return Importer("PNTG"_cc, Exported(writer)).Drawn(); };

    ASSERT_OK(Call(writer, exporter::SetInputImporter, source.instance.Get()));
    EXPECT_TRUE(SameTones(page(), photograph, 16, 4));
    // The writer already holds this importer, so the new mode takes effect at the next export
    // without setting the input again.
    ASSERT_OK(Call(source, importer::SetGraphicsMode, GraphicsMode::kSourceCopy));
    const Image plain = page();
    // A page can be larger than the photograph, so the comparison is held to the photograph's own
    // area.
    EXPECT_EQ(TopLeft(plain, 256, 48), Thresholded(photograph));

    const OwnedOffscreen pixels = OffscreenOf(photograph);
    ASSERT_OK(Call(writer, exporter::SetInputOffscreen, pixels.Get()));
    // Here whole pages are compared, including what lies beyond the photograph.
    EXPECT_EQ(page(), plain);
}

TEST_F(Dithering, APictureDrawnDitheredKeepsItsTonesWithinThePortsClip) {
    const Image ramp = GreyRamp(128, 32);
    const OwnedHandle picture = PictureOf(OffscreenOf(ramp));
    const HostRect frame = HostRect::OfSize(128, 32);
    const auto drawn = [&](auto draw) {
        const OwnedOffscreen target = NewOffscreen(1, 128, 32);
        const PortScope scope(target);
        // The clip is given as top, left, bottom, right: it leaves the last 16 of the 128 columns
        // untouched.
        Must(HostDrawClipRect(HostRect::Of(0, 0, 32, 112)));
        Must(draw(picture, frame));
        return ImageOf(target->pixMap);
    };
    const Image dithered = drawn(HostImgDrawPictDithered);
    EXPECT_TRUE(SameTones(dithered, TopLeft(ramp, 112, 32), 16, 3));
    for (int y = 0; y < 32; ++y) {
        for (int x = 112; x < 128; ++x) ASSERT_EQ(dithered.At(x, y), kWhite) << x << ", " << y;
    }
    const Image plain = drawn(HostDrawPlayPicture);
    EXPECT_EQ(plain, MakeImage(128, 32,
                               [&](int x, int y) { return x < 112 ? Thresholded(ramp).At(x, y) : kWhite; }));
}

}  // namespace
}  // namespace zv::test
