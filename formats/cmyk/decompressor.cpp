// CMYK_CD, a sub-codec of the host's base decompressor. Its data is rows of cyan, magenta, yellow and black
// bytes, which it delivers as they are or as ARGB.
#include "frame/bytes/data_source.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/pixel_convert.h"

namespace zv::cmyk {
namespace {

constexpr ResourceId kCodecInfo = -19094;
constexpr size_t kPixelBytes = 4;

struct CMYK_CD : SubCodecStorage {
    OwnedHandle wantedFormats;
    // Set by BeginBand and read by DrawBand, so a band must begin before it is drawn.
    DataSource source;
};

// What DrawBand needs from the decode parameters, which it is not given. BeginBand fills it in the
// band's private record, whose size GetDecompressRecordSize reports.
struct BandRecord {
    int32_t left;
    int32_t top;
    int32_t sourceRowBytes;
    int32_t width;
    int32_t height;
    PixelFormat destinationFormat;
};

// Cyan, magenta and yellow, each combined with black, become red, green and blue; alpha is opaque.
// The length of inks must be a multiple of 4, and the two buffers must not overlap.
void ConvertRow(Bytes inks, uint8_t* __restrict argb) {
    for (size_t at = 0; at < inks.size(); at += kPixelBytes) {
        const uint8_t black = inks[at + 3];
        argb[at] = 255;
        argb[at + 1] = LightOfInk(inks[at], black);
        argb[at + 2] = LightOfInk(inks[at + 1], black);
        argb[at + 3] = LightOfInk(inks[at + 2], black);
    }
}

Result CMYK_CDOpen(CMYK_CD&, ComponentInstance) {
    // A failed registration does not keep the component from opening.
    Ignore(HostImgSetPixelFormatInfo(kCMYK, {.bitsPerPixel = 8 * kPixelBytes}));
    return kOk;
}

Result CMYK_CDStatusCheck(CMYK_CD& self, uint32_t sequenceId) {
    return Call(self.base, codec::StatusCheck, sequenceId);
}

Result CMYK_CDCompressedImageSize(CMYK_CD&, ImageDescHandle desc, const uint8_t*, int32_t,
                                  const DataLoadHook*, uint32_t& size) {
    if (!desc || desc->width < 0 || desc->height < 0) return kBadParameter;
    // Worked out from the dimensions alone, with no row padding: 10 x 5 pixels give 200 bytes.
    size = kPixelBytes * desc->width * desc->height;
    return kOk;
}

Result CMYK_CDNewImageBuffer(CMYK_CD&, BandDecodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    if (desc.Bounds().IsEmpty()) return kBadParameter;
    PixMap& map = params.dstPixMap;
    map.rowBytes = static_cast<int32_t>(kPixelBytes * desc.width);
    // Rows are tight here, 4 bytes a pixel. The buffer goes back through FreeImageBuffer, which
    // has to use the matching HostMemFree.
    map.pixelBase = static_cast<uint8_t*>(HostMemAlloc(desc.height, map.rowBytes));
    map.horizRes = map.vertRes = 0;
    return map.pixelBase ? kOk : kOutOfMemory;
}

Result CMYK_CDFreeImageBuffer(CMYK_CD&, void* buffer) {
    HostMemFree(buffer);
    return kOk;
}

Result CMYK_CDPreflight(CMYK_CD& self, BandDecodeParams& params) {
    CodecCapsRecord& caps = *params.capabilities;
    AskForOneBand(caps, *params.imageDesc);
    caps.bandRowsStep = caps.bandRowsMin;
    caps.capsFlags |= kCapsConvertsColorSpace;
    // Besides 32-bit pixels the destination may be CMYK itself, in which case DrawBand copies the
    // inks unconverted.
    return OfferPixelFormats(params, self.wantedFormats, 32, kCMYK);
}

Result CMYK_CDGetDecompressRecordSize(CMYK_CD&, SubCodecRecordInfo& info) {
    info = {.privateRecordSize = sizeof(BandRecord), .canRunAhead = true};
    return kOk;
}

Result CMYK_CDBeginBand(CMYK_CD& self, BandDecodeParams& params, BandDrawRecord& band, uint32_t) {
    const ImageDesc& desc = *params.imageDesc;
    const HostRect& area = params.sourceArea;
    // A non-empty area inside the bounds also proves that the height is above zero, which the
    // division below relies on, and that left and top are not negative, which the offsets in
    // DrawBand rely on.
    if (area.IsEmpty() || !desc.Bounds().Contains(area)) return kBadImageData;
    const int32_t tightRowBytes = static_cast<int32_t>(kPixelBytes * desc.width);
    // Rows may be padded, and the stride comes from the data size: 220 bytes over 5 rows are 44 a
    // row, though 10 pixels need only 40. A quotient of 0, as from a data size of 0, falls back to
    // the tight 40.
    const int32_t rowBytes = desc.dataSize / desc.height != 0 ? desc.dataSize / desc.height : tightRowBytes;
    // A stride below the tight one, such as 100 / 5 = 20 for those 10 pixels, would make
    // neighbouring rows overlap in the data.
    if (rowBytes < tightRowBytes) return kBadImageData;

    PixelRows rows;
    TRY(GetBandRows(params, 32, area.Width(), area.Height(), &rows));
    band.destBase = rows.first;
    band.isSelfContained = 1;
    *static_cast<BandRecord*>(band.privateRecord) = {area.left,    area.top,      rowBytes,
                                                     area.Width(), area.Height(), params.dstPixMap.Format()};
    self.source = DataSource(params);
    self.source.HideLoadErrors();
    return kOk;
}

Result CMYK_CDDrawBand(CMYK_CD& self, BandDrawRecord& band) {
    const auto& record = *static_cast<const BandRecord*>(band.privateRecord);
    const PixelRows rows{band.destBase, band.destRowBytes};
    for (int y = 0; y < record.height; ++y) {
        Bytes inks;
        // Each row is sought from the start of the data, which steps over padding and the pixels
        // outside the area. With a stride of 44, top 3 and left 2, the first row starts at 3 * 44
        // + 8 = 140. The 64-bit cast keeps the product from overflowing in a large image.
        TRY(self.source.SeekTo(uint64_t(record.top + y) * record.sourceRowBytes + kPixelBytes * record.left));
        TRY(self.source.Take(kPixelBytes * record.width, &inks));
        if (record.destinationFormat == kCMYK) {
            std::ranges::copy(inks, rows[y]);
        } else {
            ConvertRow(inks, rows[y]);
        }
    }
    return kOk;
}

// SetTarget, PrepareDecompress and BandDecompress are left to the base.
// clang-format off
using Table = SelectorTable<CMYK_CD, 0x30013,
    On<generic::Open, CMYK_CDOpen>,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::StatusCheck, CMYK_CDStatusCheck>,
    On<codec::CompressedImageSize, CMYK_CDCompressedImageSize>,
    On<codec::FreeImageBuffer, CMYK_CDFreeImageBuffer>,
    On<codec::NewImageBuffer, CMYK_CDNewImageBuffer>,
    On<codec::Preflight, CMYK_CDPreflight>,
    On<codec::GetDecompressRecordSize, CMYK_CDGetDecompressRecordSize>,
    On<codec::BeginBand, CMYK_CDBeginBand>,
    On<codec::DrawBand, CMYK_CDDrawBand>,
    On<codec::EndBand, SelectorNoOp>,
    On<codec::SubCodecNotice1, SelectorNoOp>,
    On<codec::SubCodecNotice2, SelectorNoOp>,
    Marked<-15, -7>, Marked<1, 4>, Marked<9, 13>, Marked<15, 17>, Marked<19>, Marked<21, 24>, Marked<26, 51>,
    Marked<54, 66>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(CMYK_CD, Table)

}  // namespace zv::cmyk
