// The selectors of movie importers and movie exporters.
#pragma once

#include "frame/host/atoms.h"
#include "frame/host/data.h"

namespace zv {

inline constexpr FourCC kMovieImporterType = "eat "_cc;
inline constexpr FourCC kMovieExporterType = "spit"_cc;

using Movie = struct MovieRecord*;
using Track = struct TrackRecord*;
// Long enough for any length of track at any time scale; whatever cannot be held is an error, not cut.
using TimeValue = int64_t;
using TimeScale = int32_t;  // units a second

using MovieProgressProc = Result (*)(Movie movie, int16_t message, int16_t operation, Fixed fraction,
                                     void* refCon);

namespace movie_importer {
// After the source: (movie, target track, out used track, at time, out added duration, flags, out flags).
template <int16_t Number, class... Source>
using ImportSelector =
    Selector<Number, Source..., Movie, Track, Track*, TimeValue, TimeValue*, uint32_t, uint32_t*>;

inline constexpr ImportSelector<1, Handle> ImportHandle;
inline constexpr ImportSelector<2, const FileSpec*> ImportFile;
inline constexpr Selector<3, TimeValue, TimeScale> SetSampleDuration;
inline constexpr Selector<4, Handle, FourCC> SetSampleDescription;
inline constexpr Selector<5, Handle> SetMediaFile;
inline constexpr Selector<6, Fixed, Fixed> SetDimensions;
inline constexpr Selector<8, MovieProgressProc, void*> SetProgressCallback;
inline constexpr Selector<9, Handle, FourCC> SetExtraData;
inline constexpr Selector<10, bool> SetUseScrapStyles;
inline constexpr Selector<11, const FileSpec*, Handle, bool*> SettingsDialog;  // (file, data, out cancelled)
inline constexpr Selector<12, TimeValue> SetDuration;
inline constexpr Selector<13, FourCC*> ExtraDataType;
inline constexpr ImportSelector<16, Handle, FourCC> ImportDataRef;
inline constexpr Selector<17, Handle*, FourCC*> GetSampleDescription;
inline constexpr Selector<18, AtomContainer*> MIMETypes;
inline constexpr Selector<19, uint32_t, uint32_t> SetDataRange;
inline constexpr Selector<20, AtomContainer*> GetSettings;
inline constexpr Selector<21, AtomContainer> SetSettings;
inline constexpr Selector<33, Handle, FourCC> SetMediaDataRef;
inline constexpr Selector<34, Handle, FourCC, bool*> DataRefSettingsDialog;
}  // namespace movie_importer

namespace movie_exporter {
// After the destination: (movie, track or null, start, duration).
template <int16_t Number, class... Destination>
using ExportSelector = Selector<Number, Destination..., Movie, Track, TimeValue, TimeValue>;

inline constexpr ExportSelector<128, Handle> ToHandle;
inline constexpr ExportSelector<129, const FileSpec*> ToFile;
inline constexpr Selector<131> IgnoredCall131;
inline constexpr Selector<134, Movie, Track, TimeValue, TimeValue, bool*> SettingsDialog;
inline constexpr ExportSelector<136, Handle, FourCC> ToDataRef;
inline constexpr Selector<139, Movie, Track, bool*> Validate;
inline constexpr Selector<140, AtomContainer*> GetSettings;
inline constexpr Selector<141, AtomContainer> SetSettings;
inline constexpr Selector<142, FourCC*> FileExtension;
inline constexpr Selector<143, HostString*> TypeName;
}  // namespace movie_exporter

// The text exporter's own selectors. The time format is 0 for plain lines, 1 for a descriptor with absolute
// stamps, 2 with relative ones; the stored word is the time scale of the stamps, 0 for the medium's.
struct SpitTextOptions;
namespace text_exporter {
inline constexpr Selector<256, SpitTextOptions*> GetOptionsRecord;
inline constexpr Selector<257, uint32_t*> GetStoredWord;
inline constexpr Selector<258, uint32_t> SetStoredWord;
inline constexpr Selector<259, uint32_t*> GetTimeFormat;
inline constexpr Selector<260, uint32_t> SetTimeFormat;
}  // namespace text_exporter

}  // namespace zv
