/*
 * Picks the time and picture of a single frame, checks that there is something to draw, and writes
 * finished bytes through a data reference. An exporter clamps the time first, passes it on to get
 * the picture, and hands the resulting bytes to the writer. The functions share no state; the
 * caller owns the picture it receives.
 */
#include "movie/frame_export.h"

namespace zv::movie {

TimeValue ClampFrameTime(Movie movie, TimeValue start, TimeValue duration) {
    const TimeValue now = HostMovieGetTime(movie);
    // With start 100 and duration 500, a current time of 300 is kept, while 50 or 600 gives 100.
    return start <= now && now <= duration ? now : start;
}

Result GetFramePicture(Movie movie, Track track, TimeValue time, OwnedHandle& picture) {
    if (!movie && !track) return kBadParameter;
    return track ? HostTrackGetPict(track, time, picture.Out())
                 : HostMovieGetPict(movie, time, picture.Out());
}

Result MovieExporterValidateVisual(ComponentStorageHeader&, Movie movie, Track track, bool& valid) {
    if (track) {
        Fixed width = 0;
        Fixed height = 0;
        HostTrackGetDimensions(track, &width, &height);
        valid = width != 0 && height != 0;
    } else {
        valid = movie && !HostMovieGetBox(movie).IsEmpty();
    }
    return kOk;
}

Result WriteDataRef(Handle reference, FourCC type, std::initializer_list<Bytes> parts) {
    OwnedInstance handler;
    TRY(HostDataRefOpenHandler(reference, type, handler.Out()));
    if (const Result opened = Call(handler, data_handler::OpenWrite); opened != kOk) {
        // Only a missing file is created and opened again; any other failure is returned.
        if (opened != kFileNotFound) return opened;
        TRY(Call(handler, data_handler::MakeFileWithFlags, 0, true, 0));
        TRY(Call(handler, data_handler::OpenWrite));
    }
    uint64_t offset = 0;
    Result result = kOk;
    for (const Bytes part : parts) {
        // Offsets are passed on as 32 bits, so a part that would end beyond that range is refused
        // before it is written.
        if (offset + part.size() > UINT32_MAX) result = kImageTooLarge;
        if (result != kOk) break;
        result = Call(handler, data_handler::WriteAt, part.data(), static_cast<uint32_t>(offset),
                      static_cast<uint32_t>(part.size()));
        offset += part.size();
    }
    if (result == kOk) result = Call(handler, data_handler::SetDataSize, static_cast<uint32_t>(offset));
    // Closing happens even after a failed write, but the earlier failure is the one returned.
    return FirstFailure(result, Call(handler, data_handler::CloseWrite));
}

}  // namespace zv::movie
