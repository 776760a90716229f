/*
 * Finds the table row that covers a selector and, from that row, calls a body, delegates to the
 * base component or refuses.
 */
#include "frame/dispatch.h"

namespace zv {

// The rows are sorted and do not overlap, so the first row whose `last` reaches the selector is
// the only candidate. With rows 1 to 1 and 5 to 8, selector 3 lands on the second and fails the
// test of `first`.
const SelectorEntry* LookupSelector(std::span<const SelectorEntry> rows, int16_t selector) {
    const auto row = std::ranges::lower_bound(rows, selector, {}, &SelectorEntry::last);
    return row != rows.end() && row->first <= selector ? &*row : nullptr;
}

Result DispatchCall(std::span<const SelectorEntry> rows, const ComponentCallRecord& record, void* storage,
                    ComponentInstance base) {
    const SelectorEntry* row = LookupSelector(rows, record.selector);
    if (!row) return base != kNoInstance ? HostCompDelegate(record, base) : kBadSelector;
    if (row->operation == SelectorNotImplemented || row->argLayout == 0) return kBadSelector;
    return CallComponentFunctionWithStorage(storage, record, row->operation);
}

// A marked selector gets the base's answer too, although dispatch refuses it.
Result AnswerCanDo(std::span<const SelectorEntry> rows, int16_t selector, ComponentInstance base) {
    const SelectorEntry* row = LookupSelector(rows, selector);
    if (row && row->operation != SelectorNotImplemented) return Result{1};
    return base != kNoInstance ? Call(base, generic::CanDo, selector) : Result{0};
}

}  // namespace zv
