// zvimage frame: a picture file becomes a one-frame video track through the picture importer, and the frame a
// picture or BMP file again through the exporter that OUT's extension names.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "frame/host/data.h"
#include "frame/host/movies.h"
#include "frame/owners.h"

namespace zv::cli {
namespace {

constexpr TimeScale kMovieTimeScale = 600;

OwnedInstance OpenComponent(FourCC type, FourCC subtype, const std::string& subject) {
    const Component component = HostCompFindNext(kNoComponent, {type, subtype, kLibraryVendor});
    if (component == kNoComponent) Fail(subject, "no component for this file", kCannotOpenComponent);
    OwnedInstance instance;
    Check(HostCompOpen(component, instance.Out()), subject);
    return instance;
}

}  // namespace

void ConvertFrame(const FrameOptions& options) {
    FourCC writerType = 0;
    if (const std::string extension = ExtensionOf(options.output); extension == "bmp") {
        writerType = "BMPf"_cc;
    } else if (extension == "pct" || extension == "pict") {
        writerType = "PICT"_cc;
    } else {
        throw WrongUsage(options.output + ": the output's extension must be one of .bmp .pct");
    }

    const Owner<Movie, HostMovieDispose> movie = [&] {
        Movie made = nullptr;
        Check(HostMovieNew(kMovieTimeScale, &made), options.input);
        return Owner<Movie, HostMovieDispose>(made);
    }();
    const OwnedInstance reader = OpenComponent(kMovieImporterType, "PICT"_cc, options.input);
    FileSpec input;
    Check(HostFileSpecFromPath(options.input, &input), options.input);
    Track track = nullptr;
    TimeValue added = 0;
    uint32_t flags = 0;
    Check(Call(reader, movie_importer::ImportFile, &input, movie, nullptr, &track, 0, &added, 0, &flags),
          options.input);

    const OwnedInstance writer = OpenComponent(kMovieExporterType, writerType, options.output);
    OutputFile output(options.output);
    Check(Call(writer, movie_exporter::ToFile, &output.Spec(), movie, track, 0, HostMovieDuration(movie)),
          options.input + " to " + options.output);
    output.Commit();
}

}  // namespace zv::cli
