// The host's own records live in host memory too, so that they are counted and their making can fail.
#pragma once

#include <new>

#include "frame/owners.h"

namespace zv::host {

template <class Record>
Result NewRecord(Record** out) {
    void* block = HostMemAlloc(1, sizeof(Record));
    *out = block ? new (block) Record() : nullptr;
    return block ? kOk : kOutOfMemory;
}

template <class Record>
void DeleteRecord(Record* record) {
    if (!record) return;
    record->~Record();
    HostMemFree(record);
}

template <class Record>
using OwnedRecord = Owner<Record*, DeleteRecord<Record>>;

}  // namespace zv::host
