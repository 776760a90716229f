// zvimage text: a text file becomes a text track through the text importer, and the track a file again
// through the text exporter.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/movie_tracks.h"

namespace zv::cli {
namespace {

// Fine enough that no stamp of a medium up to 10000 units a second is rounded.
constexpr TimeScale kMovieTimeScale = 30000;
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
    const OwnedMovie movie = NewMovie(kMovieTimeScale, options.input);
    const OwnedInstance reader = OpenComponent(kMovieImporterType, options.input);
    const Track track = ImportTrack(reader, options.input, movie, "text");

    const OwnedInstance writer = OpenComponent(kMovieExporterType, options.output);
    Check(Call(writer, text_exporter::SetTimeFormat, StampMode(options.stamps)), options.output);
    if (options.timeScale)
        Check(Call(writer, text_exporter::SetStoredWord, *options.timeScale), options.output);
    ExportTrack(writer, movie, track, options.input, options.output);
}

}  // namespace zv::cli
