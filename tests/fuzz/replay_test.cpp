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

std::filesystem::path KeptInputsOf(const NamedTarget& target) {
    return std::filesystem::path(ZV_FUZZ_INPUTS) / target.name;
}

// The targets for which inputs are kept.
std::vector<NamedTarget> TargetsWithKeptInputs() {
    std::vector<NamedTarget> targets;
    for (const NamedTarget& target : AllTargets()) {
        if (std::filesystem::exists(KeptInputsOf(target))) targets.push_back(target);
    }
    return targets;
}

class KeptInputs : public Replay {};
class ComponentSeeds : public Replay {};

TEST_P(KeptInputs, EndCleanly) {
    for (const auto& entry : std::filesystem::directory_iterator(KeptInputsOf(GetParam()))) {
        SCOPED_TRACE(entry.path().filename().string());
        Run(test::ReadFile(entry.path()));
    }
}

TEST_P(ComponentSeeds, EndCleanly) {
    const std::vector<std::vector<uint8_t>> seeds = Seeds(GetParam().name);
    EXPECT_FALSE(seeds.empty());
    for (const std::vector<uint8_t>& seed : seeds) Run(seed);
}

const auto kNameOf = [](const auto& target) { return target.param.name; };
INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, testing::ValuesIn(TargetsWithKeptInputs()), kNameOf);
INSTANTIATE_TEST_SUITE_P(Targets, ComponentSeeds, testing::ValuesIn(AllTargets()), kNameOf);

}  // namespace
}  // namespace zv::fuzz
