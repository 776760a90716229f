// What the drawing services hand to a port's procedures, and the recording behind the standard ones.
#pragma once

#include "frame/host/pictures.h"

namespace zv::host::pict {

// The procedures that the port uses, when what is drawn into its pixel map must go through them.
const DrawingProcs* ProcsFor(const PixMap& destination);

inline constexpr uint16_t kEraseRect = 0x0032;
inline constexpr uint16_t kCompressedImage = 0x8200;

Result RecordClip(const HostRect& rect);

}  // namespace zv::host::pict
