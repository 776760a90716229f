// Writes the seeds of a fuzz target into a folder: fuzz_seeds TARGET FOLDER.
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/targets/targets.h"
#include "tests/support/fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET FOLDER\n");
        return 2;
    }
    zv::test::LoadLibrary();
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    int count = 0;
    for (const std::vector<uint8_t>& seed : zv::fuzz::Seeds(argv[1])) {
        zv::test::WriteFile(folder / ("seed-" + std::to_string(++count)), seed);
    }
    std::printf("%d seeds for %s\n", count, argv[1]);
    return count == 0;
}
