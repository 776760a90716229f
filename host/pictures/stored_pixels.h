#pragma once

#include "frame/bytes/reader.h"
#include "frame/owners.h"
#include "host/math/affine.h"

namespace zv::host::pict {

// What one of the six pixel opcodes draws. `to` and `mask` are already placed.
struct StoredPixels {
    OwnedOffscreen pixels;
    HostRect from;
    HostRect to;
    uint16_t mode = 0;  // as the picture gives it
    OwnedRegion mask;
};

Result ReadPixels(uint16_t opcode, ByteReader& reader, const Affine& placement, StoredPixels* out);

// The pixels of a colour pattern: a pixel map, its colour table and its rows, packed as PackBitsRect's.
Result ReadPatternPixels(ByteReader& reader, Port* out);

}  // namespace zv::host::pict
