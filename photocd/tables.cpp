/*
 * Builds the look-up tables for colour conversion and manages the record through which a
 * component's instances share them. An instance attaches to the record, loads the codec
 * information or builds the tables, converts through the pointers from TablesOf, and detaches at
 * close. One mutex covers the steps that change the record, while HasTables and TablesOf read it
 * without locking. Emptied blocks are recognised by a null data pointer and filled again.
 */
#include "photocd/tables.h"

#include <cstring>
#include <mutex>

#include "frame/host/resources.h"

namespace zv::photocd {
namespace {

constexpr ResourceId kCodecInfo = -19123;

// The 16.16 terms of L, C1 and C2 for each 8-bit sample. C1 carries a further -1/64.
void FillYCC(int32_t* table) {
    for (int32_t i = 0; i < 256; ++i) {
        table[i] = 89024 * i;                    // 1.3584 Y
        table[256 + i] = 145352 * i - 22675936;  // 2.2179 (C1 - 156)
        table[512 + i] = 119374 * i - 16354238;  // 1.8215 (C2 - 137)
    }
}

// The green terms of C1 and C2, indexed by 512 plus the integer part of their terms above.
void FillGreen(int32_t* table) {
    for (int32_t k = 0; k < 1024; ++k) {
        // Entry 512 stands for a term of 0: an integer part of 100 gives index 612 and 12714 *
        // -100, about -19.4 in 16.16.
        table[k] = 12714 * (512 - k);         // -0.194
        table[1024 + k] = 33358 * (512 - k);  // -0.509
    }
}

void FillClampBytes(uint8_t* table) {
    // A value v is looked up at v + 256, so -256 to 511 is covered: index 300 gives 44, those
    // below 256 give 0 and those from 512 give 255.
    for (int i = 0; i < 768; ++i) table[i] = static_cast<uint8_t>(std::clamp(i - 256, 0, 255));
}

// Instances on other threads make, load and release the shared record through the same steps; once the
// tables are built they only read them.
std::mutex& Sharing() {
    // The mutex is not recursive: a function that holds it must not call another that locks it.
    // FreeRecord, Refresh and HasTables therefore take no lock themselves.
    static std::mutex sharing;
    return sharing;
}

// A handle that the host may have emptied: reused with its contents, or made anew.
template <class Fill>
Result Refresh(Handle& handle, size_t size, Fill fill) {
    if (handle && handle->data) {
        HostMemMakeUnpurgeable(handle);
        return kOk;
    }
    HostMemDisposeBlock(std::exchange(handle, nullptr));
    TRY(HostMemNewBlock(size, &handle));
    fill(handle->data);
    return kOk;
}

// Call with the lock held. The blocks go first, as the record has the handles to them, and the
// component's value is cleared just when it still points to this record.
void FreeRecord(ComponentInstance instance, SharedTables* shared) {
    for (Handle handle : {shared->greenTable, shared->clampTable, shared->yccTable, shared->codecInfo}) {
        HostMemDisposeBlock(handle);
    }
    if (reinterpret_cast<SharedTables*>(HostCompGetRefcon(instance)) == shared)
        HostCompSetRefcon(instance, 0);
    shared->~SharedTables();
    HostMemFree(shared);
}

}  // namespace

Result AttachSharedTables(ComponentInstance instance, SharedTables** out) {
    // Looking and creating happen under one lock, so two instances opening together cannot each
    // make a record.
    const std::lock_guard lock(Sharing());
    *out = reinterpret_cast<SharedTables*>(HostCompGetRefcon(instance));
    if (*out) return kOk;
    const HeapScope heap(HostMemSharedHeap());
    void* block = HostMemAllocZeroed(1, sizeof(SharedTables));
    if (!block) return kOutOfMemory;
    *out = new (block) SharedTables();
    HostCompSetRefcon(instance, reinterpret_cast<uintptr_t>(*out));
    return kOk;
}

Result LoadSharedCodecInfo(ComponentInstance instance, SharedTables& shared) {
    const std::lock_guard lock(Sharing());
    if (shared.codecInfo && shared.codecInfo->data) {
        HostMemMakeUnpurgeable(shared.codecInfo);
        return kOk;
    }
    HostMemDisposeBlock(std::exchange(shared.codecInfo, nullptr));
    OwnedHandle resource;
    TRY(HostCompGetResource(instance, "cdci"_cc, kCodecInfo, resource.Out()));
    // The size is checked before anything is stored, so a short resource never reaches the record.
    // What is kept is a copy in the shared heap, which does not depend on the resource handle.
    if (HostMemBlockSize(resource) < 72) return kResourceMissing;
    const HeapScope heap(HostMemSharedHeap());
    return HostMemBlockFromBytes(ContentsOf(resource), &shared.codecInfo);
}

void DetachSharedTables(ComponentInstance instance, SharedTables* shared) {
    const std::lock_guard lock(Sharing());
    // The closing instance is still counted here, hence the comparison with 1.
    if (!shared || HostCompCountInstances(instance) > 1) return;
    if (!shared->built || shared->unregistered) return FreeRecord(instance, shared);
    // The handles stay in the record, so a later BuildTables can take up contents that survived or
    // refill those that did not.
    for (Handle handle : {shared->greenTable, shared->codecInfo, shared->clampTable, shared->yccTable}) {
        HostMemMakePurgeable(handle);
    }
}

void UnregisterSharedTables(ComponentInstance instance, SharedTables* shared) {
    if (!shared) return;
    const std::lock_guard lock(Sharing());
    if (HostCompCountInstances(instance) > 1) {
        // Others may still be using the tables, so the last DetachSharedTables does the freeing.
        shared->unregistered = true;
    } else {
        FreeRecord(instance, shared);
    }
}

Result BuildTables(SharedTables& shared) {
    const std::lock_guard lock(Sharing());
    const HeapScope heap(HostMemSharedHeap());
    // The two tables that conversion cannot do without may take the memory of the optional one, unless all
    // three are there: then other instances may be converting with them.
    const bool complete = HasTables(&shared) && shared.greenTable && shared.greenTable->data;
    // The green table is given up first and refreshed last, after the required two have their
    // memory.
    if (shared.greenTable && !complete) HostMemMakePurgeable(shared.greenTable);
    const auto ycc = [](uint8_t* data) { FillYCC(reinterpret_cast<int32_t*>(data)); };
    if (Result built = FirstFailure(Refresh(shared.yccTable, 3 * 256 * sizeof(int32_t), ycc),
                                    Refresh(shared.clampTable, 768, FillClampBytes));
        built != kOk) {
        // Reached when at least one of the two was missing, since Refresh cannot fail on a block
        // that still has its contents. Dropping both makes HasTables answer false rather than
        // leave half a set.
        HostMemDisposeBlock(std::exchange(shared.clampTable, nullptr));
        HostMemDisposeBlock(std::exchange(shared.yccTable, nullptr));
        return built;
    }
    const auto green = [](uint8_t* data) { FillGreen(reinterpret_cast<int32_t*>(data)); };
    if (Refresh(shared.greenTable, 2 * 1024 * sizeof(int32_t), green) != kOk) shared.greenTable = nullptr;
    if (!shared.built) shared.built = true;
    return kOk;
}

bool HasTables(const SharedTables* shared) {
    return shared && shared->built && shared->yccTable && shared->yccTable->data && shared->clampTable &&
           shared->clampTable->data;
}

// Call after HasTables has answered true, as the two required handles are dereferenced unchecked.
// A missing green table becomes a null pointer.
ConversionTables TablesOf(const SharedTables& shared) {
    const bool hasGreen = shared.greenTable && shared.greenTable->data;
    return {reinterpret_cast<const int32_t*>(shared.yccTable->data),
            hasGreen ? reinterpret_cast<const int32_t*>(shared.greenTable->data) : nullptr,
            shared.clampTable->data};
}

Heap RoomiestHeap() {
    const HeapScope current;
    Heap roomiest = HostMemCurrentHeap();
    size_t most = 0;
    for (Heap heap : {HostMemCurrentHeap(), HostMemSharedHeap(), HostMemAppHeap()}) {
        HostMemSetCurrentHeap(heap);
        // The comparison is strict, so on a tie the earlier heap wins, the current one first; it
        // is also the answer when none has free space.
        if (const size_t free = HostMemFreeSpace(); free > most) most = free, roomiest = heap;
    }
    return roomiest;
}

size_t LargestFreeSpace() {
    const HeapScope heap(RoomiestHeap());
    return HostMemFreeSpace();
}

}  // namespace zv::photocd
