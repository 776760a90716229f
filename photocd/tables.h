// The conversion tables and the codec information that all instances of the decompressor share. They live in
// a record in the shared heap that the component's shared value points to: built by the first instance that
// needs them, left purgeable when the last instance closes, and rebuilt where the host has emptied them.
#pragma once

#include "frame/owners.h"

namespace zv::photocd {

struct SharedTables {
    Handle codecInfo = nullptr;
    Handle clampTable = nullptr;  // 768 bytes
    Handle greenTable = nullptr;  // 2 x 1024 i32; may be absent
    Handle yccTable = nullptr;    // 3 x 256 i32
    bool built = false;
    bool unregistered = false;  // freed by the last instance to close
};

// What a conversion reads, while the tables are unpurgeable.
struct ConversionTables {
    const int32_t* ycc = nullptr;
    const int32_t* green = nullptr;  // null: multiply instead
    const uint8_t* clamp = nullptr;
};

// The record of the instance's component, made on first use; kOutOfMemory when it cannot be.
Result AttachSharedTables(ComponentInstance instance, SharedTables** out);
// Loads the codec information unless the record still has it.
Result LoadSharedCodecInfo(ComponentInstance instance, SharedTables& shared);
// After a failed open, and at close: the last instance frees a record that was never built, or was
// unregistered, and leaves the tables of any other purgeable.
void DetachSharedTables(ComponentInstance instance, SharedTables* shared);
// Frees the record at once when no other instance uses it, and otherwise when the last one closes.
void UnregisterSharedTables(ComponentInstance instance, SharedTables* shared);

// Builds the tables or refreshes them; a green table that cannot be had is no failure.
Result BuildTables(SharedTables& shared);
// Whether the two tables that conversion needs are there, as they are from a build until the last close.
bool HasTables(const SharedTables* shared);
ConversionTables TablesOf(const SharedTables& shared);

// Large buffers come from whichever heap has the most room.
using HeapScope = CurrentScope<Heap, HostMemCurrentHeap, HostMemSetCurrentHeap>;
Heap RoomiestHeap();
size_t LargestFreeSpace();

// Allocates in the current heap, and failing that in the roomiest.
template <class T>
Result AllocateAnywhere(HostArray<T>& array, size_t count) {
    if (array.Allocate(count) == kOk) return kOk;
    const HeapScope heap(RoomiestHeap());
    return array.Allocate(count);
}

}  // namespace zv::photocd
