// Bodies that the movie importers share. Their storage names its fields alike: sampleDuration,
// sampleTimeScale, trackWidth, trackHeight.
#pragma once

#include "frame/host/data.h"
#include "frame/host/movie_components.h"
#include "frame/owners.h"

namespace zv {

template <class Storage>
Result MovieImporterSetSampleDuration(Storage& self, TimeValue duration, TimeScale scale) {
    if (duration < 0 || scale < 0) return kBadParameter;
    self.sampleDuration = duration;
    self.sampleTimeScale = scale;
    return kOk;
}

template <class Storage>
Result MovieImporterSetDimensions(Storage& self, Fixed width, Fixed height) {
    self.trackWidth = width;
    self.trackHeight = height;
    return kOk;
}

// The media file, given as a data reference: only an alias will do.
inline Result MovieImporterSetMediaDataRef(ComponentStorageHeader& self, Handle reference, FourCC type) {
    if (type != kAliasRef) return kBadParameter;
    return Call(self.instance, movie_importer::SetMediaFile, reference);
}

inline Result MovieImporterDataRefSettingsDialog(ComponentStorageHeader& self, Handle reference, FourCC type,
                                                 bool* cancelled) {
    if (type != kAliasRef) return kBadParameter;
    FileSpec file;
    TRY(HostAliasResolve(reference, &file));
    return Call(self.instance, movie_importer::SettingsDialog, &file, nullptr, cancelled);
}

}  // namespace zv
