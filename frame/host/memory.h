// Host memory: relocatable blocks behind handles, and fixed blocks.
#pragma once

#include "frame/host/types.h"

namespace zv {

inline constexpr size_t kMaxBlockSize = 0x7FFFFFFF;

// A block moves only when it is resized, and is lost only when it is purgeable; a lock forbids both.
// Its contents are aligned for any type.
struct MasterPointer {
    uint8_t* data;  // null once the host has purged the block
};
using Handle = MasterPointer*;

// A handle whose block begins with a record.
template <class Record>
class HandleTo {
public:
    constexpr HandleTo(std::nullptr_t = nullptr) {}
    constexpr explicit HandleTo(Handle handle) : handle_(handle) {}

    constexpr operator Handle() const { return handle_; }
    Record* operator->() const { return reinterpret_cast<Record*>(handle_->data); }
    Record& operator*() const { return *operator->(); }

private:
    Handle handle_ = nullptr;
};

// Whatever makes a handle leaves `*out` null when it fails.
Result HostMemNewBlock(size_t size, Handle* out);
Result HostMemNewBlockClear(size_t size, Handle* out);
Result HostMemBlockFromBytes(Bytes bytes, Handle* out);
Result HostMemDuplicateBlock(Handle handle, Handle* out);
void HostMemDisposeBlock(Handle handle);

size_t HostMemBlockSize(Handle handle);  // 0 for a null handle

// These keep the block as it was when they fail. `bytes` must lie outside the block.
Result HostMemSetBlockSize(Handle handle, size_t size);
Result HostMemSetBlockBytes(Handle handle, Bytes bytes);
Result HostMemAppendBytes(Handle handle, Bytes bytes);
Result HostMemReplaceBytes(Handle handle, size_t offset, size_t count, Bytes bytes);

// Locks nest.
void HostMemLockBlock(Handle handle);
void HostMemUnlockBlock(Handle handle);

void HostMemMakePurgeable(Handle handle);
void HostMemMakeUnpurgeable(Handle handle);

// Fixed blocks; null when there is no memory or the size is beyond kMaxBlockSize.
void* HostMemAlloc(size_t count, size_t size);
void* HostMemAllocZeroed(size_t count, size_t size);
void HostMemFree(void* block);

// Blocks are made in the current heap of the thread. The shared heap holds what outlives the instances of a
// component; the application's is current until a thread chooses another.
enum class Heap : uint8_t { kApplication, kShared };
Heap HostMemCurrentHeap();
void HostMemSetCurrentHeap(Heap heap);
inline Heap HostMemAppHeap() {
    return Heap::kApplication;
}
inline Heap HostMemSharedHeap() {
    return Heap::kShared;
}

// Of the current heap.
size_t HostMemFreeSpace();

// The block's bytes, until it next moves.
inline MutableBytes ContentsOf(Handle handle) {
    return handle ? MutableBytes{handle->data, HostMemBlockSize(handle)} : MutableBytes{};
}

}  // namespace zv
