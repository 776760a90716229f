// The memory under handles and fixed blocks: counted, limited, and made to fail on request.
#pragma once

#include "frame/host/memory.h"

namespace zv::host {

enum class Fill { kAnything, kZeros };

// Null when the memory cannot be had; Reallocate then leaves the old memory alone. `size` is never 0. Memory
// is counted against the heap that it was taken from.
void* Allocate(size_t size, Fill fill, Heap heap);
void* Reallocate(void* memory, size_t oldSize, size_t newSize, Heap heap);
void Deallocate(void* memory, size_t size, Heap heap);

// What the heap could still give.
size_t FreeSpace(Heap heap);

}  // namespace zv::host
