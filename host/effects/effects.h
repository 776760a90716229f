// The host's effects: codec types whose "compressed data" is a settings container, and which draw from the
// sources of a decompression sequence.
#pragma once

#include "frame/host/pixels.h"

namespace zv::host {

struct EffectSource {
    FourCC name = 0;
    PixMap pixels;
};

// kNoCodec when the type names no effect.
Result RunEffect(FourCC type, Bytes settings, std::span<const EffectSource> sources,
                 const PixMap& destination);

}  // namespace zv::host
