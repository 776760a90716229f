/*
 * Finds and opens movie importers and exporters, and moves one track through a movie in memory. A
 * command makes the movie with NewMovie, fills it with ImportTrack and passes the resulting track
 * with the same movie to ExportTrack. Failed results are reported under the file's name.
 */
#include "cli/movie_tracks.h"

#include "cli/failure.h"
#include "cli/files.h"
#include "cli/formats.h"
#include "frame/host/data.h"

namespace zv::cli {

OwnedInstance OpenLibraryComponent(FourCC type, FourCC subtype, const std::string& subject,
                                   const std::string& missing) {
    const Component component = HostCompFindNext(kNoComponent, {type, subtype, kLibraryVendor});
    if (component == kNoComponent) Fail(subject, missing, kCannotOpenComponent);
    OwnedInstance instance;
    Check(HostCompOpen(component, instance.Out()), subject);
    return instance;
}

OwnedMovie NewMovie(TimeScale scale, const std::string& subject) {
    Movie made = nullptr;
    Check(HostMovieNew(scale, &made), subject);
    return OwnedMovie(made);
}

Track ImportTrack(ComponentInstance importer, const std::string& input, Movie movie,
                  const std::string& subcommand) {
    FileSpec file;
    Check(HostFileSpecFromPath(input, &file), input);
    Track track = nullptr;
    TimeValue added = 0;
    uint32_t flags = 0;
    const Result result =
        Call(importer, movie_importer::ImportFile, &file, movie, nullptr, &track, 0, &added, 0, &flags);
    // The file is examined for another subcommand just when the import has failed. If none reads
    // it, the importer's own result is reported below.
    if (result != kOk) {
        if (const std::string other = WhatElseReads(input, subcommand); !other.empty())
            Fail(input, other, result);
    }
    Check(result, input);
    return track;
}

void ExportTrack(ComponentInstance exporter, Movie movie, Track track, const std::string& input,
                 const std::string& output) {
    OutputFile file(output);
    Check(Call(exporter, movie_exporter::ToFile, &file.Spec(), movie, track, 0, HostMovieDuration(movie)),
          input + " to " + output);
    // Comes after the check, so an export that failed does not get as far as the commit.
    file.Commit();
}

}  // namespace zv::cli
