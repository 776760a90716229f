#pragma once

#include "frame/owners.h"

namespace zv::png {

// Filters the rows of an image or pass (ISO/IEC 15948, clause 9).
class RowFilter {
public:
    // `setting` is a filter type, or kAdaptiveFilter.
    RowFilter(uint32_t setting, size_t bitsPerPixel)
        : setting_(setting), step_(std::max<size_t>(bitsPerPixel / 8, 1)) {}

    Result Allocate(size_t maxRowBytes);
    // The first row has only zeros above it.
    void BeginPass(size_t rowBytes);

    // Put a row here, and then call Filter, which answers the filter type byte and the filtered row.
    uint8_t* NextRow() const { return current_; }
    Bytes Filter();

private:
    void Apply(uint32_t type, uint8_t* filtered) const;

    uint32_t setting_;
    size_t step_;
    size_t rowBytes_ = 0;
    HostArray<uint8_t> block_;
    uint8_t* current_ = nullptr;  // zeros stand before these two, for the pixel to the left of the first
    uint8_t* prior_ = nullptr;
    uint8_t* best_ = nullptr;
    uint8_t* trial_ = nullptr;
};

}  // namespace zv::png
