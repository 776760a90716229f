#pragma once

#include "frame/owners.h"

namespace zv::host {

// The caller's own codec, or else a fresh instance of the first for that type, which `opened` then keeps.
Result UseCodec(FourCC componentType, FourCC codecType, ComponentInstance given, OwnedInstance& opened,
                ComponentInstance* out);

uint32_t NewSequenceId();

}  // namespace zv::host
