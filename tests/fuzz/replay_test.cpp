// Every input that once made a fuzz target fail, and the seeds that the components make, run through the
// targets again: each must end and leave nothing behind.
#include <filesystem>

#include "tests/fuzz/targets/targets.h"
#include "tests/support/fixture.h"

namespace zv::fuzz {
namespace {

class Replay : public test::HostTest, public testing::WithParamInterface<NamedTarget> {};

TEST_P(Replay, KeptInputsEndCleanly) {
    const std::filesystem::path folder = std::filesystem::path(ZV_FUZZ_INPUTS) / GetParam().name;
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no inputs kept for " << GetParam().name;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        GetParam().run(test::ReadFile(entry.path()));
    }
}

TEST_P(Replay, SeedsEndCleanly) {
    const std::vector<std::vector<uint8_t>> seeds = Seeds(GetParam().name);
    EXPECT_FALSE(seeds.empty());
    for (const std::vector<uint8_t>& seed : seeds) GetParam().run(seed);
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(AllTargets()),
                         [](const auto& target) { return target.param.name; });

}  // namespace
}  // namespace zv::fuzz
