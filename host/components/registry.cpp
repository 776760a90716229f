/*
 * Holds the registered components, the host's own first and later additions after them, and finds
 * them by id or by kind. An id is the first id plus the component's index, so a search by kind
 * walks the ids upwards until the lookup returns null. Entries are not removed, which keeps ids
 * and pointers valid.
 */
#include "host/components/registry.h"

#include <deque>
#include <mutex>

#include "host/client.h"

namespace zv {
namespace {

// A component's id is its place in the table, counted from here.
constexpr uint32_t kFirstComponentId = 0x10000;

struct Registry {
    std::mutex mutex;
    // A deque, because growth at its end leaves the existing elements in place, and
    // FindRegistration hands out pointers to them.
    std::deque<host::Registration> components{host::BuiltInComponents().begin(),
                                              host::BuiltInComponents().end()};
    std::deque<std::string> names;
};

Registry& TheRegistry() {
    static Registry& registry = *new Registry;  // outlives every client
    return registry;
}

bool Matches(const ComponentKind& kind, const ComponentKind& pattern) {
    // A zero field in the pattern matches whatever the component has there.
    return OneOf(pattern.type, 0, kind.type) && OneOf(pattern.subtype, 0, kind.subtype) &&
           OneOf(pattern.maker, 0, kind.maker);
}

}  // namespace

Component host::AddRegistration(Registration registration) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // The caller's text may be short-lived, so the view is pointed at a copy, which the deque of
    // names does not move as it grows.
    registration.name = registry.names.emplace_back(registration.name);
    registry.components.push_back(registration);
    return static_cast<Component>(kFirstComponentId + registry.components.size() - 1);
}

const host::Registration* host::FindRegistration(Component component) {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // An id below the first wraps round to a huge index: 0xFFFF gives 0xFFFFFFFF, which the range
    // check refuses.
    const uint32_t index = static_cast<uint32_t>(component) - kFirstComponentId;
    return index < registry.components.size() ? &registry.components[index] : nullptr;
}

Component HostCompRegister(const ComponentKind& kind, std::string_view name, DispatchEntry entry) {
    return host::AddRegistration({kind, name, entry});
}

Component HostCompFindNext(Component previous, const ComponentKind& pattern) {
    // The search starts after the previous match, so passing each result back in visits the
    // matches once, in order of registration.
    uint32_t id = previous == kNoComponent ? kFirstComponentId : static_cast<uint32_t>(previous) + 1;
    for (; const host::Registration* registration = host::FindRegistration(Component{id}); ++id) {
        if (Matches(registration->kind, pattern)) return Component{id};
    }
    return kNoComponent;
}

Result HostCompGetInfo(Component component, ComponentInfo* out) {
    const host::Registration* registration = host::FindRegistration(component);
    if (!registration) return kBadInstance;
    *out = {registration->kind, registration->name};
    return kOk;
}

}  // namespace zv
