// The opcodes of PICT data that the host records or plays, and the lengths of those that it passes over.
#pragma once

#include "frame/bytes/reader.h"

namespace zv::host::pict {

enum Opcode : uint16_t {
    kNoOperation = 0x0000,
    kClip = 0x0001,
    kBackgroundPattern = 0x0002,
    kTextFont = 0x0003,
    kTextFace = 0x0004,
    kTextMode = 0x0005,
    kSpaceExtra = 0x0006,
    kPenSize = 0x0007,
    kPenMode = 0x0008,
    kPenPattern = 0x0009,
    kFillPattern = 0x000A,
    kOvalSize = 0x000B,
    kOrigin = 0x000C,
    kTextSize = 0x000D,
    kForegroundColor = 0x000E,
    kBackgroundColor = 0x000F,
    kTextRatio = 0x0010,
    kVersion = 0x0011,
    kBackgroundPixelPattern = 0x0012,
    kPenPixelPattern = 0x0013,
    kFillPixelPattern = 0x0014,
    kPenFraction = 0x0015,
    kCharacterExtra = 0x0016,
    kRGBForeground = 0x001A,
    kRGBBackground = 0x001B,
    kHiliteMode = 0x001C,
    kHiliteColor = 0x001D,
    kDefaultHilite = 0x001E,
    kOperationColor = 0x001F,
    kLine = 0x0020,
    kLineFrom = 0x0021,
    kShortLine = 0x0022,
    kShortLineFrom = 0x0023,
    kLongText = 0x0028,
    kHorizontalText = 0x0029,
    kVerticalText = 0x002A,
    kDiagonalText = 0x002B,
    kFontName = 0x002C,
    kGlyphState = 0x002E,
    kFirstShape = 0x0030,  // rectangles, rounded rectangles, ovals, arcs, polygons, regions: 16 of each
    kLastShape = 0x008F,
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

// Passes over an opcode that the format reserves, by the length that it gives; false for any other.
bool SkipReservedOpcode(uint16_t opcode, ByteReader& reader);

}  // namespace zv::host::pict
