// Description extensions whose payload is a list of big-endian 32-bit words.
#pragma once

#include <optional>

#include "frame/bytes/endian.h"
#include "frame/host/image_desc.h"

namespace zv {

// The pixel format of an image that is more than its depth code says.
inline constexpr FourCC kColorSpaceExtension = "cspc"_cc;

template <class... Words>
Result AddWordExtension(ImageDescHandle desc, FourCC type, Words... words) {
    std::array<uint8_t, 4 * sizeof...(words)> payload;
    uint8_t* next = payload.data();
    (StoreBig<uint32_t>(std::exchange(next, next + 4), words), ...);
    return HostImgDescAddExtension(desc, payload, type);
}

// The extension's word at `index`, or nothing when the description lacks the extension or it is shorter.
inline std::optional<uint32_t> GetWordExtension(ImageDescHandle desc, FourCC type, size_t index = 0) {
    Bytes payload;
    if (HostImgDescGetExtension(desc, type, &payload) != kOk || payload.size() / 4 <= index) return {};
    return LoadBig<uint32_t>(&payload[4 * index]);
}

inline PixelFormat GetDescriptionColorSpace(ImageDescHandle desc) {
    return GetWordExtension(desc, kColorSpaceExtension).value_or(desc->depth);
}

}  // namespace zv
