// The opcodes of PICT data that the host records or plays, and the lengths of those that it passes over.
#pragma once

#include "frame/bytes/reader.h"

namespace zv::host::pict {

enum Opcode : uint16_t {
    kNoOperation = 0x0000,
    kClip = 0x0001,
    kOrigin = 0x000C,
    kVersion = 0x0011,
    kBitsRect = 0x0090,
    kBitsRegion = 0x0091,
    kPackBitsRect = 0x0098,
    kPackBitsRegion = 0x0099,
    kDirectBitsRect = 0x009A,
    kDirectBitsRegion = 0x009B,
    kShortComment = 0x00A0,
    kLongComment = 0x00A1,
    kEndOfPicture = 0x00FF,
    kHeader = 0x0C00,
};

// Passes over an opcode that only sets state, or is reserved; false for one that draws.
bool SkipStateOpcode(uint16_t opcode, ByteReader& reader);

}  // namespace zv::host::pict
