// The opcodes that set text and the state that it is set in: font, font names, face, mode, size, ratio,
// extra spacing and glyph state.
#pragma once

#include "host/pictures/playing.h"

namespace zv::host::pict {

bool IsTextStateOpcode(uint16_t opcode);
bool IsTextOpcode(uint16_t opcode);

Result ReadTextStateOpcode(uint16_t opcode, ByteReader& reader, TextState& text);
// Draws the run with the pen's colours in the text mode and moves the pen past it.
Result PlayTextOpcode(uint16_t opcode, ByteReader& reader, PictureState& state, const Canvas& canvas);

}  // namespace zv::host::pict
