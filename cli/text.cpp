// zvimage text: a text file becomes a text track through the text importer, and the track a file again
// through the text exporter.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/movie_tracks.h"
#include "host/client.h"

namespace zv::cli {
namespace {

// Any scale does for the import: the movie takes its medium's scale afterwards.
constexpr TimeScale kImportTimeScale = 600;
constexpr FourCC kTextComponents = "TEXT"_cc;

OwnedInstance OpenComponent(FourCC type, const std::string& subject) {
    return OpenLibraryComponent(type, kTextComponents, subject, "no text component");
}

uint32_t StampMode(const std::string& stamps) {
    if (stamps == "absolute") return 1;
    if (stamps == "relative") return 2;
    return 0;
}

}  // namespace

void ConvertText(const TextOptions& options) {
    const OwnedMovie movie = NewMovie(kImportTimeScale, options.input);
    const OwnedInstance reader = OpenComponent(kMovieImporterType, options.input);
    const Track track = ImportTrack(reader, options.input, movie, "text");
    // In its medium's own time scale the track's times are the medium's, so the exporter's stamps come from
    // them unrounded, whatever scale the descriptor gave.
    Check(HostMovieSetTimeScale(movie, HostMediaTimeScale(HostTrackGetMedia(track))), options.input);

    const OwnedInstance writer = OpenComponent(kMovieExporterType, options.output);
    Check(Call(writer, text_exporter::SetTimeFormat, StampMode(options.stamps)), options.output);
    if (options.timeScale)
        Check(Call(writer, text_exporter::SetStoredWord, *options.timeScale), options.output);
    ExportTrack(writer, movie, track, options.input, options.output);
}

}  // namespace zv::cli
