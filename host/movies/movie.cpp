// Movies and their tracks.
#include "frame/times.h"
#include "host/client.h"
#include "host/memory/records.h"
#include "host/movies/records.h"
#include "host/test_controls.h"

namespace zv {

namespace host {

// These records are made by NewRecord in host memory, so their owners must destroy them through
// DeleteRecord and not with a plain delete.
void MediaDeleter::operator()(MediaRecord* media) const {
    DeleteRecord(media);
}

void TrackDeleter::operator()(TrackRecord* track) const {
    DeleteRecord(track);
}

}  // namespace host

// A conversion that cannot be held is reported as kBadParameter and leaves 0 in `out`.
Result HostTimeConvertScale(TimeValue value, TimeScale from, TimeScale to, TimeValue* out) {
    *out = 0;
    const std::optional<TimeValue> converted = ScaledTime(value, from, to);
    if (!converted) return kBadParameter;
    *out = *converted;
    return kOk;
}

Result HostMovieNew(TimeScale scale, Movie* out) {
    *out = nullptr;
    if (scale <= 0) return kBadParameter;
    TRY(host::NewRecord(out));
    (*out)->scale = scale;
    return kOk;
}

// The tracks and their media go with the movie, so pointers to them obtained earlier must not be
// used afterwards. Null is accepted.
void HostMovieDispose(Movie movie) {
    host::DeleteRecord(movie);
}

TimeScale HostMovieTimeScale(Movie movie) {
    return movie ? movie->scale : 0;
}

// The movie lasts as long as its longest track: tracks of 10 and 25 give 25, and no tracks give 0.
TimeValue HostMovieDuration(Movie movie) {
    TimeValue longest = 0;
    if (movie) {
        for (const auto& track : movie->tracks) longest = std::max(longest, HostTrackDuration(track.get()));
    }
    return longest;
}

HostRect HostMovieGetBox(Movie movie) {
    return movie ? movie->box : HostRect{};
}

void HostMovieSetBox(Movie movie, const HostRect& box) {
    if (movie) movie->box = box;
}

HostMatrix HostMovieGetMatrix(Movie movie) {
    return movie ? movie->matrix : HostMatrix{};
}

void HostMovieSetMatrix(Movie movie, const HostMatrix& matrix) {
    if (movie) movie->matrix = matrix;
}

TimeValue HostMovieGetTime(Movie movie) {
    return movie ? movie->time : 0;
}

Result HostMovieSetTime(Movie movie, TimeValue time) {
    // Only negative times are refused; one past the movie's end is stored as given.
    if (!movie || time < 0) return kBadParameter;
    movie->time = time;
    return kOk;
}

uint32_t HostMovieTrackCount(Movie movie) {
    return movie ? static_cast<uint32_t>(movie->tracks.size()) : 0;
}

// Indices count from 1, and 0 or one past the count gives null. The movie keeps ownership of the
// track.
Track HostMovieIndTrack(Movie movie, uint32_t index) {
    if (!movie || index == 0 || index > movie->tracks.size()) return nullptr;
    return movie->tracks[index - 1].get();
}

Track HostMovieIndTrackOfType(Movie movie, uint32_t index, FourCC mediaType) {
    if (!movie || index == 0) return nullptr;
    for (const auto& track : movie->tracks) {
        // The index is counted down only on tracks of the wanted type. For an index of 2 and media
        // types A, B, B, looking for B returns the third track.
        if (track->media && track->media->type == mediaType && --index == 0) return track.get();
    }
    return nullptr;
}

Result HostMovieNewTrack(Movie movie, Fixed width, Fixed height, int16_t volume, Track* out) {
    *out = nullptr;
    if (!movie || width < 0 || height < 0) return kBadParameter;
    host::OwnedRecord<TrackRecord> track;
    TRY(host::NewRecord(track.Out()));
    // HostMovieDisposeTrack and the time conversions for edits follow this pointer without a
    // check, so it must be set before the track is handed out.
    track->movie = movie;
    track->width = width;
    track->height = height;
    track->volume = volume;
    // Until this point the local owner holds the record; from here the movie's list does, and
    // `out` only borrows it.
    movie->tracks.emplace_back(track.Release());
    *out = movie->tracks.back().get();
    return kOk;
}

void HostMovieDisposeTrack(Track track) {
    if (!track) return;
    auto& tracks = track->movie->tracks;
    // Erasing the entry destroys the track and its medium. Later tracks move down by one, so
    // indices held for them no longer match.
    std::erase_if(tracks, [&](const auto& kept) { return kept.get() == track; });
}

Movie HostTrackGetMovie(Track track) {
    return track ? track->movie : nullptr;
}

void HostTrackGetDimensions(Track track, Fixed* width, Fixed* height) {
    StoreIfWanted(width, track ? track->width : 0);
    StoreIfWanted(height, track ? track->height : 0);
}

Result HostTrackSetDimensions(Track track, Fixed width, Fixed height) {
    if (!track || width < 0 || height < 0) return kBadParameter;
    track->width = width;
    track->height = height;
    return kOk;
}

HostMatrix HostTrackGetMatrix(Track track) {
    return track ? track->matrix : HostMatrix{};
}

void HostTrackSetMatrix(Track track, const HostMatrix& matrix) {
    if (track) track->matrix = matrix;
}

void HostTrackSetEnabled(Track track, bool enabled) {
    if (track) track->enabled = enabled;
}

Result HostTrackNewMedia(Track track, FourCC type, TimeScale scale, Handle dataRef, FourCC dataRefType,
                         Media* out) {
    *out = nullptr;
    // A data reference needs a nonzero type. Without a reference the type is ignored.
    if (!track || type == 0 || scale <= 0 || (dataRef && dataRefType == 0)) return kBadParameter;
    // A track holds one medium at most, and an existing one is never replaced here.
    if (track->media) return kBadTrack;
    std::unique_ptr<MediaRecord, host::MediaDeleter> media;
    {
        MediaRecord* made = nullptr;
        TRY(host::NewRecord(&made));
        // Ownership passes to the unique_ptr at once, so a failed copy of the data reference below
        // frees the record and leaves the track without a medium, ready for another try.
        media.reset(made);
    }
    media->type = type;
    media->scale = scale;
    if (dataRef) {
        TRY(HostMemDuplicateBlock(dataRef, media->dataRef.Out()));
        media->dataRefType = dataRefType;
    }
    // The move leaves the local pointer empty, so `out` has to be read from the track.
    track->media = std::move(media);
    *out = track->media.get();
    return kOk;
}

Media HostTrackGetMedia(Track track) {
    return track ? track->media.get() : nullptr;
}

}  // namespace zv
