// The opcodes that draw lines, rectangles, rounded rectangles, ovals, arcs, polygons and regions.
#pragma once

#include "host/pictures/playing.h"

namespace zv::host::pict {

bool IsLineOpcode(uint16_t opcode);
bool IsShapeOpcode(uint16_t opcode);

Result PlayLineOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas);
Result PlayShapeOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas);

}  // namespace zv::host::pict
