// The memory under handles and fixed blocks: counted, limited, and made to fail on request.
#pragma once

#include "frame/host/types.h"

namespace zv::host {

enum class Fill { kAnything, kZeros };

// Null when the memory cannot be had; Reallocate then leaves the old memory alone. `size` is never 0.
void* Allocate(size_t size, Fill fill);
void* Reallocate(void* memory, size_t oldSize, size_t newSize);
void Deallocate(void* memory, size_t size);

}  // namespace zv::host
