// The pictures that tracks and movies of images show at a time.
#include "frame/host/movies.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

using MoviePictures = HostTest;
using OwnedMovie = Owner<Movie, HostMovieDispose>;
using OwnedPicture = Owner<Picture, HostMemDisposeBlock>;

// Puts one raw frame into a movie by hand and asks the track, and then the movie, for the picture
// at a given time. Each picture is played into a fresh offscreen and compared as an image, so the
// test does not depend on the opcodes inside the picture.
Image Played(Picture picture, int width, int height) {
    OwnedOffscreen target = NewOffscreen(32, width, height);
    const PortScope port(target);
    EXPECT_OK(HostDrawPlayPicture(picture, HostRect::OfSize(width, height)));
    return ImageOf(target->pixMap);
}

TEST_F(MoviePictures, TracksAndMoviesShowTheirFrames) {
    const Image frame = MakeImage(4, 3, [](int x, int y) { return Pixel(60 * x, 80 * y, 200); });
    const OwnedOffscreen source = OffscreenOf(frame);
    const CompressRequest request{
        .source = &source->pixMap, .sourceRect = source->portRect, .depth = 32, .codecType = "raw "_cc};
    uint32_t size = 0;
    ASSERT_OK(HostImgMaxCompressedSize(request, &size));
    // The block is given the full bound, and later all of it is added as the sample; raw data
    // fills the bound exactly.
    const OwnedHandle data = HandleOf(Data(size));
    const OwnedDesc desc = NewDesc({});
    ASSERT_OK(HostImgCompressEx(request, desc, ContentsOf(data)));

    OwnedMovie movie;
    ASSERT_OK(HostMovieNew(600, movie.Out()));
    Track track = nullptr;
    Media media = nullptr;
    // The dimensions are fixed-point numbers with 16 bits of fraction, hence the shifts.
    ASSERT_OK(HostMovieNewTrack(movie, 4 << 16, 3 << 16, 0, &track));
    ASSERT_OK(HostTrackNewMedia(track, kVideoMediaType, 600, nullptr, 0, &media));
    ASSERT_OK(HostMediaBeginEdits(media));
    ASSERT_OK(
        HostMediaAddSample(media, data, 0, HostMemBlockSize(data), 60, Handle(desc.Get()), 1, 0, nullptr));
    ASSERT_OK(HostMediaEndEdits(media));
    // The frame shows from 60 up to 120, so that there is an empty stretch before it. Time 90
    // below falls in its middle, and time 0 in the empty stretch.
    ASSERT_OK(HostTrackInsertMedia(track, 60, 0, 60, kFixedOne));

    OwnedPicture picture;
    ASSERT_OK(HostTrackGetPict(track, 90, picture.Out()));
    EXPECT_TRUE(SameImage(Played(picture, 4, 3), frame));
    ASSERT_OK(HostMovieGetPict(movie, 90, picture.Out()));
    EXPECT_TRUE(SameImage(Played(picture, 4, 3), frame));

    // Before the frame the track shows nothing.
    ASSERT_OK(HostTrackGetPict(track, 0, picture.Out()));
    // The white is the offscreen's own background, which an empty picture leaves as it was.
    EXPECT_TRUE(
        SameImage(Played(picture, 4, 3), MakeImage(4, 3, [](int, int) { return Pixel(255, 255, 255); })));
}

}  // namespace
}  // namespace zv::test
