// zvimage frame: a picture file becomes a one-frame video track through the picture importer, and the frame a
// picture or BMP file again through the exporter that OUT's extension names.
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "cli/movie_tracks.h"

namespace zv::cli {
namespace {

constexpr TimeScale kMovieTimeScale = 600;

}  // namespace

void ConvertFrame(const FrameOptions& options) {
    FourCC writerType = 0;
    if (const std::string extension = ExtensionOf(options.output); extension == "bmp") {
        writerType = "BMPf"_cc;
    } else if (extension == "pct" || extension == "pict") {
        writerType = "PICT"_cc;
    } else {
        throw WrongUsage(options.output + ": the output's extension must be one of .bmp .pct .pict");
    }

    const OwnedMovie movie = NewMovie(kMovieTimeScale, options.input);
    const OwnedInstance reader =
        OpenLibraryComponent(kMovieImporterType, "PICT"_cc, options.input, "no component for this file");
    const Track track = ImportTrack(reader, options.input, movie, "frame");
    const OwnedInstance writer =
        OpenLibraryComponent(kMovieExporterType, writerType, options.output, "no component for this file");
    ExportTrack(writer, movie, track, options.input, options.output);
}

}  // namespace zv::cli
