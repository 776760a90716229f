// The picture that a track or a movie shows at a time: its image samples drawn into an offscreen, whose
// pixels are recorded as version 2 PICT data.
#include "frame/host/pictures.h"

#include "frame/host/imaging.h"
#include "host/movies/records.h"

namespace zv {
namespace {

constexpr int kDirectDepth = 32;
constexpr int kLargestWidth = 0x7FFF / 4;  // so that a row's byte count fits its 15 bits

// Draws the image that the track shows at `time`, if any, into `frame` of the current offscreen.
Result DrawTrack(Track track, TimeValue time, const PixMap& destination, const HostRect& frame) {
    const Media media = HostTrackGetMedia(track);
    if (HostMediaGetType(media) != kVideoMediaType) return kOk;
    const TimeValue mediaTime = HostTrackTimeToMediaTime(track, time);
    if (mediaTime < 0) return kOk;
    OwnedHandle data, description;
    TRY(HostMemNewBlock(0, data.Out()));
    TRY(HostMemNewBlock(0, description.Out()));
    MediaSampleInfo sample;
    TRY(HostMediaGetSample(media, mediaTime, data, description, &sample));
    if (HostMemBlockSize(description) < sizeof(ImageDesc)) return kBadImageDesc;
    const ImageDescHandle desc(description.Get());
    const HostMatrix matrix = HostMatrixFromRects(desc->Bounds(), frame);
    const HandleLock lock(data);
    return HostImgDecompressEx(
        {.desc = desc, .data = lock.Contents(), .destination = &destination, .matrix = &matrix});
}

// Where a track lies in its movie.
HostRect PlacedRect(Track track) {
    Fixed width = 0, height = 0;
    HostTrackGetDimensions(track, &width, &height);
    HostRect rect = HostRect::OfSize(width >> 16, height >> 16);
    HostMatrixTransformRect(HostTrackGetMatrix(track), &rect);
    return rect;
}

// Records the pixels as a picture, as any drawing into a recording port is recorded: packed direct pixels.
Result WritePicture(const PixMap& pixels, Picture* out) {
    const HostRect frame = pixels.frameRect.AtOrigin();
    if (frame.IsEmpty() || frame.Width() > kLargestWidth) return kBadParameter;
    PortRecord port;
    TRY(HostDrawOpenPort(&port));
    const AtScopeExit close([&] { HostDrawClosePort(&port); });
    const PortScope scope(&port);
    OwnedHandle picture;
    TRY(HostDrawBeginPicture({.frame = frame}, picture.Out()));
    Result result =
        HostDrawCopyPixels(pixels, port.pixMap, pixels.frameRect, frame, GraphicsMode::kSourceCopy);
    result = FirstFailure(result, HostDrawEndPicture());
    TRY(result);
    *out = picture.Release();
    return kOk;
}

Result NewFrame(const HostRect& frame, OwnedOffscreen& offscreen) {
    if (frame.IsEmpty()) return kBadParameter;
    TRY(HostImgNewOffscreen(offscreen.Out(), kDirectDepth, frame.AtOrigin()));
    const PortScope port(offscreen);
    return HostDrawEraseRect(frame.AtOrigin());
}

}  // namespace

Result HostTrackGetPict(Track track, TimeValue time, Picture* out) {
    *out = nullptr;
    if (!track) return kBadParameter;
    HostRect frame = PlacedRect(track).AtOrigin();
    if (frame.IsEmpty()) {
        // A track without a size shows its image at the image's.
        OwnedHandle description;
        TRY(HostMemNewBlock(0, description.Out()));
        MediaSampleInfo sample;
        const TimeValue mediaTime = HostTrackTimeToMediaTime(track, time);
        if (mediaTime < 0) return kNoSampleAtTime;
        TRY(HostMediaGetSample(HostTrackGetMedia(track), mediaTime, nullptr, description, &sample));
        if (HostMemBlockSize(description) < sizeof(ImageDesc)) return kBadImageDesc;
        frame = ImageDescHandle(description.Get())->Bounds();
    }
    OwnedOffscreen offscreen;
    TRY(NewFrame(frame, offscreen));
    TRY(DrawTrack(track, time, offscreen->pixMap, frame));
    return WritePicture(offscreen->pixMap, out);
}

Result HostMovieGetPict(Movie movie, TimeValue time, Picture* out) {
    *out = nullptr;
    if (!movie) return kBadParameter;
    HostRect box = HostMovieGetBox(movie);
    if (box.IsEmpty()) {
        for (const auto& track : movie->tracks) {
            const HostRect placed = PlacedRect(track.get());
            box = box.IsEmpty()
                      ? placed
                      : HostRect{std::min(box.top, placed.top), std::min(box.left, placed.left),
                                 std::max(box.bottom, placed.bottom), std::max(box.right, placed.right)};
        }
    }
    OwnedOffscreen offscreen;
    TRY(NewFrame(box, offscreen));
    // Tracks draw in their order, each where its matrix puts it.
    for (const auto& track : movie->tracks) {
        if (!track->enabled) continue;
        HostRect placed = PlacedRect(track.get());
        placed = HostRect::Of(placed.top - box.top, placed.left - box.left, placed.bottom - box.top,
                              placed.right - box.left);
        if (!placed.IsEmpty()) TRY(DrawTrack(track.get(), time, offscreen->pixMap, placed));
    }
    return WritePicture(offscreen->pixMap, out);
}

}  // namespace zv
