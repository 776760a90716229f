#include "host/pictures/opcodes.h"

namespace zv::host::pict {
namespace {

constexpr int kLengthInWord = -1;
constexpr int kLengthInLong = -2;

struct StateOpcodes {
    uint16_t first;
    uint16_t last;
    int length;
};

constexpr StateOpcodes kStateOpcodes[] = {
    {0x00, 0x00, 0},  // no operation
    {0x02, 0x02, 8},  // background pattern
    {0x03, 0x03, 2},  // font
    {0x04, 0x04, 1},  // face
    {0x05, 0x05, 2},  // text mode
    {0x06, 0x07, 4},  // space extra, pen size
    {0x08, 0x08, 2},  // pen mode
    {0x09, 0x0A, 8},  // pen and fill patterns
    {0x0B, 0x0B, 4},  // oval size
    {0x0D, 0x0D, 2},  // text size
    {0x0E, 0x0F, 4},  // indexed foreground and background colours
    {0x10, 0x10, 8},  // text ratio
    {0x15, 0x16, 2},  // pen fraction, character extra
    {0x17, 0x19, 0},
    {0x1A, 0x1B, 6},  // foreground and background colours
    {0x1C, 0x1C, 0},  // highlight mode
    {0x1D, 0x1D, 6},  // highlight colour
    {0x1E, 0x1E, 0},  // default highlight
    {0x1F, 0x1F, 6},  // operation colour
    {0x24, 0x27, kLengthInWord},
    {0x2C, 0x2F, kLengthInWord},  // font name, line layout, glyph state
    {0x92, 0x97, kLengthInWord},
    {0x9C, 0x9F, kLengthInWord},
    {0xA0, 0xA0, 2},  // short comment
    {0xA2, 0xAF, kLengthInWord},
    {0xB0, 0xCF, 0},
    {0xD0, 0xFE, kLengthInLong},
    {0x8000, 0x80FF, 0},
    {0x8100, 0x81FF, kLengthInLong},
    {0x8202, 0xFFFF, kLengthInLong},
};

}  // namespace

bool SkipStateOpcode(uint16_t opcode, ByteReader& reader) {
    if (opcode >= 0x0100 && opcode < 0x8000) {  // the high byte counts the words
        reader.Skip(2 * (opcode >> 8));
        return true;
    }
    for (const auto& [first, last, length] : kStateOpcodes) {
        if (opcode < first || opcode > last) continue;
        reader.Skip(length == kLengthInWord ? reader.U16() : length == kLengthInLong ? reader.U32() : length);
        return true;
    }
    return false;
}

}  // namespace zv::host::pict
