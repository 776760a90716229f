// The options that the PNG exporter and the PNG compressor both keep.
#pragma once

#include "frame/settings.h"

namespace zv::png {

inline constexpr FourCC kCodecType = "png "_cc;

// A filter setting is a filter type from 0 to 4, for every row, or one of these.
inline constexpr uint32_t kAdaptiveFilter = "aflt"_cc;
inline constexpr uint32_t kBestFilter = "bflt"_cc;  // adaptive, except for palettes and depths below 8
inline constexpr uint32_t kFilterTypes = 5;

inline constexpr FourCC kInterlaceAtom = "ilac"_cc;
inline constexpr FourCC kFilterAtom = "pngf"_cc;
inline constexpr FourCC kProfileAtom = "iccp"_cc;

struct Options {
    uint32_t interlace = 0;  // 1: Adam7
    uint32_t filter = kBestFilter;
};

Result WriteOptions(const AtomNode& node, const Options& options);
// Takes the filter that the node holds, if it is a valid one.
void ReadFilter(const AtomNode& node, Options& options);

// The compressor's settings container; `profile` may be null.
Result MakeCodecSettings(const Options& options, Handle profile, OwnedContainer& out);
// Invalid values are passed over. Without `profile` the container's profile is too.
Result PNGParseCodecSettings(Handle settings, Options& options, OwnedHandle* profile);

int PNGMenuItemFromFilter(uint32_t filter);
uint32_t PNGFilterFromMenuItem(int item);

// In a string list the names of the filters follow their pattern: best, adaptive, then the five types.
int FilterNameItem(int patternItem, uint32_t filter);

}  // namespace zv::png
