// The reading side of the exporter: a stored text sample, its atoms checked against its size, and the links
// of its hypertext container.
#pragma once

#include <optional>

#include "frame/host/text.h"
#include "frame/owners.h"

namespace zv::movie {

inline constexpr FourCC kPlainTextFormat = "teXt"_cc;

// One link of a sample: its text runs from `start` to `end`, and it leads to `target`.
struct Link {
    uint32_t start = 0;
    uint32_t end = 0;
    HostString target;
};

// A sample as the track holds it.
struct Sample {
    Bytes text;
    HostArray<HostStyleRun> runs;
    size_t runCount = 0;
    std::optional<std::array<uint32_t, 2>> highlight;
    std::optional<HostRGB> highlightColor;
    std::optional<uint32_t> scrollDelay;
    std::optional<std::array<int16_t, 2>> dropOffset;  // as 'drpo' holds them
    std::optional<int16_t> dropTransparency;
    std::optional<HostRect> box;
    Bytes karaoke;
    std::optional<uint32_t> encoding;
    Bytes links;
};

// A 'text' sample is a u16 length, the text and atoms; a 'teXt' sample is text only. kBadParameter for a
// length, atom size or count that does not fit.
Result ReadSample(Bytes data, FourCC format, Sample& sample);

// The links of a hypertext container, in order of their start.
Result ReadLinks(Bytes container, HostArray<Link>& links, size_t* count);

}  // namespace zv::movie
