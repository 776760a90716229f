// The description extensions in which the importer tells the codec how the image lies in the file. Each is
// one or two big-endian words; 'cspc' is the frame's.
#pragma once

#include "frame/host/types.h"

namespace zv::tiff {

inline constexpr FourCC kAlphaFreeDepthExtension = "dexa"_cc;  // the depth of the colours without the alpha
inline constexpr FourCC kPlanarExtension = "plnr"_cc;          // 1: the samples lie in separate planes
inline constexpr FourCC kStripExtension = "strp"_cc;           // rows per strip, when less than the height
inline constexpr FourCC kTileExtension = "tile"_cc;            // width and length of a tile
inline constexpr FourCC kIndexExtension = "indx"_cc;           // the image's place in the file, from 1
inline constexpr FourCC kCompressionExtension = "tifc"_cc;     // the TIFF compression number

}  // namespace zv::tiff
