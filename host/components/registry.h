// The table of registered components.
#pragma once

#include "frame/host/component.h"

namespace zv::host {

struct ResourceSet;

struct Registration {
    ComponentKind kind;
    std::string_view name;  // of static storage, or kept by the registry
    DispatchEntry entry = nullptr;
    const ResourceSet* resources = nullptr;
};

Component AddRegistration(Registration registration);

// Null for an unknown id. Registrations stay for good.
const Registration* FindRegistration(Component component);
const Registration* FindRegistration(ComponentInstance instance);

// The host's own components.
std::span<const Registration> BuiltInComponents();

}  // namespace zv::host
