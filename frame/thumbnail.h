// The thumbnail that the TIFF and JPEG exporters add to a file: its setting, its size, and its pixels.
#pragma once

#include "frame/settings.h"
#include "frame/storage.h"

namespace zv {

inline constexpr FourCC kThumbnailSettingsAtom = "thum"_cc;

struct ThumbnailSetting {
    bool thumbnailOn = false;
    int32_t thumbMaxWidth = 0;  // below 1: no limit of its own
    int32_t thumbMaxHeight = 0;
};

Result SetExportThumbnail(ThumbnailSetting& self, bool on, int32_t maxWidth, int32_t maxHeight);
Result GetExportThumbnail(ThumbnailSetting& self, bool* on, int32_t* maxWidth, int32_t* maxHeight);

// 'thum': a u32 holding the flag, then the two limits.
Result WriteThumbnailSettings(const AtomNode& video, const ThumbnailSetting& thumbnail);
// Takes the atom only when it has its exact size.
void ReadThumbnailSettings(const AtomNode& video, ThumbnailSetting& thumbnail);

// The bounds fitted into the limits, keeping the aspect ratio; a missing limit takes the other's, and with
// neither the limit is 160. No side is less than 1.
HostRect TIFFThumbnailSize(const HostRect& bounds, int32_t maxWidth, int32_t maxHeight);

// A 24-bit offscreen into which the target has drawn its input at the thumbnail's size.
Result DrawThumbnail(const TargetedStorage& self, const ThumbnailSetting& thumbnail, OwnedOffscreen& out);

}  // namespace zv
