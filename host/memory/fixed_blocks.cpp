#include <new>

#include "frame/host/memory.h"
#include "host/memory/allocator.h"
#include "host/test_controls.h"

namespace zv {
namespace {

struct alignas(std::max_align_t) FixedHeader {
    size_t totalSize;
};

void* NewFixedBlock(size_t count, size_t size, host::Fill fill) {
    if (size != 0 && count > kMaxBlockSize / size) return nullptr;
    const size_t totalSize = sizeof(FixedHeader) + count * size;
    void* memory = host::Allocate(totalSize, fill);
    if (!memory) return nullptr;
    ++HostLiveCounts().blocks;
    return new (memory) FixedHeader{totalSize} + 1;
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
    host::Deallocate(header, header->totalSize);
    --HostLiveCounts().blocks;
}

size_t HostMemFreeSpace() {
    const size_t limit = HostTestControls().memoryLimit;
    return std::min(limit - std::min<size_t>(limit, HostLiveCounts().bytes), kMaxBlockSize);
}

}  // namespace zv
