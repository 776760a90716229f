/*
 * Keeps resizable blocks behind handles. A handle points to the Block record, not to its bytes, so
 * the bytes can move while the handle stays valid. Setting and appending bytes both go through
 * HostMemReplaceBytes, which resizes through Reserve before it moves anything. Purgeable blocks
 * are also listed in a set under a mutex, and HostMemPurgeAll empties the unlocked ones.
 */
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "host/memory/allocator.h"
#include "host/memory/records.h"
#include "host/test_controls.h"

namespace zv {
namespace {

struct Block : MasterPointer {
    size_t size = 0;
    size_t capacity = 0;
    // Locks nest. While the count is above 0, Reserve refuses to move the bytes and
    // HostMemPurgeAll passes the block by.
    std::atomic<int> locks = 0;
    bool isPurgeable = false;
    Heap heap = HostMemCurrentHeap();

    ~Block() { Empty(); }

    // After a purge the record lives on with null data and no capacity, and Reserve then refuses
    // to grow it. The memory goes back by capacity, the size it was obtained with, not by size.
    void Empty() {
        if (data) host::Deallocate(std::exchange(data, nullptr), capacity, heap);
        size = capacity = 0;
    }
};

std::mutex purgeableMutex;
std::unordered_set<Block*>& purgeableBlocks = *new std::unordered_set<Block*>;  // outlives every client

Block& BlockOf(Handle handle) {
    return *static_cast<Block*>(handle);
}

Result NewBlock(size_t size, host::Fill fill, Handle* out) {
    *out = nullptr;
    if (size > kMaxBlockSize) return kOutOfMemory;
    host::OwnedRecord<Block> block;
    TRY(host::NewRecord(block.Out()));
    block->size = size;
    // Allocate takes no size of 0, so an empty block still holds one byte, and null data marks a
    // purged one.
    block->capacity = std::max<size_t>(size, 1);
    block->data = static_cast<uint8_t*>(host::Allocate(block->capacity, fill, block->heap));
    if (!block->data) return kOutOfMemory;
    *out = block.Release();
    return kOk;
}

// Growth is geometric where memory allows, so that appending takes linear time.
Result Reserve(Block& block, size_t size) {
    if (size <= block.capacity) return kOk;
    if (size > kMaxBlockSize || !block.data) return kOutOfMemory;
    if (block.locks > 0) return kBlockLocked;

    // With ample memory, growing 100 bytes to 120 reserves 200, and growing them to 500 reserves
    // 500. With only 60 bytes free the spare is 30, so 120 reserves 130.
    const size_t spare = std::min(block.capacity, host::FreeSpace(block.heap) / 2);
    const size_t capacity = std::clamp(block.capacity + spare, size, kMaxBlockSize);
    void* moved = host::Reallocate(block.data, block.capacity, capacity, block.heap);
    if (!moved) return kOutOfMemory;
    block.data = static_cast<uint8_t*>(moved);
    block.capacity = capacity;
    return kOk;
}

}  // namespace

Result HostMemNewBlock(size_t size, Handle* out) {
    return NewBlock(size, host::Fill::kAnything, out);
}

Result HostMemNewBlockClear(size_t size, Handle* out) {
    return NewBlock(size, host::Fill::kZeros, out);
}

Result HostMemBlockFromBytes(Bytes bytes, Handle* out) {
    TRY(HostMemNewBlock(bytes.size(), out));
    std::ranges::copy(bytes, (*out)->data);
    return kOk;
}

Result HostMemDuplicateBlock(Handle handle, Handle* out) {
    *out = nullptr;
    return handle ? HostMemBlockFromBytes(ContentsOf(handle), out) : kBadParameter;
}

void HostMemDisposeBlock(Handle handle) {
    if (!handle) return;
    // The set must forget the block before it is deleted, or HostMemPurgeAll would follow a
    // dangling pointer.
    if (BlockOf(handle).isPurgeable) HostMemMakeUnpurgeable(handle);
    host::DeleteRecord(&BlockOf(handle));
}

size_t HostMemBlockSize(Handle handle) {
    return handle ? BlockOf(handle).size : 0;
}

// Shrinking only lowers the size: the capacity and the bytes past the new end stay.
Result HostMemSetBlockSize(Handle handle, size_t size) {
    if (!handle) return kBadParameter;
    TRY(Reserve(BlockOf(handle), size));
    BlockOf(handle).size = size;
    return kOk;
}

Result HostMemSetBlockBytes(Handle handle, Bytes bytes) {
    return HostMemReplaceBytes(handle, 0, HostMemBlockSize(handle), bytes);
}

Result HostMemAppendBytes(Handle handle, Bytes bytes) {
    return HostMemReplaceBytes(handle, HostMemBlockSize(handle), 0, bytes);
}

Result HostMemReplaceBytes(Handle handle, size_t offset, size_t count, Bytes bytes) {
    const size_t size = HostMemBlockSize(handle);
    // Comparing with size - offset avoids the overflow that offset + count could have.
    if (offset > size || count > size - offset) return kBadParameter;
    TRY(HostMemSetBlockSize(handle, size - count + bytes.size()));
    // A purged block accepts a size of 0, so its data can still be null here.
    if (!handle->data) return kOutOfMemory;
    uint8_t* const place = handle->data + offset;
    // The tail moves before the new bytes land. In a block of 10, replacing 3 bytes at 2 with 5
    // moves the last 5 bytes from 5 to 7. When the block shrinks, the tail lies partly past the
    // new size but still within the capacity.
    std::memmove(place + bytes.size(), place + count, size - offset - count);
    std::copy_n(bytes.data(), bytes.size(), place);
    return kOk;
}

void HostMemLockBlock(Handle handle) {
    if (handle) ++BlockOf(handle).locks;
}

void HostMemUnlockBlock(Handle handle) {
    if (handle) --BlockOf(handle).locks;
}

void HostMemMakePurgeable(Handle handle) {
    if (!handle) return;
    const std::lock_guard lock(purgeableMutex);
    purgeableBlocks.insert(&BlockOf(handle));
    BlockOf(handle).isPurgeable = true;
}

void HostMemMakeUnpurgeable(Handle handle) {
    if (!handle) return;
    const std::lock_guard lock(purgeableMutex);
    purgeableBlocks.erase(&BlockOf(handle));
    BlockOf(handle).isPurgeable = false;
}

void HostMemPurgeAll() {
    const std::lock_guard lock(purgeableMutex);
    for (Block* block : purgeableBlocks) {
        if (block->locks == 0) block->Empty();
    }
}

}  // namespace zv
