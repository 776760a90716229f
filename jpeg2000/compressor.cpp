// JP2Comp compresses the whole image in one band. The kit writes a JP2 file into the output buffer, whose
// header box then goes into the description as 'jp2h' and whose code-stream box stays as the data.
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/settings.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/encoder.h"
#include "jpeg2000/options.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

constexpr uint32_t kLowestGivenQuality = 64;
// Room for the boxes, the main header and the tile headers, beyond the samples' allowance.
constexpr uint64_t kHeaderAllowance = 4096;

struct JP2Comp : SubCodecStorage {
    uint32_t compressionMode = kIrreversible;
    uint32_t jp2pSetting = 0;
    uint16_t quality = kNormalQuality;
    uint16_t layerCount = 4;
    uint32_t targetSize = 0;
};

Result JP2CompMaxCompressedSize(JP2Comp&, const PixMap*, const HostRect& bounds, DepthCode depth, uint32_t,
                                uint32_t& size) {
    if (bounds.IsEmpty()) return kBadParameter;
    const uint64_t pixels = uint64_t(bounds.Width()) * bounds.Height();
    return AnswerSize(pixels * (depth > 32 ? 4 : 16) + kHeaderAllowance, size);
}

// Indexed depths come as grey: the indices of a palette are no samples.
Result JP2CompPrepareCompress(JP2Comp&, BandEncodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    CodecCapsRecord& caps = *params.capabilities;
    caps.wantedPixelSize = desc.depth == 24 ? 32 : desc.depth == 8 ? 40 : desc.depth;
    caps.capsFlags |= kCapsWholeImageOnly;
    caps.bandRowsMin = caps.bandRowsStep = desc.height;
    params.encodeWidth = desc.width;
    params.encodeHeight = desc.height;
    return kOk;
}

// Keeps the description's header extension when it is the same, so that a copy of it stays valid.
Result JP2CompSetHeader(ImageDescHandle desc, Bytes headerBox) {
    const Bytes payload = headerBox.subspan(kBoxHeaderSize);
    Bytes present;
    if (HostImgDescGetExtension(desc, kHeaderExtension, &present) == kOk) {
        if (std::ranges::equal(present, payload)) return kOk;
        TRY(HostImgDescRemoveExtension(desc, kHeaderExtension));
    }
    return HostImgDescAddExtension(desc, payload, kHeaderExtension);
}

Result Compress(JP2Comp& self, BandEncodeParams& params) {
    if (params.dataFlushHook) return kDataProcFailed;
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));
    const ImageDesc& desc = *params.imageDesc;
    const int components = ChannelsOfDepth(desc.depth);
    const int bytesPerPixel = OneOf(params.srcPixMap.pixelSize, 8) ? 1
                              : params.srcPixMap.pixelSize == 32   ? 4
                                                                   : 0;
    if (components == 0 || bytesPerPixel != (components == 1 ? 1 : 4)) return kCodecFailed;

    if (params.bandFlags & kQualityGiven)
        self.quality =
            static_cast<uint16_t>(std::clamp<uint32_t>(params.spatialQuality, kLowestGivenQuality, 1024));
    if (self.compressionMode == kReversible) self.quality = kLosslessQuality;

    const CompressJob job{.rows = rows,
                          .components = components,
                          .width = desc.width,
                          .height = desc.height,
                          .tileWidth = ReadPreferenceNumber("pjp2tilewidth"),
                          .tileHeight = ReadPreferenceNumber("pjp2tileheight"),
                          .quality = self.quality,
                          .reversible = self.compressionMode == kReversible,
                          .targetSize = self.targetSize,
                          .layerCount = self.layerCount};
    const MutableBytes output{params.dataPtr, static_cast<size_t>(std::max(params.bufferBytes, 0))};
    size_t fileSize = 0;
    TRY(JP2K_Compress(job, output, &fileSize));

    HostArray<uint8_t> header;
    size_t codestreamSize = 0;
    TRY(SplitJP2(output.first(fileSize), &header, &codestreamSize));
    TRY(JP2CompSetHeader(params.imageDesc, header.Span()));
    params.imageDesc->dataSize = static_cast<int32_t>(codestreamSize);
    params.bandResultWord = 0;
    return kOk;
}

Result JP2CompBandCompress(JP2Comp& self, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    return Compress(self, params);
}

// The settings live with the exporter, which hands them back through LoadSettings.
Result JP2CompSaveSettings(JP2Comp&, Handle settings) {
    return settings ? kOk : kBadParameter;
}

// The container's root type is not examined; an empty one brings the defaults back.
Result JP2CompLoadSettings(JP2Comp& self, Handle settings) {
    if (!settings) return kBadParameter;
    if (HostMemBlockSize(settings) == 0) {
        self.compressionMode = kIrreversible;
        self.jp2pSetting = 0;
        self.targetSize = 0;
        return kOk;
    }
    TRY(ReadCodingOptions(AtomNode(settings), self.jp2pSetting, self.compressionMode, self.targetSize));
    if (self.compressionMode > kIrreversible) self.compressionMode = kIrreversible;
    if (static_cast<int32_t>(self.jp2pSetting) < 0) self.jp2pSetting = 0;
    return kOk;
}

// SetTarget is stored here; every other selector goes to the base.
// clang-format off
using Table = SelectorTable<JP2Comp, kCodecVersion,
    On<generic::SetTarget, StoreTargetInstance>,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfoId>>,
    On<codec::CompressionTimeAndQuality, AnswerTimeAndQuality<0>>,
    On<codec::MaxCompressedSize, JP2CompMaxCompressedSize>,
    On<codec::PrepareCompress, JP2CompPrepareCompress>,
    On<codec::BandCompress, JP2CompBandCompress>,
    On<codec::SaveSettings, JP2CompSaveSettings>,
    On<codec::LoadSettings, JP2CompLoadSettings>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(JP2Comp, Table)

}  // namespace zv::jp2
