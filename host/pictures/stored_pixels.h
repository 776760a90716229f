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
    GraphicsMode mode = GraphicsMode::kSourceCopy;
    OwnedRegion mask;
};

Result ReadPixels(uint16_t opcode, ByteReader& reader, const Affine& placement, StoredPixels* out);

}  // namespace zv::host::pict
