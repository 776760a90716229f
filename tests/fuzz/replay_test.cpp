// Every input that once made a fuzz target fail, and the seeds that the components make, run through the
// targets again: each must end and leave nothing behind.
#include <filesystem>

#include "tests/fuzz/targets/targets.h"
#include "tests/support/fixture.h"

namespace zv::fuzz {
namespace {

// Each input is checked for leaks on its own, since a first run may build tables that later runs share.
class Replay : public testing::TestWithParam<NamedTarget> {
protected:
    Replay() { test::LoadLibrary(); }

    void Run(Bytes input) {
        if (const auto leak = RunAndFindLeak(GetParam().run, input)) ADD_FAILURE() << *leak;
    }
};

TEST_P(Replay, KeptInputsEndCleanly) {
    const std::filesystem::path folder = std::filesystem::path(ZV_FUZZ_INPUTS) / GetParam().name;
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no inputs kept for " << GetParam().name;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        Run(test::ReadFile(entry.path()));
    }
}

TEST_P(Replay, SeedsEndCleanly) {
    const std::vector<std::vector<uint8_t>> seeds = Seeds(GetParam().name);
    EXPECT_FALSE(seeds.empty());
    for (const std::vector<uint8_t>& seed : seeds) Run(seed);
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(AllTargets()),
                         [](const auto& target) { return target.param.name; });

}  // namespace
}  // namespace zv::fuzz
