// zvimage text: a text file becomes a text track through the text importer, and the track a file again
// through the text exporter.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "frame/host/data.h"
#include "frame/host/movies.h"
#include "frame/owners.h"

namespace zv::cli {
namespace {

// Fine enough that no stamp of a medium up to 10000 units a second is rounded.
constexpr TimeScale kMovieTimeScale = 30000;
constexpr FourCC kTextComponents = "TEXT"_cc;

OwnedInstance OpenComponent(FourCC type, const std::string& subject) {
    const Component component = HostCompFindNext(kNoComponent, {type, kTextComponents, kLibraryVendor});
    if (component == kNoComponent) Fail(subject, "no text component", kCannotOpenComponent);
    OwnedInstance instance;
    Check(HostCompOpen(component, instance.Out()), subject);
    return instance;
}

uint32_t StampMode(const std::string& stamps) {
    if (stamps == "absolute") return 1;
    if (stamps == "relative") return 2;
    return 0;
}

}  // namespace

void ConvertText(const TextOptions& options) {
    const Owner<Movie, HostMovieDispose> movie = [&] {
        Movie made = nullptr;
        Check(HostMovieNew(kMovieTimeScale, &made), options.input);
        return Owner<Movie, HostMovieDispose>(made);
    }();

    const OwnedInstance reader = OpenComponent(kMovieImporterType, options.input);
    FileSpec input;
    Check(HostFileSpecFromPath(options.input, &input), options.input);
    Track track = nullptr;
    TimeValue added = 0;
    uint32_t flags = 0;
    Check(Call(reader, movie_importer::ImportFile, &input, movie, nullptr, &track, 0, &added, 0, &flags),
          options.input);

    const OwnedInstance writer = OpenComponent(kMovieExporterType, options.output);
    Check(Call(writer, text_exporter::SetTimeFormat, StampMode(options.stamps)), options.output);
    if (options.timeScale)
        Check(Call(writer, text_exporter::SetStoredWord, *options.timeScale), options.output);
    OutputFile output(options.output);
    Check(Call(writer, movie_exporter::ToFile, &output.Spec(), movie, track, 0, HostMovieDuration(movie)),
          options.input + " to " + options.output);
    output.Commit();
}

}  // namespace zv::cli
