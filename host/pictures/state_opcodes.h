// The opcodes that only set drawing state: pens, patterns, colours, text and the oval size.
#pragma once

#include "host/pictures/playing.h"

namespace zv::host::pict {

bool IsStateOpcode(uint16_t opcode);

// Reads one of them into the state; the origin moves the canvas's placement.
Result ReadStateOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, Canvas& canvas);

}  // namespace zv::host::pict
