// Selector tables and the dispatch rule, written once for all components.
//
//     using Table = SelectorTable<Storage, version, On<selector, body>..., Marked<first, last>...>;
//     ZV_DISPATCH_ENTRY(Name, Table)
//
// A body takes the storage, or any base class of it, and then the selector's arguments; or it takes nothing
// at all. Where the selector has a pointer the body may take a reference: a null pointer is then answered
// with kBadParameter before the body runs.
//
// Every table answers Open, Close, CanDo and Version, and marks Register. A row for Open runs after the
// storage is built and its base opened; a row for Close runs before the storage is destroyed.
#pragma once

#include <new>

#include "frame/storage.h"

namespace zv {

// The selectors from `first` to `last`.
struct SelectorEntry {
    int16_t first;
    int16_t last;
    Operation operation;
    uint32_t argLayout;
};

// Refuses a selector, which a missing row would leave to the base.
inline constexpr Operation SelectorNotImplemented = nullptr;

// The row of a selector among sorted rows, or null.
const SelectorEntry* LookupSelector(std::span<const SelectorEntry> rows, int16_t selector);
Result DispatchCall(std::span<const SelectorEntry> rows, const ComponentCallRecord& record, void* storage,
                    ComponentInstance base);
Result AnswerCanDo(std::span<const SelectorEntry> rows, int16_t selector, ComponentInstance base);

inline Result SelectorNoOp() {
    return kOk;
}

namespace dispatch_detail {

template <class Storage>
concept HasBase = requires {
    Storage::kBase;
};

template <class Storage>
ComponentInstance BaseOf([[maybe_unused]] void* storage) {
    if constexpr (HasBase<Storage>) {
        if (storage) return static_cast<Storage*>(storage)->base;
    }
    return kNoInstance;
}

template <class Parameter, class Argument>
Parameter Unpack(ArgumentSlot slot) {
    if constexpr (std::is_reference_v<Parameter>) {
        return *FromSlot<Argument>(slot);
    } else {
        static_assert(std::is_same_v<Parameter, Argument>, "the body does not match its selector");
        return FromSlot<Argument>(slot);
    }
}

template <class Storage, class Self, class... Parameters, int16_t Number, class... Arguments>
Result Invoke(Result (*body)(Self&, Parameters...), Selector<Number, Arguments...>, Storage& self,
              const ComponentCallRecord& record) {
    static_assert(sizeof...(Parameters) == sizeof...(Arguments), "the body does not match its selector");
    if (record.paramBytes != sizeof...(Arguments) * sizeof(ArgumentSlot)) return kBadParameter;
    return [&]<size_t... i>(std::index_sequence<i...>) {
        if (((std::is_reference_v<Parameters> && record.arguments[i] == 0) || ...)) return kBadParameter;
        return body(self, Unpack<Parameters, Arguments>(record.arguments[i])...);
    }
    (std::index_sequence_for<Arguments...>{});
}

Result Invoke(Result (*body)(), auto, auto&, const ComponentCallRecord&) {
    return body();
}

// The storage is registered before anything else can fail, so that Close always finds it.
template <class Storage>
Result OpenStorage(ComponentInstance instance, Storage** out) {
    void* block = HostMemAllocZeroed(1, sizeof(Storage));
    if (!block) return kOutOfMemory;
    Storage& self = *(*out = new (block) Storage());
    HostCompSetStorage(instance, block);
    self.instance = instance;
    if constexpr (std::is_base_of_v<TargetedStorage, Storage>) self.target = instance;
    if constexpr (HasBase<Storage>) {
        TRY(HostCompOpenDefaultErr(Storage::kBase.type, Storage::kBase.subtype, self.base.Out()));
        TRY(Call(self.base, generic::SetTarget, instance));
    }
    return kOk;
}

template <class Storage>
void CloseStorage(Storage* self) {
    HostCompSetStorage(self->instance, nullptr);
    self->~Storage();
    HostMemFree(self);
}

template <class Storage, auto selector, auto body>
Result Run(void* storage, const ComponentCallRecord& record) {
    auto* self = static_cast<Storage*>(storage);
    if constexpr (selector.number == generic::Open.number) {
        if (self) return kBadParameter;
        TRY(OpenStorage(FromSlot<ComponentInstance>(record.arguments[0]), &self));
        return Invoke(body, selector, *self, record);
    } else if constexpr (selector.number == generic::Close.number) {
        if (!self) return kOk;
        const AtScopeExit close([&] { CloseStorage(self); });
        return Invoke(body, selector, *self, record);
    } else {
        return self ? Invoke(body, selector, *self, record) : kBadInstance;
    }
}

template <size_t Count>
consteval auto Sorted(std::array<SelectorEntry, Count> rows) {
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < Count; ++i) {
        if (rows[i].first <= rows[i - 1].last) throw "two rows claim one selector";
    }
    return rows;
}

}  // namespace dispatch_detail

template <auto selector, auto body>
struct On {
    static constexpr int16_t first = selector.number;

    template <class Storage>
    static constexpr SelectorEntry entry{first, first, dispatch_detail::Run<Storage, selector, body>,
                                         selector.argLayout};
};

// Only a component with a base needs marks: without one, every missing row is refused.
template <int16_t First, int16_t Last = First>
struct Marked {
    static constexpr int16_t first = First;

    template <class Storage>
    static constexpr SelectorEntry entry{First, Last, SelectorNotImplemented, 0};
};

template <class Storage, uint32_t Version, class... Rows>
class SelectorTable {
public:
    static Result Dispatch(const ComponentCallRecord* record, void* storage) {
        return DispatchCall(Entries(), *record, storage, dispatch_detail::BaseOf<Storage>(storage));
    }

private:
    static Result CanDo(Storage& self, int16_t selector) {
        return AnswerCanDo(Entries(), selector, dispatch_detail::BaseOf<Storage>(&self));
    }

    static Result AnswerVersion() { return Result{Version}; }

    template <auto selector>
    static constexpr bool kLists = ((Rows::first == selector.number) || ...);

    // Adds the rows for Open and Close where the component has none of its own.
    template <class... Added>
    static std::span<const SelectorEntry> Entries() {
        if constexpr (!kLists<generic::Open> && !((Added::first == generic::Open.number) || ...)) {
            return Entries<Added..., On<generic::Open, SelectorNoOp>>();
        } else if constexpr (!kLists<generic::Close> && !((Added::first == generic::Close.number) || ...)) {
            return Entries<Added..., On<generic::Close, SelectorNoOp>>();
        } else {
            static constexpr auto entries =
                dispatch_detail::Sorted(std::array<SelectorEntry, 3 + sizeof...(Added) + sizeof...(Rows)>{
                    On<generic::CanDo, CanDo>::template entry<Storage>,
                    On<generic::Version, AnswerVersion>::template entry<Storage>,
                    Marked<generic::Register.number>::template entry<Storage>,
                    Added::template entry<Storage>...,
                    Rows::template entry<Storage>...,
                });
            return entries;
        }
    }
};

// The table of a graphics importer or exporter: it takes a target, and refuses selector 0.
template <class Storage, uint32_t Version, class... Rows>
using FormatTable =
    SelectorTable<Storage, Version, On<generic::SetTarget, StoreTargetInstance>, Marked<0>, Rows...>;

}  // namespace zv

// Defines the exported entry that the component's registration names.
#define ZV_DISPATCH_ENTRY(Name, Table)                                                       \
    extern "C" ::zv::Result Name##ComponentDispatch(const ::zv::ComponentCallRecord* record, \
                                                    void* storage) {                         \
        return Table::Dispatch(record, storage);                                             \
    }
