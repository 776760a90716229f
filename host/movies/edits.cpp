// A track's edits, and the edges between its edits and between the samples that they show.
#include <optional>

#include "frame/times.h"
#include "host/client.h"
#include "host/movies/records.h"

namespace zv {
namespace {

// The edit that holds a track time, and where it begins.
struct EditAt {
    size_t index = 0;
    TimeValue start = 0;
};

// An edit holds its start but not its end. With edits of 10 and 5, time 10 gives the second edit,
// starting at 10, and time 15 gives none.
std::optional<EditAt> FindEdit(const TrackRecord& track, TimeValue time) {
    if (time < 0) return std::nullopt;
    TimeValue start = 0;
    for (size_t i = 0; i < track.edits.size(); ++i) {
        if (time < start + track.edits[i].duration) return EditAt{i, start};
        start += track.edits[i].duration;
    }
    return std::nullopt;
}

TimeValue Duration(const TrackRecord& track) {
    TimeValue duration = 0;
    for (const EditRecord& edit : track.edits) duration += edit.duration;
    return duration;
}

TimeScale MovieScale(const TrackRecord& track) {
    return track.movie->scale;
}

// Track time within an edit, and media time within what it shows, both from the edit's start. Either lies
// within the edit, whose length is held in both scales.
TimeValue ToMedia(const TrackRecord& track, TimeValue offset) {
    return ScaledWithin(offset, MovieScale(track), track.media->scale);
}

TimeValue ToTrack(const TrackRecord& track, TimeValue offset) {
    return ScaledWithin(offset, track.media->scale, MovieScale(track));
}

bool ShowsMedia(const TrackRecord& track, const EditRecord& edit) {
    // A negative mediaTime marks an empty stretch, which takes up track time but shows nothing.
    return edit.mediaTime >= 0 && track.media;
}

// An edit's length in another time scale of the movie: that of the media it shows, or its own converted.
std::optional<TimeValue> LengthInScale(const TrackRecord& track, const EditRecord& edit, TimeScale scale) {
    // Starting from the media length, rather than the edit's already converted one, keeps rounding
    // from piling up over repeated scale changes.
    if (ShowsMedia(track, edit)) return ScaledTime(edit.mediaDuration, track.media->scale, scale);
    return ScaledTime(edit.duration, MovieScale(track), scale);
}

// Whether every edit of the track, and the track, has a length that a time holds in that scale.
bool HeldInScale(const TrackRecord& track, TimeScale scale) {
    TimeValue end = 0;
    for (const EditRecord& edit : track.edits) {
        const std::optional<TimeValue> length = LengthInScale(track, edit, scale);
        // The running end is checked too, because Duration later adds the same lengths without a
        // check.
        const std::optional<TimeValue> sum = length ? SumOfTimes(end, *length) : std::nullopt;
        if (!sum) return false;
        end = *sum;
    }
    return true;
}

// The index of the sample that holds a media time, or of the last one before it.
size_t SampleHolding(const MediaRecord& media, TimeValue time) {
    // The samples must be in order of time. With samples at 0, 10 and 20, time 9 gives index 0 and
    // time 10 gives index 1. A time before the first sample also gives 0.
    const auto after =
        std::upper_bound(media.samples.begin(), media.samples.end(), time,
                         [](TimeValue t, const SampleRecord& sample) { return t < sample.time; });
    return after == media.samples.begin() ? 0 : static_cast<size_t>(after - media.samples.begin()) - 1;
}

// If both sample flags are set, the sync flag decides, and samples that are not sync samples are
// passed over.
bool IsWanted(const SampleRecord& sample, uint16_t flags) {
    return !(flags & kNextSyncSample) || !(sample.flags & kSampleNotSync);
}

// The first edge later than `time`.
TimeValue TrackEdgeAfter(const TrackRecord& track, uint16_t flags, TimeValue time) {
    // Before the track begins, its start is the next edge, which is how a search from -1 finds
    // time 0.
    if (time < 0) return track.edits.empty() ? -1 : 0;
    const auto edit = FindEdit(track, time);
    if (!edit) return -1;
    const EditRecord& shown = track.edits[edit->index];
    const TimeValue end = edit->start + shown.duration;
    if ((flags & (kNextSample | kNextSyncSample)) && ShowsMedia(track, shown)) {
        const MediaRecord& media = *track.media;
        // The scan begins with the sample showing at `time`, not the one after it; the test `at >
        // time` drops its edge if that has passed.
        for (size_t i = SampleHolding(media, shown.mediaTime + ToMedia(track, time - edit->start));
             i < media.samples.size(); ++i) {
            const SampleRecord& sample = media.samples[i];
            if (sample.time >= shown.mediaTime + shown.mediaDuration) break;
            const TimeValue at = edit->start + ToTrack(track, sample.time - shown.mediaTime);
            // A sample edge at or past the edit's end is not this edit's; the end itself is dealt
            // with below.
            if (at >= end) break;
            if (at > time && IsWanted(sample, flags)) return at;
        }
    }
    // The end of the track is no edge. With edits of 10 and 5 and no sample flags, time 3 gives 10
    // and time 12 gives -1.
    return end < Duration(track) ? end : -1;
}

// The last edge earlier than `time`.
TimeValue TrackEdgeBefore(const TrackRecord& track, uint16_t flags, TimeValue time) {
    const TimeValue duration = Duration(track);
    if (time <= 0 || duration == 0) return -1;
    // The time looked up lies between 0 and duration - 1, so an edit is always found and needs no
    // check. A time past the track's end looks into the last edit.
    const auto edit = FindEdit(track, std::min(time, duration) - 1);
    const EditRecord& shown = track.edits[edit->index];
    if ((flags & (kNextSample | kNextSyncSample)) && ShowsMedia(track, shown)) {
        const MediaRecord& media = *track.media;
        // Starting one too high and decrementing in the test visits the holding sample first and
        // stops after index 0 without wrapping.
        for (size_t i = SampleHolding(media, shown.mediaTime + ToMedia(track, time - 1 - edit->start)) + 1;
             i-- > 0;) {
            const SampleRecord& sample = media.samples[i];
            // This sample began before the part of the medium that the edit shows, so the edit's
            // own start is the edge.
            if (sample.time < shown.mediaTime) break;
            const TimeValue at = edit->start + ToTrack(track, sample.time - shown.mediaTime);
            if (at < time && IsWanted(sample, flags)) return at;
        }
    }
    return edit->start;
}

TimeValue MediaEdgeAfter(const MediaRecord& media, uint16_t flags, TimeValue time) {
    if (media.samples.empty() || time >= media.duration) return -1;
    // A negative time starts at the first sample, so one at 0 can still be found. Media edges stay
    // in the medium's own scale and need no conversion.
    for (size_t i = time < 0 ? 0 : SampleHolding(media, time); i < media.samples.size(); ++i) {
        if (media.samples[i].time > time && IsWanted(media.samples[i], flags)) return media.samples[i].time;
    }
    return -1;
}

TimeValue MediaEdgeBefore(const MediaRecord& media, uint16_t flags, TimeValue time) {
    if (media.samples.empty() || time <= 0) return -1;
    // The clamp lets a time past the medium's end find its last samples.
    for (size_t i = SampleHolding(media, std::min(time, media.duration) - 1) + 1; i-- > 0;) {
        if (media.samples[i].time < time && IsWanted(media.samples[i], flags)) return media.samples[i].time;
    }
    return -1;
}

// Makes `time` a boundary between edits and gives the index where an edit starting there belongs.
// Splitting a single edit of 10 at 4 leaves edits of 4 and 6 and gives 1. A time outside the track
// gives the index past the last edit.
Result SplitEdit(TrackRecord& track, TimeValue time, size_t* index) {
    const auto edit = FindEdit(track, time);
    if (!edit) {
        *index = track.edits.size();
        return kOk;
    }
    *index = edit->index;
    if (edit->start == time) return kOk;
    EditRecord& first = track.edits[edit->index];
    EditRecord second = first;
    const TimeValue offset = time - edit->start;
    first.duration = offset;
    second.duration -= offset;
    if (ShowsMedia(track, first)) {
        // One converted offset serves both parts, so their media lengths still add up to the old
        // one. With a movie scale of 10 and a media scale of 30, an edit of 10 showing 30 units,
        // split at 4, becomes 12 and 18 units.
        const TimeValue mediaOffset = ToMedia(track, offset);
        first.mediaDuration = mediaOffset;
        second.mediaTime += mediaOffset;
        second.mediaDuration -= mediaOffset;
    }
    // The insertion may move the edits in memory, so `first` must not be used after it.
    track.edits.insert(track.edits.begin() + edit->index + 1, second);
    *index = edit->index + 1;
    return kOk;
}

Result InsertEdit(TrackRecord& track, TimeValue start, EditRecord edit) {
    if (start < 0 || edit.duration < 0) return kBadParameter;
    if (edit.duration == 0) return kOk;
    const TimeValue duration = Duration(track);
    // The track's new end, after the edit and any empty stretch before it.
    if (!SumOfTimes(std::max(start, duration), edit.duration)) return kBadParameter;
    // An edit placed at 15 in a track of 10 first gets an empty edit of 5, after which it goes at
    // the end.
    if (start > duration) track.edits.push_back({.duration = start - duration});
    size_t index = 0;
    TRY(SplitEdit(track, start, &index));
    track.edits.insert(track.edits.begin() + index, edit);
    return kOk;
}

}  // namespace

Result HostMovieSetTimeScale(Movie movie, TimeScale scale) {
    if (!movie || scale <= 0) return kBadParameter;
    const std::optional<TimeValue> time = ScaledTime(movie->time, movie->scale, scale);
    if (!time) return kBadParameter;
    // All tracks are checked before one is changed. A refusal therefore leaves the movie as it
    // was, and the lengths dereferenced in the second pass are known to exist.
    for (const auto& track : movie->tracks) {
        if (!HeldInScale(*track, scale)) return kBadParameter;
    }
    for (const auto& track : movie->tracks) {
        for (EditRecord& edit : track->edits) edit.duration = *LengthInScale(*track, edit, scale);
    }
    movie->time = *time;
    // The scale changes last, because LengthInScale reads the old one through the track's movie.
    movie->scale = scale;
    return kOk;
}

TimeValue HostTrackDuration(Track track) {
    return track ? Duration(*track) : 0;
}

Result HostTrackInsertMedia(Track track, TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration,
                            Fixed rate) {
    if (!track || !track->media || rate != kFixedOne) return kBadParameter;
    // Subtracting mediaTime from the medium's duration avoids overflow in the sum of start and
    // length.
    if (mediaTime < 0 || mediaDuration < 0 || mediaDuration > track->media->duration - mediaTime)
        return kBadParameter;
    const std::optional<TimeValue> duration =
        ScaledTime(mediaDuration, track->media->scale, MovieScale(*track));
    if (!duration) return kBadParameter;
    return InsertEdit(*track, trackStart,
                      {.duration = *duration, .mediaTime = mediaTime, .mediaDuration = mediaDuration});
}

// Gives -1 outside the track and in empty edits as well as for a null track.
TimeValue HostTrackTimeToMediaTime(Track track, TimeValue time) {
    if (!track) return -1;
    const auto edit = FindEdit(*track, time);
    if (!edit) return -1;
    const EditRecord& shown = track->edits[edit->index];
    if (!ShowsMedia(*track, shown)) return -1;
    // The first part of a split edit may end within a unit of its medium: its last time shows that unit.
    return shown.mediaTime + std::min(ToMedia(*track, time - edit->start), shown.mediaDuration - 1);
}

void HostTrackNextInterestingTime(Track track, uint16_t flags, TimeValue time, Fixed rate, TimeValue* out,
                                  TimeValue* duration) {
    TimeValue edge = -1;
    if (track && rate != 0) {
        const bool edgeOK = flags & kEdgeOK;
        // The searches look strictly past the given time, so moving it by one unit lets an edge at
        // `time` itself count: with kEdgeOK, a forward search from 10 runs from 9 and can return
        // 10.
        edge = rate > 0 ? TrackEdgeAfter(*track, flags, edgeOK ? time - 1 : time)
                        : TrackEdgeBefore(*track, flags, edgeOK ? time + 1 : time);
    }
    StoreIfWanted(out, edge);
    if (duration) {
        // The duration runs to the following edge, or to the track's end if there is none: an edge
        // at 10 in a track of 15 lasts 5. An edge of 0 or more implies a track, so the pointer is
        // not null there.
        const TimeValue next = edge < 0 ? -1 : TrackEdgeAfter(*track, flags, edge);
        *duration = edge < 0 ? 0 : (next < 0 ? HostTrackDuration(track) : next) - edge;
    }
}

void HostMediaNextInterestingTime(Media media, uint16_t flags, TimeValue time, Fixed rate, TimeValue* out,
                                  TimeValue* duration) {
    TimeValue edge = -1;
    if (media && rate != 0) {
        const bool edgeOK = flags & kEdgeOK;
        edge = rate > 0 ? MediaEdgeAfter(*media, flags, edgeOK ? time - 1 : time)
                        : MediaEdgeBefore(*media, flags, edgeOK ? time + 1 : time);
    }
    StoreIfWanted(out, edge);
    // A found edge is the exact start of a sample, so the lookup returns that same sample.
    if (duration) *duration = edge < 0 ? 0 : media->samples[SampleHolding(*media, edge)].duration;
}

}  // namespace zv
