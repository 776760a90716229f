#include "host/pictures/opcodes.h"

namespace zv::host::pict {
namespace {

constexpr int kLengthInWord = -1;
constexpr int kLengthInLong = -2;
constexpr int kSizeInWord = -3;  // the data's size, the word that holds it included

struct ReservedOpcodes {
    uint16_t first;
    uint16_t last;
    int length;
};

// Those within the ranges of shapes take the data of their shape.
constexpr ReservedOpcodes kReservedOpcodes[] = {
    {0x17, 0x19, 0},
    {0x24, 0x27, kLengthInWord},
    {0x2D, 0x2D, kLengthInWord},  // line layout, which changes nothing drawn here
    {0x2F, 0x2F, kLengthInWord},
    {0x35, 0x37, 8},
    {0x3D, 0x3F, 0},
    {0x45, 0x47, 8},
    {0x4D, 0x4F, 0},
    {0x55, 0x57, 8},
    {0x5D, 0x5F, 0},
    {0x65, 0x67, 12},
    {0x6D, 0x6F, 4},
    {0x75, 0x77, kSizeInWord},
    {0x7D, 0x7F, 0},
    {0x85, 0x87, kSizeInWord},
    {0x8D, 0x8F, 0},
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

bool SkipReservedOpcode(uint16_t opcode, ByteReader& reader) {
    if (opcode >= 0x0100 && opcode < 0x8000) {  // the high byte counts the words
        reader.Skip(2 * (opcode >> 8));
        return true;
    }
    for (const auto& [first, last, length] : kReservedOpcodes) {
        if (opcode < first || opcode > last) continue;
        switch (length) {
            case kLengthInWord: reader.Skip(reader.U16()); break;
            case kLengthInLong: reader.Skip(reader.U32()); break;
            case kSizeInWord: reader.Skip(std::max<int>(reader.U16(), 2) - 2); break;
            default: reader.Skip(length);
        }
        return true;
    }
    return false;
}

}  // namespace zv::host::pict
