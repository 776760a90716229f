/*
 * Keeps the table of open component instances and carries calls to them. Opening finds the
 * registration, adds a table entry and sends the component its Open call; from then on the id
 * leads to the entry function and to the storage pointer that was set for the instance. Closing
 * sends Close first and drops the entry afterwards. One mutex guards the entries and the values
 * shared by a component's instances, and it is free while a component's own code runs.
 */
#include <algorithm>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "host/components/registry.h"
#include "host/test_controls.h"

namespace zv {
namespace {

struct Instance {
    const host::Registration* component = nullptr;
    // Null until HostCompSetStorage is called, so the Open call arrives with null storage.
    void* storage = nullptr;
};

// Ids count up, so a stale one stays unknown until two thousand million more have been given out.
class InstanceTable {
public:
    ComponentInstance Add(const host::Registration* component) {
        const std::lock_guard lock(mutex_);
        // The high bit is forced on, so the first id is 0x80000001, and ids come round again once
        // the serial passes 31 bits. An id that is still open then fails to insert, and the next
        // serial is tried.
        while (true) {
            const ComponentInstance id{0x80000000 | ++serial_};
            if (instances_.try_emplace(id, Instance{component}).second) return id;
        }
    }

    // Returns a copy, which stays usable after the lock is released even if another thread removes
    // the entry.
    std::optional<Instance> Find(ComponentInstance id) {
        const std::lock_guard lock(mutex_);
        const auto found = instances_.find(id);
        return found != instances_.end() ? std::optional(found->second) : std::nullopt;
    }

    void SetStorage(ComponentInstance id, void* storage) {
        const std::lock_guard lock(mutex_);
        if (const auto found = instances_.find(id); found != instances_.end())
            found->second.storage = storage;
    }

    bool Remove(ComponentInstance id) {
        const std::lock_guard lock(mutex_);
        return instances_.erase(id) != 0;
    }

    int Count(const host::Registration* component) {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::ranges::count(instances_, component, [](auto& i) { return i.second.component; }));
    }

    // Takes no lock, so the caller must hold Mutex(). A component without a value gets 0 at the
    // first access.
    uintptr_t& SharedValue(const host::Registration* component) { return sharedValues_[component]; }
    std::mutex& Mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::unordered_map<ComponentInstance, Instance> instances_;
    std::unordered_map<const host::Registration*, uintptr_t> sharedValues_;
    uint32_t serial_ = 0;
};

InstanceTable& Instances() {
    static InstanceTable& table = *new InstanceTable;  // outlives every client
    return table;
}

}  // namespace

const host::Registration* host::FindRegistration(ComponentInstance instance) {
    return Instances().Find(instance).value_or(Instance{}).component;
}

Result HostCompOpen(Component component, ComponentInstance* out) {
    *out = kNoInstance;
    const host::Registration* registration = host::FindRegistration(component);
    if (!registration) return kCannotOpenComponent;

    const ComponentInstance instance = Instances().Add(registration);
    ++HostLiveCounts().instances;
    // Open travels through the table like other calls, so the entry must exist by now. After a
    // failure the instance still gets Close, and the caller is left with kNoInstance.
    if (const Result opened = Call(instance, generic::Open, instance); opened != kOk) {
        Ignore(HostCompClose(instance));
        return opened;
    }
    *out = instance;
    return kOk;
}

Result HostCompOpenDefaultErr(FourCC type, FourCC subtype, ComponentInstance* out) {
    return HostCompOpen(HostCompFindNext(kNoComponent, {type, subtype}), out);
}

Result HostCompClose(ComponentInstance instance) {
    // Close needs the table entry to reach the component, so removal comes second. The entry goes
    // even when Close fails.
    const Result result = Call(instance, generic::Close, instance);
    if (Instances().Remove(instance)) --HostLiveCounts().instances;
    return result;
}

void HostCompSetStorage(ComponentInstance instance, void* storage) {
    Instances().SetStorage(instance, storage);
}

uintptr_t HostCompGetRefcon(ComponentInstance instance) {
    const host::Registration* component = host::FindRegistration(instance);
    if (!component) return 0;
    // Locked only after FindRegistration, which takes the same mutex and would deadlock under it.
    const std::lock_guard lock(Instances().Mutex());
    return Instances().SharedValue(component);
}

void HostCompSetRefcon(ComponentInstance instance, uintptr_t value) {
    const host::Registration* component = host::FindRegistration(instance);
    if (!component) return;
    const std::lock_guard lock(Instances().Mutex());
    Instances().SharedValue(component) = value;
}

int HostCompCountInstances(ComponentInstance instance) {
    const host::Registration* component = host::FindRegistration(instance);
    return component ? Instances().Count(component) : 0;
}

Result HostCompCall(ComponentInstance instance, const ComponentCallRecord& record) {
    const std::optional<Instance> found = Instances().Find(instance);
    return found ? found->component->entry(&record, found->storage) : kBadInstance;
}

Result HostCompDelegate(const ComponentCallRecord& record, ComponentInstance instance) {
    return HostCompCall(instance, record);
}

Result CallComponentFunctionWithStorage(void* storage, const ComponentCallRecord& record,
                                        Operation operation) {
    // Only a lack of memory becomes a result here; other exceptions pass on to the caller.
    try {
        return operation(storage, record);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

}  // namespace zv
