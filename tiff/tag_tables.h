// The metadata items that become tags: 'ti', 'ex' and 'gp' items hold the big-endian values of a TIFF, Exif
// or GPS tag (Exif 2.2, sections 4.6.3 to 4.6.6).
#pragma once

#include <span>

#include "frame/host/types.h"

namespace zv::tiff {

struct PassThroughTag {
    uint16_t tag;
    uint16_t type;
    uint32_t count;  // 0: any
};

// SHORT or LONG, as the item's size says.
inline constexpr uint16_t kShortOrLong = 65533;

inline constexpr uint32_t kTIFFItemPrefix = 0x7469;  // 'ti'
inline constexpr uint32_t kExifItemPrefix = 0x6578;  // 'ex'
inline constexpr uint32_t kGPSItemPrefix = 0x6770;   // 'gp'

constexpr FourCC TagItemType(uint32_t prefix, uint16_t tag) {
    return prefix << 16 | tag;
}

extern const std::span<const PassThroughTag> kTIFFPassThroughTags;
extern const std::span<const PassThroughTag> kExifPassThroughTags;
extern const std::span<const PassThroughTag> kGPSPassThroughTags;

}  // namespace zv::tiff
