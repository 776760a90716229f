// What the text and frame commands share: a movie in memory that a movie importer fills with one track from a
// file, and a movie exporter writes out again.
#pragma once

#include <string>

#include "frame/host/movies.h"
#include "frame/owners.h"

namespace zv::cli {

using OwnedMovie = Owner<Movie, HostMovieDispose>;

// The library's component of that kind; else one line that names `subject` and says `missing`.
OwnedInstance OpenLibraryComponent(FourCC type, FourCC subtype, const std::string& subject,
                                   const std::string& missing);

OwnedMovie NewMovie(TimeScale scale, const std::string& subject);

// Has the importer read the file into the movie, and answers the track that it made. A file that it cannot
// read, and another subcommand can, is said to be what it is.
Track ImportTrack(ComponentInstance importer, const std::string& input, Movie movie,
                  const std::string& subcommand);

// Has the exporter write the whole track to `output`, by way of a temporary file beside it.
void ExportTrack(ComponentInstance exporter, Movie movie, Track track, const std::string& input,
                 const std::string& output);

}  // namespace zv::cli
