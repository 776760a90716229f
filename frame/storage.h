// What the storage of an instance begins with. A component derives its storage from one of these; the frame
// builds it in host memory at Open and destroys it at Close.
#pragma once

#include "frame/owners.h"

namespace zv {

struct ComponentStorageHeader {
    ComponentInstance instance = kNoInstance;
};

// A component sends the calls meant for itself to its target, so that one stacked above it sees them first.
struct TargetedStorage : ComponentStorageHeader {
    ComponentInstance target = kNoInstance;
};

// Stands on a base instance, whose target it is and which answers whatever the component's table leaves open.
template <FourCC BaseType, FourCC BaseSubtype>
struct StackedStorage : TargetedStorage {
    static constexpr ComponentKind kBase{BaseType, BaseSubtype};
    OwnedInstance base;
};

using ExporterStorage = StackedStorage<"grex"_cc, "base"_cc>;
using ImporterStorage = StackedStorage<"grip"_cc, "grip"_cc>;
using SubCodecStorage = StackedStorage<"imdc"_cc, "base"_cc>;

inline Result StoreTargetInstance(TargetedStorage& self, ComponentInstance target) {
    self.target = target;
    return kOk;
}

}  // namespace zv
