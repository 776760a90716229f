/*
 * Finds the components, lists the targets and judges each run for leaks by comparing snapshots of
 * the host's live objects taken around it.
 */
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"
#include "tests/support/fixture.h"

namespace zv::fuzz {

std::vector<FourCC> SubtypesOf(FourCC type) {
    std::vector<FourCC> subtypes;
    // Each component found is passed back to find the next, and kNoComponent both starts and ends
    // the walk.
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, {type})) != kNoComponent;) {
        ComponentInfo info;
        if (HostCompGetInfo(component, &info) == kOk) subtypes.push_back(info.kind.subtype);
    }
    return subtypes;
}

std::optional<std::string> RunAndFindLeak(Target target, Bytes input) {
    const test::LiveSnapshot before;
    target(input);
    test::ResetTestControls();
    if (test::LiveSnapshot() == before) return std::nullopt;

    // Taken after the first run, so tables built then count as already there. If the first run
    // adds 3 objects and the second none, nothing is reported.
    const test::LiveSnapshot warm;
    target(input);
    test::ResetTestControls();
    if (test::LiveSnapshot() == warm) return std::nullopt;
    return "the input leaked: " + testing::PrintToString(warm) + " before, " +
           testing::PrintToString(test::LiveSnapshot()) + " after";
}

const std::vector<NamedTarget>& AllTargets() {
    static const std::vector<NamedTarget> targets{
        {"import", Import},         {"decompress", Decompress},   {"containers", Containers},
        {"descriptor", Descriptor}, {"textsamples", TextSamples}, {"passthrough", PassThrough},
        {"pictures", Pictures},
    };
    return targets;
}

}  // namespace zv::fuzz
