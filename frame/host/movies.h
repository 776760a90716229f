// Movies, their tracks, the edits that lay media out in a track, media and their samples. All of it lives in
// memory: a sample is a block of bytes with a duration and the index of its description.
//
// Times are in the scale of what they belong to: a movie's and a track's in the movie's time scale, a
// medium's in its own. A track is a list of edits, each of which shows a stretch of its medium, or nothing.
#pragma once

#include "frame/host/drawing.h"
#include "frame/host/math.h"
#include "frame/host/movie_components.h"

namespace zv {

using Media = struct MediaRecord*;

inline constexpr FourCC kTextMediaType = "text"_cc;
inline constexpr FourCC kVideoMediaType = "vide"_cc;

// `value` from one time scale to another, rounded towards zero; kBadParameter for a scale that is not
// positive, or a result that a time cannot hold.
Result HostTimeConvertScale(TimeValue value, TimeScale from, TimeScale to, TimeValue* out);

// Movies.
Result HostMovieNew(TimeScale scale, Movie* out);
void HostMovieDispose(Movie movie);  // with its tracks
TimeScale HostMovieTimeScale(Movie movie);
TimeValue HostMovieDuration(Movie movie);  // the longest track's
HostRect HostMovieGetBox(Movie movie);
void HostMovieSetBox(Movie movie, const HostRect& box);
HostMatrix HostMovieGetMatrix(Movie movie);
TimeValue HostMovieGetTime(Movie movie);  // the current time, 0 at first

// Tracks whose medium is of that type, counted from 1; null past the last.
Track HostMovieIndTrackOfType(Movie movie, uint32_t index, FourCC mediaType);

// A track of that size, enabled and with the identity matrix, and so far without a medium.
Result HostMovieNewTrack(Movie movie, Fixed width, Fixed height, int16_t volume, Track* out);
void HostMovieDisposeTrack(Track track);  // with its medium
Movie HostTrackGetMovie(Track track);
void HostTrackGetDimensions(Track track, Fixed* width, Fixed* height);
Result HostTrackSetDimensions(Track track, Fixed width, Fixed height);  // kBadParameter when negative
HostMatrix HostTrackGetMatrix(Track track);
void HostTrackSetMatrix(Track track, const HostMatrix& matrix);
void HostTrackSetEnabled(Track track, bool enabled);
TimeValue HostTrackDuration(Track track);

// A track has at most one medium. Its data reference (or null, for memory) is kept with it.
Result HostTrackNewMedia(Track track, FourCC type, TimeScale scale, Handle dataRef, FourCC dataRefType,
                         Media* out);
Media HostTrackGetMedia(Track track);  // null when it has none

// Shows `mediaDuration` of the medium from `mediaTime` on at `trackStart`, moving whatever lay there on.
// A start beyond the track's end leaves an empty edit before it. Only the normal rate, 1.0, is kept.
Result HostTrackInsertMedia(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                            Fixed rate);
// The medium's time shown at that track time; -1 in an empty edit or outside the track.
TimeValue HostTrackTimeToMediaTime(Track track, TimeValue time);

// What to look for in NextInterestingTime: edges between samples, or of sync samples only.
enum InterestingTime : uint16_t {
    kNextSample = 0x0001,
    kNextSyncSample = 0x0008,
    kEdgeOK = 0x4000,  // a time that is itself an edge counts
    kIgnoreActiveSegment = 0x8000,
};

// The first edge after `time` (at it too, with kEdgeOK) in the direction of `rate`'s sign, or -1 when there
// is none. `duration`, when wanted, is the time from that edge to the next one forwards. Both edits and, in
// edits that show media, samples make edges in a track.
void HostTrackNextInterestingTime(Track track, uint16_t flags, TimeValue time, Fixed rate, TimeValue* out,
                                  TimeValue* duration);
void HostMediaNextInterestingTime(Media media, uint16_t flags, TimeValue time, Fixed rate, TimeValue* out,
                                  TimeValue* duration);

// Media.
FourCC HostMediaGetType(Media media);
TimeScale HostMediaTimeScale(Media media);
TimeValue HostMediaDuration(Media media);
int16_t HostMediaLanguage(Media media);
void HostMediaSetLanguage(Media media, int16_t language);

// Samples are added only between these two, which nest.
Result HostMediaBeginEdits(Media media);
Result HostMediaEndEdits(Media media);

inline constexpr uint16_t kSampleNotSync = 0x0001;

// Adds `count` samples of `size / count` bytes each, from `offset` in `data`, all of `duration`, at the end
// of the medium. A description equal to the last one added is shared. `time` gets the first sample's time.
Result HostMediaAddSample(Media media, Handle data, size_t offset, size_t size, TimeValue duration,
                          Handle description, uint32_t count, uint16_t flags, TimeValue* time);

struct MediaSampleInfo {
    TimeValue time = 0;  // where the sample that holds the asked time begins
    TimeValue duration = 0;
    uint32_t size = 0;
    uint32_t descriptionIndex = 0;  // from 1
    uint16_t flags = 0;
};

// The sample that holds `time`. `data` and `description`, which may be null, are resized to take copies of
// its bytes and its description.
// kNoSampleAtTime when there is none.
Result HostMediaGetSample(Media media, TimeValue time, Handle data, Handle description, MediaSampleInfo* out);

// Descriptions, counted from 1.
Result HostMediaSetDescription(Media media, uint32_t index, Handle description);

// The picture shown at a time: version 2 PICT data of the frame's pixels. A track's is at its size (at the
// image's, when it has none); the movie's at its box, with each enabled track drawn where its matrix puts
// it. Only media of images ('vide', whose descriptions are image descriptions) draw.
Result HostTrackGetPict(Track track, TimeValue time, Picture* out);
Result HostMovieGetPict(Movie movie, TimeValue time, Picture* out);

// The medium's handler ('mhlr', its type), opened at the first asking and closed with the medium; it knows
// the medium that it serves. kCannotOpenComponent when the host has none for the type.
Result HostMediaGetHandler(Media media, ComponentInstance* out);

}  // namespace zv
