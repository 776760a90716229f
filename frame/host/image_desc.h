// Image descriptions: what a decompressor must know about one compressed image.
#pragma once

#include "frame/host/pixels.h"

namespace zv {

// Spatial quality, from 0 to lossless.
inline constexpr uint32_t kLowQuality = 256;
inline constexpr uint32_t kNormalQuality = 512;
inline constexpr uint32_t kHighQuality = 768;
inline constexpr uint32_t kMaxQuality = 1023;
inline constexpr uint32_t kLosslessQuality = 1024;

// Where the qualities lie on the scale of 1 to 100 that JPEG programs use, with straight lines between: the
// normal quality is their usual default of 75, the high one 90, the highest below lossless 100. The host's
// JPEG compressor reads a quality so; a client that takes a quality on that scale reads it back the same way.
struct QualityOnScale {
    uint32_t quality;
    uint32_t scale;
};
inline constexpr QualityOnScale kQualityScale[] = {
    {0, 1}, {kNormalQuality, 75}, {kHighQuality, 90}, {kMaxQuality, 100}};

// The value in `to` of the point on the table's lines where `from` is `value`, rounded to the nearest.
constexpr uint32_t QualityLookUp(uint32_t value, uint32_t QualityOnScale::*from,
                                 uint32_t QualityOnScale::*to) {
    size_t i = 1;
    while (kQualityScale[i].*from < value) ++i;
    const QualityOnScale low = kQualityScale[i - 1];
    const QualityOnScale high = kQualityScale[i];
    const uint32_t span = high.*from - low.*from;
    return low.*to + ((value - low.*from) * (high.*to - low.*to) * 2 + span) / (2 * span);
}

// 1 to 100; lossless is 100 too.
constexpr uint32_t ScaleOfQuality(uint32_t quality) {
    return QualityLookUp(quality < kMaxQuality ? quality : kMaxQuality, &QualityOnScale::quality,
                         &QualityOnScale::scale);
}

// The quality that ScaleOfQuality gives `scale` for, from 0 to 100; 0 and 1 are both the lowest quality.
constexpr uint32_t QualityOfScale(uint32_t scale) {
    return QualityLookUp(scale < 1     ? 1
                         : scale > 100 ? 100
                                       : scale,
                         &QualityOnScale::scale, &QualityOnScale::quality);
}

// Extensions follow the record in its block, each a big-endian u32 size that counts these 8 bytes, a type and
// a big-endian payload.
#pragma pack(push, 2)
struct ImageDesc {
    int32_t descSize = 86;
    FourCC codecType = 0;
    int32_t reserved1 = 0;
    int16_t reserved2 = 0;
    int16_t dataRefSlot = 0;
    int16_t codecVersion = 0;
    int16_t codecRevision = 0;
    FourCC vendorCode = 0;
    uint32_t temporalQ = 0;
    uint32_t spatialQ = 0;
    int16_t width = 0;
    int16_t height = 0;
    Fixed horizRes = Resolution{}.horizontal;
    Fixed vertRes = Resolution{}.vertical;
    int32_t dataSize = 0;
    int16_t frameTotal = 1;
    CodecName codecName{};
    DepthCode depth = 0;
    int16_t colorTableId = -1;

    HostRect Bounds() const { return HostRect::OfSize(width, height); }
};
#pragma pack(pop)
static_assert(sizeof(ImageDesc) == 86);

using ImageDescHandle = HandleTo<ImageDesc>;

Result HostImgDescNew(const ImageDesc& fields, ImageDescHandle* out);
// kBadImageDesc unless the record and all of its extensions lie within the block.
Result HostImgDescCheck(ImageDescHandle desc);
Result HostImgDescDuplicate(ImageDescHandle desc, ImageDescHandle* out);
// Describes the map's own pixels as a 'raw ' image.
Result HostImgDescForPixMap(const PixMap& map, ImageDescHandle* out);

Result HostImgDescAddExtension(ImageDescHandle desc, Bytes payload, FourCC type);
// Of the first extension of that type; kItemMissing when there is none. The payload stays in place, and is
// good until the description next changes.
Result HostImgDescGetExtension(ImageDescHandle desc, FourCC type, Bytes* payload);
Result HostImgDescRemoveExtension(ImageDescHandle desc, FourCC type);

Result HostImgDescSetColorTable(ImageDescHandle desc, ColorTableHandle table);
// A copy of the attached table, or of the standard one of a grey or 1-bit image; else null, which is no
// failure.
Result HostImgDescGetColorTable(ImageDescHandle desc, ColorTableHandle* out);

// Convert in place between the form in memory and the big-endian form that files hold.
Result HostUtilDescToBigEndian(ImageDescHandle desc);
Result HostUtilDescFromBigEndian(ImageDescHandle desc);  // and checks the result

}  // namespace zv
