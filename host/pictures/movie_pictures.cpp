// Pictures of what movies show, and of picture files.
#include "frame/host/pictures.h"
#include "frame/owners.h"
#include "frame/picture_header.h"

namespace zv {
namespace {

// Both where reading starts and what is taken off the file's size to get the picture's.
constexpr uint32_t kPictureFileHeaderSize = 512;

// The track's size at the origin, without its matrix. Dimensions are 16.16 fixed point and the
// shift drops the fraction, so 0x01408000 (320.5) gives 320.
HostRect TrackRect(Track track) {
    Fixed width = 0;
    Fixed height = 0;
    HostTrackGetDimensions(track, &width, &height);
    return HostRect::OfSize(width >> 16, height >> 16);
}

// Draws the track's sample at that time into the current port, on `place`.
Result DrawTrackFrame(Track track, TimeValue time, const HostRect& place) {
    // Every way of having nothing to show gives kNoSampleAtTime, which HostMovieGetPict takes as a
    // reason to skip the track and not as a failure.
    const Media media = HostTrackGetMedia(track);
    if (!media || HostMediaGetType(media) != kVideoMediaType) return kNoSampleAtTime;
    const TimeValue mediaTime = HostTrackTimeToMediaTime(track, time);
    if (mediaTime < 0) return kNoSampleAtTime;
    OwnedHandle data;
    OwnedHandle description;
    TRY(HostMemNewBlock(0, data.Out()));
    TRY(HostMemNewBlock(0, description.Out()));
    MediaSampleInfo info;
    TRY(HostMediaGetSample(media, mediaTime, data, description, &info));
    const ImageDescHandle desc{description.Get()};
    TRY(HostImgDescCheck(desc));
    // The description must state the size of this very sample, which was just read into `data`.
    desc->dataSize = static_cast<int32_t>(HostMemBlockSize(data));
    // Scales the whole image onto `place`: 320 by 240 on a place of 160 by 120 is halved both
    // ways.
    const HostMatrix matrix = HostMatrixFromRects(desc->Bounds(), place);
    const HandleLock lock(data);
    return HostImgDecompressEx({.desc = desc,
                                .data = lock.Contents(),
                                .destination = &HostDrawGetPort()->pixMap,
                                .matrix = &matrix});
}

// Records what `draw` draws into a port of its own.
template <class Draw>
Result RecordPicture(const HostRect& frame, Draw draw, Picture* out) {
    *out = nullptr;
    if (frame.IsEmpty()) return kBadParameter;
    PortRecord port;
    TRY(HostDrawOpenPort(&port));
    // Locals go in reverse order, so `scope` stops the port from being current before this closes
    // it.
    const AtScopeExit close([&] { HostDrawClosePort(&port); });
    const PortScope scope(&port);
    OwnedHandle picture;
    TRY(HostDrawBeginPicture({.frame = frame}, picture.Out()));
    Result result = draw();
    // The recording is ended even if `draw` failed, and both results count. After a failure the
    // handle's owner frees the picture and `*out` stays null.
    result = FirstFailure(result, HostDrawEndPicture());
    TRY(result);
    *out = picture.Release();
    return kOk;
}

// The ten bytes are the picture's size word and its frame, so 522 is the smallest size accepted.
// Callers rely on that when they subtract the file header from the size.
Result OpenPictureFile(Handle fileRef, FourCC refType, OwnedInstance& handler, uint32_t* size) {
    TRY(HostDataRefOpenHandler(fileRef, refType, handler.Out()));
    TRY(Call(handler, data_handler::OpenRead));
    TRY(Call(handler, data_handler::GetDataSize, size));
    return *size < kPictureFileHeaderSize + 10 ? kBadImageData : kOk;
}

}  // namespace

// The matrix and the enabled flag play no part here. A track without a size has an empty frame,
// which RecordPicture refuses with kBadParameter.
Result HostTrackGetPict(Track track, TimeValue time, Picture* out) {
    if (!track || !out) return kBadParameter;
    const HostRect frame = TrackRect(track);
    return RecordPicture(
        frame, [&] { return DrawTrackFrame(track, time, frame); }, out);
}

Result HostMovieGetPict(Movie movie, TimeValue time, Picture* out) {
    if (!movie || !out) return kBadParameter;
    // A movie whose box was never set shows what its video tracks cover.
    HostRect box = HostMovieGetBox(movie);
    // Indices count from 1, and a null track ends the loop.
    for (uint32_t i = 1; const Track track = HostMovieIndTrackOfType(movie, i, kVideoMediaType); ++i) {
        if (!HostMovieGetBox(movie).IsEmpty()) break;
        HostRect place = TrackRect(track);
        HostMatrixTransformRect(HostTrackGetMatrix(track), &place);
        // The first place replaces the empty box; later ones widen it. Edges 0, 0, 240, 320 (top,
        // left, bottom, right) joined with 100, 200, 340, 520 give 0, 0, 340, 520.
        box = box.IsEmpty()
                  ? place
                  : HostRect::Of(std::min(box.top, place.top), std::min(box.left, place.left),
                                 std::max(box.bottom, place.bottom), std::max(box.right, place.right));
    }
    box = box.AtOrigin();
    return RecordPicture(
        box,
        [&] {
            bool drewAny = false;
            for (uint32_t i = 1; const Track track = HostMovieIndTrackOfType(movie, i, kVideoMediaType);
                 ++i) {
                // A disabled track is not drawn, though its place has counted towards a box worked
                // out above.
                if (!HostTrackIsEnabled(track)) continue;
                HostRect place = TrackRect(track);
                HostMatrixTransformRect(HostTrackGetMatrix(track), &place);
                const Result result = DrawTrackFrame(track, time, place);
                if (result == kNoSampleAtTime) continue;
                TRY(result);
                drewAny = true;
            }
            // If no track had a sample at this time the call fails, so that the caller gets no
            // blank picture.
            return drewAny ? kOk : kNoSampleAtTime;
        },
        out);
}

Result HostImgPictFileHeader(Handle fileRef, FourCC refType, HostRect* frame) {
    OwnedInstance handler;
    uint32_t size = 0;
    TRY(OpenPictureFile(fileRef, refType, handler, &size));
    // `*frame` is written only once these bytes have been read and parsed.
    std::array<uint8_t, 10> header{};
    TRY(Call(handler, data_handler::ReadAt, header.data(), kPictureFileHeaderSize, header.size()));
    PictureHeader read;
    TRY(ReadPictureHeader(header, &read));
    *frame = read.frame;
    return kOk;
}

Result HostImgReadPictFile(Handle fileRef, FourCC refType, Picture* out) {
    *out = nullptr;
    OwnedInstance handler;
    uint32_t size = 0;
    TRY(OpenPictureFile(fileRef, refType, handler, &size));
    OwnedHandle picture;
    // Cannot wrap, as OpenPictureFile has refused anything shorter than 522 bytes.
    TRY(HostMemNewBlock(size - kPictureFileHeaderSize, picture.Out()));
    {
        // The inner block ends the lock before the handle passes to the caller.
        const HandleLock lock(picture);
        TRY(Call(handler, data_handler::ReadAt, lock.Contents().data(), kPictureFileHeaderSize,
                 static_cast<uint32_t>(lock.Contents().size())));
    }
    *out = picture.Release();
    return kOk;
}

Result HostImgDrawPictDithered(Picture picture, const HostRect& destination) {
    return HostDrawPlayPicture(picture, destination);
}

}  // namespace zv
