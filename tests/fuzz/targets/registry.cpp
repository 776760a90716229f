#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"

namespace zv::fuzz {

std::vector<FourCC> SubtypesOf(FourCC type) {
    std::vector<FourCC> subtypes;
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, {type})) != kNoComponent;) {
        ComponentInfo info;
        if (HostCompGetInfo(component, &info) == kOk) subtypes.push_back(info.kind.subtype);
    }
    return subtypes;
}

const std::vector<NamedTarget>& AllTargets() {
    static const std::vector<NamedTarget> targets{
        {"import", Import},
        {"decompress", Decompress},
        {"containers", Containers},
    };
    return targets;
}

}  // namespace zv::fuzz
