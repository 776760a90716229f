/*
 * Hands out raw memory within the set limits and keeps the live counts. A request passes MayTake,
 * then Obtain, and is entered by Count only once the memory is there. The size alone decides
 * between a mapping and malloc, both when memory is taken and when it is returned, so callers must
 * give back the exact size and heap they asked with.
 */
#include "host/memory/allocator.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "host/test_controls.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif

namespace zv::host {
namespace {

constexpr size_t kHugePageSize = size_t{2} << 20;

// Faulting a large image in through small pages takes longer than converting it. The address sanitizer can
// only watch what comes from malloc.
bool IsMapped([[maybe_unused]] size_t size) {
#ifdef __SANITIZE_ADDRESS__
    return false;
#else
    return size >= kHugePageSize;
#endif
}

// Rounds up to whole huge pages: 3 MiB becomes 4 MiB. Unmapping must use the same length as
// mapping.
size_t MappedSize(size_t size) {
    return (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

// Maps a little more, and trims it to begin where a huge page can.
void* Map(size_t size) {
    const size_t length = MappedSize(size);
    void* area =
        mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    // The distance up to the next huge page boundary: an area at 5 MiB has a lead of 1 MiB, one
    // already on a boundary has 0.
    const size_t lead = -reinterpret_cast<std::uintptr_t>(area) % kHugePageSize;
    uint8_t* memory = static_cast<uint8_t*>(area) + lead;
    if (lead != 0) munmap(area, lead);
    // The lead is less than a huge page, so there is always a tail to cut off.
    munmap(memory + length, kHugePageSize - lead);
    madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

bool MayTake(size_t size, Heap heap) {
    return !HostTestControls().failedAllocation.Strikes() && size <= FreeSpace(heap);
}

void Count(Heap heap, size_t added, size_t removed) {
    LiveCounts& live = HostLiveCounts();
    // When more is removed than added the difference wraps, and the unsigned sum still comes out
    // right: 10 added and 30 removed lowers the count by 20.
    const size_t bytes = live.bytes += added - removed;
    size_t peak = live.peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads `peak`, so the loop ends once this value is stored or another
    // thread has stored one at least as high.
    while (bytes > peak && !live.peakBytes.compare_exchange_weak(peak, bytes)) {
    }
    if (heap == Heap::kShared) live.sharedHeapBytes += added - removed;
}

void* Obtain(size_t size, Fill fill) {
    // `fill` does not matter here, because fresh anonymous pages read as zeros.
    if (IsMapped(size)) return Map(size);
    return fill == Fill::kZeros ? std::calloc(1, size) : std::malloc(size);
}

void GiveBack(void* memory, size_t size) {
    if (IsMapped(size)) {
        munmap(memory, MappedSize(size));
    } else {
        std::free(memory);
    }
}

}  // namespace

size_t FreeSpace(Heap heap) {
    const TestControls& controls = HostTestControls();
    const LiveCounts& live = HostLiveCounts();
    // The inner min keeps the subtraction from wrapping: a limit of 100 with 120 used leaves 0.
    const auto left = [](size_t limit, size_t used) { return limit - std::min(limit, used); };
    const size_t free = left(controls.memoryLimit, live.bytes);
    return heap == Heap::kShared ? std::min(free, left(controls.sharedHeapLimit, live.sharedHeapBytes))
                                 : free;
}

void* Allocate(size_t size, Fill fill, Heap heap) {
    void* memory = MayTake(size, heap) ? Obtain(size, fill) : nullptr;
    if (memory) Count(heap, size, 0);
    return memory;
}

void* Reallocate(void* memory, size_t oldSize, size_t newSize, Heap heap) {
    if (newSize > oldSize && !MayTake(newSize - oldSize, heap)) return nullptr;
    void* moved = Obtain(newSize, Fill::kAnything);
    if (!moved) return nullptr;

    // From one mapping to another the pages themselves move, and nothing is copied.
    const bool remapped = IsMapped(oldSize) && newSize > oldSize &&
                          mremap(memory, MappedSize(oldSize), MappedSize(newSize),
                                 MREMAP_MAYMOVE | MREMAP_FIXED, moved) != MAP_FAILED;
    // After a successful remap the old range is gone and its pages have replaced those at `moved`,
    // so the old memory must not be given back again.
    if (!remapped) {
        std::memcpy(moved, memory, std::min(oldSize, newSize));
        GiveBack(memory, oldSize);
    }
    Count(heap, newSize, oldSize);
    return moved;
}

void Deallocate(void* memory, size_t size, Heap heap) {
    GiveBack(memory, size);
    Count(heap, 0, size);
}

}  // namespace zv::host
