/*
 * Puts a header in front of each fixed block that records its total size and heap. HostMemFree
 * steps back to that header, so a block returns to the heap it came from even if the current heap,
 * which is kept per thread, has changed since.
 */
#include <new>

#include "frame/host/memory.h"
#include "host/memory/allocator.h"
#include "host/test_controls.h"

namespace zv {
namespace {

// The alignment keeps the bytes after the header fit for any ordinary type.
struct alignas(std::max_align_t) FixedHeader {
    size_t totalSize;
    Heap heap;
};

thread_local Heap currentHeap = Heap::kApplication;

void* NewFixedBlock(size_t count, size_t size, host::Fill fill) {
    // Dividing avoids overflow in count * size. A size of 0 skips the division and yields a block
    // of the header alone.
    if (size != 0 && count > kMaxBlockSize / size) return nullptr;
    const size_t totalSize = sizeof(FixedHeader) + count * size;
    void* memory = host::Allocate(totalSize, fill, currentHeap);
    if (!memory) return nullptr;
    ++HostLiveCounts().blocks;
    return new (memory) FixedHeader{totalSize, currentHeap} + 1;
}

}  // namespace

void* HostMemAlloc(size_t count, size_t size) {
    return NewFixedBlock(count, size, host::Fill::kAnything);
}

void* HostMemAllocZeroed(size_t count, size_t size) {
    return NewFixedBlock(count, size, host::Fill::kZeros);
}

void HostMemFree(void* block) {
    if (!block) return;
    FixedHeader* header = static_cast<FixedHeader*>(block) - 1;
    host::Deallocate(header, header->totalSize, header->heap);
    --HostLiveCounts().blocks;
}

Heap HostMemCurrentHeap() {
    return currentHeap;
}

void HostMemSetCurrentHeap(Heap heap) {
    currentHeap = heap;
}

size_t HostMemFreeSpace() {
    return std::min(host::FreeSpace(currentHeap), kMaxBlockSize);
}

}  // namespace zv
