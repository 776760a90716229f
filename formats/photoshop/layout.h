// What the Photoshop importer tells PhotoShop_CD about an image, beyond its description's depth.
#pragma once

#include <optional>

#include "frame/bytes/endian.h"
#include "frame/host/image_desc.h"

namespace zv::photoshop {

inline constexpr FourCC kCodecType = "8BPS"_cc;

// In the description's codecVersion.
inline constexpr int16_t kRunLengthLayout = 0x1;  // rows packed, behind tables of their sizes
inline constexpr int16_t kLayerLayout = 0x2;      // each channel with a compression field of its own
inline constexpr int16_t kLayerVersion = kRunLengthLayout | kLayerLayout;

// Extensions with a u16 payload: bits per sample and the channel count. 'cspc' gives the colour space.
inline constexpr FourCC kSampleBitsExtension = "rgbs"_cc;
inline constexpr FourCC kChannelCountExtension = "chct"_cc;

// A layer's channel list as the file holds it, in the order of the channels' data: for each channel its
// i16 id and its u32 data length, compression field included. The codec finds each channel by its id, and
// passes over those that it does not draw.
inline constexpr FourCC kLayerChannelsExtension = "lchn"_cc;
inline constexpr size_t kLayerChannelBytes = 6;

// Channel ids of a layer beside the colours 0 to 3.
inline constexpr int16_t kTransparencyId = -1;
inline constexpr int16_t kUserMaskId = -2;
inline constexpr int16_t kRealUserMaskId = -3;

// With a u16 payload of 1: the composite's colours are stored matted against white by its transparency.
inline constexpr FourCC kMattedExtension = "matt"_cc;

// The compression field of a layer's channel.
enum class ChannelCompression : uint16_t { kRaw = 0, kPackBits = 1, kZip = 2, kZipPredicted = 3 };

inline Result AddShortExtension(ImageDescHandle desc, FourCC type, uint16_t value) {
    std::array<uint8_t, 2> payload;
    StoreBig(payload.data(), value);
    return HostImgDescAddExtension(desc, payload, type);
}

inline std::optional<uint16_t> GetShortExtension(ImageDescHandle desc, FourCC type) {
    Bytes payload;
    if (HostImgDescGetExtension(desc, type, &payload) != kOk || payload.size() < 2) return {};
    return LoadBig<uint16_t>(payload.data());
}

}  // namespace zv::photoshop
