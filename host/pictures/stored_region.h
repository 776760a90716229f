#pragma once

#include "frame/bytes/reader.h"
#include "frame/host/drawing.h"
#include "host/math/affine.h"

namespace zv::host::pict {

// Reads a region as pictures store it, and maps it through `placement`.
Result ReadRegion(ByteReader& reader, const Affine& placement, Region* out);

}  // namespace zv::host::pict
