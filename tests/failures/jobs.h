// The main job of each component, on a small input, as a function that can be run again and again: the
// failure sweep runs it with each allocation, read and write failing in turn, and the threaded test on
// several threads at once.
#pragma once

#include <functional>

#include "tests/support/images.h"

namespace zv::test {

// What a job made (a file, pixels, samples), for comparing one run with another.
using Job = std::function<Result(Data* made)>;

struct JobRow {
    std::string name;
    // Makes the job's input, which it keeps for as long as it lives.
    std::function<Job()> prepare;
};
void PrintTo(const JobRow& row, std::ostream* out);

const std::vector<JobRow>& JobRows();
std::string TestNameOf(const testing::TestParamInfo<JobRow>& row);

// A description and its data.
struct Described {
    OwnedDesc desc;
    Data data;
};

// A file of a small gradient that the exporter of that subtype writes.
Data ExportedFile(FourCC exporterSubtype);
// What the importer of that subtype hands its decompressor.
Described DescribedBy(FourCC importerSubtype, const Data& file);
// A whole PhotoCD image pack, described at the size of one of its resolutions.
Described PhotoCDPack(int16_t width, int16_t height);

}  // namespace zv::test
