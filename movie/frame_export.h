// What the movie exporters that write one frame share: the frame's time and picture, whether there is a
// frame to write, and writing a file through a data reference.
#pragma once

#include "frame/host/data.h"
#include "frame/host/pictures.h"
#include "frame/owners.h"
#include "frame/storage.h"

namespace zv::movie {

// The movie's current time when it lies from `start` to `duration`, else `start`. The upper bound is the
// duration itself, not start + duration, as callers have always had it.
TimeValue ClampFrameTime(Movie movie, TimeValue start, TimeValue duration);

// The track's picture at that time, or the movie's without a track.
Result GetFramePicture(Movie movie, Track track, TimeValue time, OwnedHandle& picture);

// A track of some size, or a movie whose box is not empty.
Result MovieExporterValidateVisual(ComponentStorageHeader&, Movie movie, Track track, bool& valid);

// Writes the parts one after another from offset 0, and ends the file there, whatever it held before.
Result WriteDataRef(Handle reference, FourCC type, std::initializer_list<Bytes> parts);

}  // namespace zv::movie
