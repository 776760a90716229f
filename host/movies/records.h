// What a movie is made of. A movie owns its tracks, a track its medium and edits, a medium its samples.
#pragma once

#include <memory>
#include <vector>

#include "frame/host/movies.h"
#include "frame/owners.h"

namespace zv::host {

struct MediaDeleter {
    void operator()(MediaRecord* media) const;
};
struct TrackDeleter {
    void operator()(TrackRecord* track) const;
};

}  // namespace zv::host

namespace zv {

struct SampleRecord {
    TimeValue time = 0;
    TimeValue duration = 0;
    OwnedHandle data;
    uint32_t descriptionIndex = 0;
    uint16_t flags = 0;
};

struct MediaRecord {
    FourCC type = 0;
    TimeScale scale = 600;
    int16_t language = 0;
    OwnedHandle dataRef;
    FourCC dataRefType = 0;
    int editNesting = 0;
    TimeValue duration = 0;
    std::vector<SampleRecord> samples;  // in order of time, without gaps
    std::vector<OwnedHandle> descriptions;
    OwnedInstance handler;
};

// A stretch of the track. `mediaTime` -1 shows nothing.
struct EditRecord {
    TimeValue duration = 0;  // in the movie's scale
    TimeValue mediaTime = -1;
    TimeValue mediaDuration = 0;  // in the medium's
};

struct TrackRecord {
    Movie movie = nullptr;
    Fixed width = 0;
    Fixed height = 0;
    HostMatrix matrix;
    int16_t volume = 0;
    bool enabled = true;
    std::vector<EditRecord> edits;
    std::unique_ptr<MediaRecord, host::MediaDeleter> media;
};

struct MovieRecord {
    TimeScale scale = 600;
    HostRect box;
    HostMatrix matrix;
    TimeValue time = 0;
    std::vector<std::unique_ptr<TrackRecord, host::TrackDeleter>> tracks;
};

}  // namespace zv
