// Components, their instances, and calls between them.
#pragma once

#include <bit>
#include <type_traits>

#include "frame/host/memory.h"

namespace zv {

// Ids that the host checks: a stale or invented one is answered with kBadInstance.
enum class Component : uint32_t {};
enum class ComponentInstance : uint32_t {};
inline constexpr Component kNoComponent{};
inline constexpr ComponentInstance kNoInstance{};

inline constexpr FourCC kLibraryVendor = "crvl"_cc;

// As a pattern, 0 matches anything.
struct ComponentKind {
    FourCC type = 0;
    FourCC subtype = 0;
    FourCC maker = 0;
};

struct ComponentInfo {
    ComponentKind kind;
    HostString name;
};

using ArgumentSlot = std::uintptr_t;

struct ComponentCallRecord {
    uint8_t flags = 0;
    uint8_t paramBytes = 0;
    int16_t selector = 0;
    std::array<ArgumentSlot, 10> arguments{};
};

// The shape of a dispatch entry, and of an operation as the host runs it.
using DispatchEntry = Result (*)(const ComponentCallRecord* record, void* storage);
using Operation = Result (*)(void* storage, const ComponentCallRecord& record);

// The first match after `previous`, in order of registration; kNoComponent begins and ends the walk.
Component HostCompFindNext(Component previous, const ComponentKind& pattern);
Result HostCompGetInfo(Component component, ComponentInfo* out);

// An instance whose Open fails is sent Close at once.
Result HostCompOpen(Component component, ComponentInstance* out);
// Opens the first component of that type and subtype; kCannotOpenComponent when there is none.
Result HostCompOpenDefaultErr(FourCC type, FourCC subtype, ComponentInstance* out);
Result HostCompClose(ComponentInstance instance);
void HostCompSetStorage(ComponentInstance instance, void* storage);

// A value that all instances of the instance's component share; 0 until one sets it.
uintptr_t HostCompGetRefcon(ComponentInstance instance);
void HostCompSetRefcon(ComponentInstance instance, uintptr_t value);
// The open instances of the instance's component, itself included; 0 for an unknown instance.
int HostCompCountInstances(ComponentInstance instance);

Result HostCompCall(ComponentInstance instance, const ComponentCallRecord& record);
Result HostCompDelegate(const ComponentCallRecord& record, ComponentInstance instance);
// Runs an operation. Exhaustion of the runtime's heap inside it comes back as kOutOfMemory.
Result CallComponentFunctionWithStorage(void* storage, const ComponentCallRecord& record,
                                        Operation operation);

// The one declaration of an operation: its number and its argument types.
template <int16_t Number, class... Arguments>
struct Selector {
    static constexpr int16_t number = Number;

    // Bits 4-5 give the result's size, then two bits each that of the storage and of every argument:
    // 1 and 2 for that many bytes, 3 for a full slot.
    static constexpr uint32_t argLayout = [] {
        uint32_t layout = 0xF0;
        [[maybe_unused]] int shift = 6;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): an argument that is a pointer takes a full slot
        ((layout |= std::min<uint32_t>(sizeof(Arguments), 3) << (shift += 2)), ...);
        return layout;
    }();
};

template <class T>
ArgumentSlot ToSlot(T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<ArgumentSlot>(value);
    } else {
        return std::bit_cast<ArgumentSlot>(value);
    }
}

template <class T>
T FromSlot(ArgumentSlot slot) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<T>(slot);
    } else {
        return std::bit_cast<T>(slot);
    }
}

template <int16_t Number, class... Arguments>
Result Call(ComponentInstance instance, Selector<Number, Arguments...>,
            std::type_identity_t<Arguments>... arguments) {
    return HostCompCall(instance, {.paramBytes = sizeof...(Arguments) * sizeof(ArgumentSlot),
                                   .selector = Number,
                                   .arguments = {ToSlot(arguments)...}});
}

// The selectors of every family. CanDo and Version answer a number in place of a result code.
namespace generic {
inline constexpr Selector<-1, ComponentInstance> Open;
inline constexpr Selector<-2, ComponentInstance> Close;
inline constexpr Selector<-3, int16_t> CanDo;
inline constexpr Selector<-4> Version;
inline constexpr Selector<-5> Register;
inline constexpr Selector<-6, ComponentInstance> SetTarget;
inline constexpr Selector<-7> Unregister;
}  // namespace generic

inline bool CallGenericCanDo(ComponentInstance instance, int16_t selector) {
    return Call(instance, generic::CanDo, selector) == Result{1};
}

}  // namespace zv
