// Image resources as Photoshop files and TIFF tag 34377 carry them: a run of blocks, each the signature
// "8BIM", a u16 id, a name behind a length byte (the two padded to an even size), a u32 data size and the
// data, padded to an even size. All fields are big-endian.
#pragma once

#include <optional>

#include "frame/host/types.h"

namespace zv {

inline constexpr uint16_t kResolutionResource = 1005;  // ResolutionInfo: Fixed h, u16, u16, Fixed v, u16, u16
inline constexpr uint16_t kIPTCResource = 1028;        // IPTC-NAA datasets
inline constexpr uint16_t kProfileResource = 1039;     // an ICC profile

struct ImageResource {
    uint16_t id = 0;
    std::string_view name{};
    // The data, cut at the end of the section when the block claims more.
    Bytes data{};
    // False for a block whose data reaches past the end of the section; it is the last one walked.
    bool isComplete = true;
};

// Reads the block at the front of `section` and advances past it. Nothing when no block begins there: the
// signature is missing or the block's header does not fit.
std::optional<ImageResource> NextImageResource(Bytes& section);

// Calls visit(resource) for each block in turn while it answers true. The walk ends at the first place where
// no block begins, and after a block that is not complete.
template <class Visit>
void ForEachImageResource(Bytes section, Visit visit) {
    while (const std::optional<ImageResource> resource = NextImageResource(section)) {
        if (!visit(*resource) || !resource->isComplete) return;
    }
}

// The first block with that id, whether complete or not.
std::optional<ImageResource> FindImageResource(Bytes section, uint16_t id);

// The horizontal and vertical resolutions of a complete ResolutionInfo block of at least 12 bytes; a part
// of 0 is the default, 72 dpi.
std::optional<Resolution> FindResourceResolution(Bytes section);

}  // namespace zv
