// Descriptor text comes from files, and text samples from movies that any program may have written: the text
// components trust neither.
#include <filesystem>

#include <unistd.h>

#include "frame/bytes/reader.h"
#include "frame/host/data.h"
#include "frame/host/memory.h"
#include "frame/host/movie_components.h"
#include "frame/host/movies.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {
namespace {

// Runs fuzz input through the text importer and exporter by two routes: Descriptor lets the
// importer build a movie from descriptor text, while TextSamples puts raw bytes into a movie as
// one sample and its description. Both routes end in ExportTrack, which writes the resulting track
// out in three forms. Input that the components refuse is an ordinary outcome, so a failed step
// ends the run quietly and the results of the exports are ignored.
constexpr FourCC kText = "TEXT"_cc;
constexpr TimeScale kScale = 600;

OwnedInstance OpenText(FourCC type) {
    OwnedInstance instance;
    Ignore(HostCompOpen(HostCompFindNext(kNoComponent, {type, kText, kLibraryVendor}), instance.Out()));
    return instance;
}

// A file of this process's own, which each export overwrites.
const std::string& ExportPath() {
    // The process id keeps fuzzers running side by side from writing over each other's file; the
    // path is built once and then reused.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("zvimage-fuzz-" + std::to_string(getpid()) + ".txt"))
            .string();
    return path;
}

// Writes the track in each of the exporter's forms: plain text into a handle, and descriptors with absolute
// and with relative stamps into a file.
void ExportTrack(Movie movie, Track track) {
    FileSpec file;
    if (HostFileSpecFromPath(ExportPath(), &file) != kOk) return;
    // Each mode gets an exporter of its own, so no setting carries over from one form to the next.
    for (const uint32_t mode : {0u, 1u, 2u}) {
        const OwnedInstance exporter = OpenText(kMovieExporterType);
        if (Call(exporter, text_exporter::SetTimeFormat, mode) != kOk) return;
        if (mode == 0) {
            OwnedHandle text;
            if (HostMemNewBlock(0, text.Out()) != kOk) return;
            Ignore(Call(exporter, movie_exporter::ToHandle, text, movie, track, 0, HostMovieDuration(movie)));
        } else {
            Ignore(Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, HostMovieDuration(movie)));
        }
    }
    std::error_code ignored;
    // Passing an error code keeps a failed removal from throwing.
    std::filesystem::remove(ExportPath(), ignored);
}

}  // namespace

void Descriptor(Bytes input) {
    OwnedMovie movie;
    OwnedHandle data;
    if (HostMovieNew(kScale, movie.Out()) != kOk || HostMemBlockFromBytes(input, data.Out()) != kOk) return;
    const OwnedInstance importer = OpenText(kMovieImporterType);
    Track track = nullptr;
    TimeValue added = 0;
    uint32_t flags = 0;
    if (Call(importer, movie_importer::ImportHandle, data, movie, nullptr, &track, 0, &added, 0, &flags) !=
            kOk ||
        !track) {
        return;
    }
    ExportTrack(movie, track);
}

void TextSamples(Bytes input) {
    ByteReader reader(input);
    // The input is a two-byte size, the description, then the sample. The size is cut to what
    // remains: a size of 5 before 3 bytes gives a description of 3 bytes and an empty sample. The
    // check for overrunning therefore catches an input too short to hold the size itself.
    const uint16_t descSize = reader.U16();
    const Bytes stored = reader.Take(std::min<size_t>(descSize, reader.Remaining()));
    if (reader.Overran()) return;
    const Bytes sample = reader.Rest();

    OwnedMovie movie;
    OwnedHandle description;
    OwnedHandle data;
    Track track = nullptr;
    Media media = nullptr;
    if (HostMovieNew(kScale, movie.Out()) != kOk || HostMemBlockFromBytes(stored, description.Out()) != kOk ||
        HostMemBlockFromBytes(sample, data.Out()) != kOk ||
        HostMovieNewTrack(movie, 160 << 16, 48 << 16, 0, &track) != kOk ||
        HostTrackNewMedia(track, "text"_cc, kScale, nullptr, 0, &media) != kOk ||
        HostMediaBeginEdits(media) != kOk) {
        return;
    }
    // The result is kept until the edits are ended, so that they are closed even when the sample
    // is refused. The sample lasts 600 units, one second at this scale.
    const Result added =
        HostMediaAddSample(media, data, 0, sample.size(), kScale, description, 1, 0, nullptr);
    if (HostMediaEndEdits(media) != kOk || added != kOk ||
        HostTrackInsertMedia(track, 0, 0, kScale, kFixedOne) != kOk) {
        return;
    }
    ExportTrack(movie, track);
}

}  // namespace zv::fuzz
