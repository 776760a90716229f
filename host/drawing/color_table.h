#pragma once

#include "frame/host/pixels.h"

namespace zv::host {

// Of an indexed or grey depth; null for any other.
const ColorTable* StandardColorTable(int64_t depth);

// The map's own table or the standard one; null for pixels that are not indices.
const ColorTable* ColorTableOf(const PixMap& map);

// Whether each index of that many bits shows the same 8-bit colour in both tables.
bool ShowSameColors(const ColorTable& a, const ColorTable& b, int bits);

// The colour of an index, which is black past the table's end.
inline HostRGB ColorAt(const ColorTable& table, size_t index) {
    return index < table.Count() ? table.entries[index].rgb : HostRGB{};
}

Result CopyColorTable(const ColorTable& table, ColorTableHandle* out);

}  // namespace zv::host
