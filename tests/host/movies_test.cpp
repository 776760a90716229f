// Movies in memory: tracks, edits, media and samples, and the edges between them.
#include "frame/host/movies.h"

#include "host/client.h"
#include "tests/support/file_builder.h"

namespace zv::test {
namespace {

using Movies = HostTest;

using OwnedMovie = Owner<Movie, HostMovieDispose>;

// Builds small movies in memory and checks how times pass between a movie, its tracks and their
// media, each pair having its own scale or offset. Most expectations come from one fixture, whose
// movie runs at 30 units a second and whose medium runs at 10, so three track units make one media
// unit. The helpers bundle the two outputs of an edge search into one value that can be compared.
// The last test works at the limits of 64-bit times, where results must be refused rather than
// wrapped.
struct Edge {
    TimeValue time;
    TimeValue duration;
    bool operator==(const Edge&) const = default;
};

Edge NextTrackEdge(Track track, uint16_t flags, TimeValue time, Fixed rate = kFixedOne) {
    Edge edge{};
    HostTrackNextInterestingTime(track, flags, time, rate, &edge.time, &edge.duration);
    return edge;
}

Edge NextMediaEdge(Media media, uint16_t flags, TimeValue time, Fixed rate) {
    Edge edge{};
    HostMediaNextInterestingTime(media, flags, time, rate, &edge.time, &edge.duration);
    return edge;
}

// A track of a movie at 30 units a second showing a medium at 10: two samples of 1 s and one of 2 s, the
// last not a sync sample, after an empty second.
class TrackOfThree : public Movies {
protected:
    void SetUp() override {
        ASSERT_OK(HostMovieNew(30, movie.Out()));
        ASSERT_OK(HostMovieNewTrack(movie, 160 << 16, 48 << 16, 0, &track));
        ASSERT_OK(HostTrackNewMedia(track, "vide"_cc, 10, nullptr, 0, &media));
        const OwnedHandle data = HandleOf(BytesOf("abcdef"));
        const OwnedHandle first = HandleOf(BytesOf("one"));
        const OwnedHandle second = HandleOf(BytesOf("two"));
        TimeValue at = 0;
        // Samples are taken only between the calls that begin and end edits.
        EXPECT_EQ(HostMediaAddSample(media, data, 0, 2, 10, first, 1, 0, &at), kMediaNotInEdits);
        ASSERT_OK(HostMediaBeginEdits(media));
        // Four bytes for two samples make two bytes each: "ab" at 0 and "cd" at 10. The third
        // sample, "ef", runs from 20 to 40.
        ASSERT_OK(HostMediaAddSample(media, data, 0, 4, 10, first, 2, 0, &at));
        EXPECT_EQ(at, 0);
        ASSERT_OK(HostMediaAddSample(media, data, 4, 2, 20, second, 1, kSampleNotSync, &at));
        EXPECT_EQ(at, 20);
        ASSERT_OK(HostMediaEndEdits(media));
        // The medium's 40 units last four seconds, 120 in the movie's scale, so the track ends at
        // 30 + 120 = 150.
        ASSERT_OK(HostTrackInsertMedia(track, 30, 0, HostMediaDuration(media), kFixedOne));
    }

    OwnedMovie movie;
    Track track = nullptr;
    Media media = nullptr;
};

TEST_F(TrackOfThree, SamplesKeepTheirBytesTimesAndDescriptions) {
    EXPECT_EQ(HostMediaSampleCount(media), 3u);
    EXPECT_EQ(HostMediaDescriptionCount(media), 2u);
    EXPECT_EQ(HostTrackDuration(track), 150);
    EXPECT_EQ(HostMovieDuration(movie), 150);
    EXPECT_EQ(HostMovieIndTrackOfType(movie, 1, "vide"_cc), track);
    EXPECT_EQ(HostMovieIndTrackOfType(movie, 1, "text"_cc), nullptr);

    const OwnedHandle data = HandleOf({});
    const OwnedHandle description = HandleOf({});
    MediaSampleInfo sample;
    // Any time within a sample finds it, and the time reported is the sample's start: 25 gives 20.
    ASSERT_OK(HostMediaGetSample(media, 25, data, description, &sample));
    EXPECT_EQ(TextOf(ContentsOf(data)), "ef");
    EXPECT_EQ(TextOf(ContentsOf(description)), "two");
    EXPECT_EQ((std::array{sample.time, sample.duration}), (std::array<TimeValue, 2>{20, 20}));
    EXPECT_EQ(sample.flags, kSampleNotSync);
    ASSERT_OK(HostMediaGetSample(media, 10, data, nullptr, &sample));
    EXPECT_EQ(TextOf(ContentsOf(data)), "cd");
    // The end is exclusive: 40 is the medium's duration and belongs to no sample.
    EXPECT_EQ(HostMediaGetSample(media, 40, data, nullptr, &sample), kNoSampleAtTime);
}

TEST_F(TrackOfThree, TrackTimesMapThroughTheEdits) {
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 0), -1);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 29), -1);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 30), 0);
    // (95 - 30) / 3 is 21 and two thirds, which is rounded down.
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 95), 21);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 150), -1);

    // The walk that an exporter makes, sample by sample, and the same backwards.
    EXPECT_EQ(NextTrackEdge(track, kNextSample | kIgnoreActiveSegment, 0), (Edge{30, 30}));
    // With kEdgeOK an edge at the starting time itself counts; without it, the search moves on to
    // the next one, at 60.
    EXPECT_EQ(NextTrackEdge(track, kNextSample | kEdgeOK, 30), (Edge{30, 30}));
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 30), (Edge{60, 30}));
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 60), (Edge{90, 60}));
    // A time of -1 says that no further edge was found.
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 90).time, -1);
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 100, -kFixedOne).time, 90);
    // Searching backwards, the start of the empty second counts as an edge too.
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 30, -kFixedOne).time, 0);

    // Within the medium the edge before a non-sync sample is the sync sample before it.
    EXPECT_EQ(NextMediaEdge(media, kNextSyncSample | kEdgeOK, 25, -kFixedOne), (Edge{10, 10}));
    EXPECT_EQ(NextMediaEdge(media, kNextSample | kEdgeOK, 25, -kFixedOne), (Edge{20, 20}));
    EXPECT_EQ(NextMediaEdge(media, kNextSample | kEdgeOK, 10, -kFixedOne), (Edge{10, 10}));
    EXPECT_EQ(NextMediaEdge(media, kNextSample, 10, kFixedOne), (Edge{20, 20}));
    EXPECT_EQ(NextMediaEdge(media, kNextSample, 20, kFixedOne).time, -1);
}

TEST_F(TrackOfThree, InsertingInsideAnEditSplitsIt) {
    // Twenty media units become 60 in the track, so the duration goes from 150 to 210. Time 44 is
    // still in the first part, at (44 - 30) / 3 = 4. Time 105 is where the first sample resumes:
    // 15 track units of it had played, so it goes on from 5.
    ASSERT_OK(HostTrackInsertMedia(track, 45, 20, 20, kFixedOne));
    EXPECT_EQ(HostTrackDuration(track), 210);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 44), 4);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 45), 20);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 105), 5);
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 30), (Edge{45, 60}));
    // Media from 30 to 50 would run past the medium's end at 40.
    EXPECT_EQ(HostTrackInsertMedia(track, 0, 30, 20, kFixedOne), kBadParameter);

    HostMovieDisposeTrack(track);
    EXPECT_EQ(HostMovieTrackCount(movie), 0u);
}

// In the medium's own scale the track's times are the medium's; the empty second before them converts.
TEST_F(TrackOfThree, AMovieTakesAnotherTimeScale) {
    // Set before the scale changes, so that the current time is seen to convert as well: 45 at 30
    // a second is 15 at 10.
    ASSERT_OK(HostMovieSetTime(movie, 45));
    ASSERT_OK(HostMovieSetTimeScale(movie, 10));
    EXPECT_EQ(HostMovieTimeScale(movie), 10);
    EXPECT_EQ(HostMovieGetTime(movie), 15);
    EXPECT_EQ(HostTrackDuration(track), 50);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 10), 0);
    EXPECT_EQ(HostTrackTimeToMediaTime(track, 49), 39);
    // The medium's sample at 20 now starts at 10 + 20 = 30 and lasts 20, as the scales are equal.
    EXPECT_EQ(NextTrackEdge(track, kNextSample, 20), (Edge{30, 20}));

    // A scale in which the medium's length cannot be held changes nothing.
    const OwnedHandle data = HandleOf(BytesOf("ab"));
    ASSERT_OK(HostMediaBeginEdits(media));
    ASSERT_OK(HostMediaAddSample(media, data, 0, 2, INT64_MAX / 4, data, 1, 0, nullptr));
    // The long sample begins at media time 40, after the other three. At a scale of 100 its length
    // would be ten times as great, past what 64 bits hold, so the movie must keep its scale and
    // durations.
    ASSERT_OK(HostTrackInsertMedia(track, 0, 40, INT64_MAX / 4, kFixedOne));
    EXPECT_EQ(HostMovieSetTimeScale(movie, 100), kBadParameter);
    EXPECT_EQ(HostMovieTimeScale(movie), 10);
    EXPECT_EQ(HostTrackDuration(track), 50 + INT64_MAX / 4);
}

// Where a time cannot hold a result the movie services answer an error, and cut nothing.
TEST_F(Movies, TimesThatCannotBeHeldAreRefused) {
    struct Conversion {
        TimeValue value;
        TimeScale from, to;
        std::optional<TimeValue> result;
    };
    // Results round towards zero: 1501 * 600 / 1000 is 900.6 and gives 900, and its negative gives
    // -900. In the fourth case the product passes 64 bits though the quotient fits, so it needs a
    // wider step between. The two that overflow do so by one unit, at either end of the range.
    // Scales of zero or less are refused.
    const Conversion conversions[] = {
        {1501, 1000, 600, 900},
        {-1501, 1000, 600, -900},
        {3'600'000'000, 10000, 30000, 10'800'000'000},
        {9'000'000'000'000'000'000, 10, 9, 8'100'000'000'000'000'000},
        {INT64_MAX, 7, 7, INT64_MAX},
        {INT64_MAX / 2 + 1, 1, 2, std::nullopt},
        {INT64_MIN / 3 - 1, 1, 3, std::nullopt},
        {1, 0, 600, std::nullopt},
        {1, 600, -1, std::nullopt},
    };
    for (const auto& [value, from, to, result] : conversions) {
        // Starts at 1 to show that a refused conversion sets the result to 0.
        TimeValue converted = 1;
        EXPECT_EQ(HostTimeConvertScale(value, from, to, &converted), result ? kOk : kBadParameter) << value;
        EXPECT_EQ(converted, result.value_or(0)) << value;
    }

    OwnedMovie movie;
    Track track = nullptr;
    Media media = nullptr;
    ASSERT_OK(HostMovieNew(3, movie.Out()));
    ASSERT_OK(HostMovieNewTrack(movie, 0, 0, 0, &track));
    ASSERT_OK(HostTrackNewMedia(track, "vide"_cc, 1, nullptr, 0, &media));
    ASSERT_OK(HostMediaBeginEdits(media));
    const OwnedHandle data = HandleOf(BytesOf("abcd"));
    EXPECT_EQ(HostMediaAddSample(media, data, 0, 4, INT64_MAX / 2, data, 4, 0, nullptr), kBadParameter);
    // Two samples of this length reach INT64_MAX - 1, so the next one, lasting 2, would end one
    // past the limit.
    ASSERT_OK(HostMediaAddSample(media, data, 0, 2, INT64_MAX / 2, data, 2, 0, nullptr));
    EXPECT_EQ(HostMediaAddSample(media, data, 0, 1, 2, data, 1, 0, nullptr), kBadParameter);
    // The refused samples, before and after the good one, have added nothing to the duration.
    EXPECT_EQ(HostMediaDuration(media), INT64_MAX / 2 * 2);

    // Three units of the movie to each of the medium's.
    EXPECT_EQ(HostTrackInsertMedia(track, 0, 0, INT64_MAX / 3 + 1, kFixedOne), kBadParameter);
    // Three quarters of the range fits once; a second insertion of the same length would double it
    // and is refused.
    ASSERT_OK(HostTrackInsertMedia(track, 0, 0, INT64_MAX / 4, kFixedOne));
    EXPECT_EQ(HostTrackInsertMedia(track, 0, 0, INT64_MAX / 4, kFixedOne), kBadParameter);
    // The start fits, but three track units from INT64_MAX - 2 end one past the limit.
    EXPECT_EQ(HostTrackInsertMedia(track, INT64_MAX - 2, 0, 1, kFixedOne), kBadParameter);
    // The duration is still that of the single accepted edit.
    EXPECT_EQ(HostTrackDuration(track), INT64_MAX / 4 * 3);

    EXPECT_EQ(HostMovieSetTime(movie, -1), kBadParameter);
    EXPECT_EQ(HostTrackSetDimensions(track, -1, 0), kBadParameter);
}

}  // namespace
}  // namespace zv::test
