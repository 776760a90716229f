// PhotoCD_CD decodes one image of a PhotoCD image pack, at any of its five resolutions, or raw PhotoYCC 4:2:0
// rows, into 32-bit ARGB, 16-bit RGB or 8-bit grey at the scales 1/4 to 4. The two reductions are made by
// decoding the next lower resolution; the enlargements by the converters.
#include <cstring>
#include <optional>

#include "frame/dispatch.h"
#include "photocd/decoders.h"

namespace zv::photocd {
namespace {

constexpr size_t kWorkBytes = 21728;
constexpr size_t k4BaseReserve = 8192;
constexpr size_t k16BaseReserve = 100096;
constexpr Fixed kHalf = kFixedOne / 2;
constexpr Fixed kQuarter = kFixedOne / 4;

struct PhotoCD_CD : ComponentStorageHeader {
    SharedTables* shared = nullptr;
    HostArray<uint8_t> workBuffer;

    // The plan of PrepareDecompress.
    int16_t factor = 1;  // an enlargement, or -2 and -4 for the reductions
    Fixed reduceScale = kFixedOne;
    HostRect clipRect{};  // in image coordinates; empty: the whole image
    HostArray<uint8_t> reserveBlock;

    // The image being decoded, from its first band to its last.
    PackData data;
    ImagePlan plan;
    int rowShift = 0;
    ImageDecoder decoder;
};

void ReleaseDecodeBuffers(PhotoCD_CD& self) {
    self.decoder.Close();
    self.reserveBlock.Reset();
}

Result PhotoCD_CDOpen(PhotoCD_CD& self, ComponentInstance) {
    TRY(AllocateAnywhere(self.workBuffer, kWorkBytes));
    TRY(AttachSharedTables(self.instance, &self.shared));
    return LoadSharedCodecInfo(self.instance, *self.shared);
}

// Also after a failed Open; the shared record stays while other instances use it.
Result PhotoCD_CDClose(PhotoCD_CD& self, ComponentInstance) {
    DetachSharedTables(self.instance, std::exchange(self.shared, nullptr));
    ReleaseDecodeBuffers(self);
    return kOk;
}

Result PhotoCD_CDUnregister(PhotoCD_CD& self) {
    UnregisterSharedTables(self.instance, std::exchange(self.shared, nullptr));
    return kOk;
}

Result PhotoCD_CDCodecInfo(PhotoCD_CD& self, CodecInfoRecord& out) {
    if (!self.shared || !self.shared->codecInfo || !self.shared->codecInfo->data) return kOutOfMemory;
    std::memcpy(&out, self.shared->codecInfo->data, sizeof out);
    return kOk;
}

bool IsRawDescription(const ImageDesc& desc) {
    return desc.dataSize == int64_t{desc.width} * desc.height * 3 / 2;
}

// The uniform scale of the matrix, when it only scales.
std::optional<Fixed> UniformScale(const BandDecodeParams& params) {
    if (params.matrixKind != MatrixKind::kScaling || !params.matrix) return std::nullopt;
    const HostMatrix& matrix = *params.matrix;
    if (matrix.m[0][0] != matrix.m[1][1]) return std::nullopt;
    return matrix.m[0][0];
}

// Sets `factor` and `reduceScale`; answers whether the codec can do the scaling itself.
bool PlanScale(PhotoCD_CD& self, const ImageDesc& desc, Fixed scale) {
    const int width = desc.width;
    // Raw data has no lower resolution to reduce to.
    const bool reduces = !IsRawDescription(desc);
    if (scale >= kFixedOne) {
        self.factor = static_cast<int16_t>(scale >> 16);
        return (scale == 2 * kFixedOne || scale == 4 * kFixedOne) && width < 1536;
    }
    if (scale > 0 && scale <= kQuarter) {
        self.factor = -4;
        if (scale == kQuarter && width > 384 && reduces) {
            self.reduceScale = kQuarter;
            return true;
        }
        return false;
    }
    if (scale > kQuarter && scale <= kHalf) {
        self.factor = -2;
        if (scale == kHalf && width >= 193 && width <= 3071 && reduces) {
            self.reduceScale = kHalf;
            return true;
        }
    }
    return false;
}

// The part of the image that the clip shows, in image coordinates.
void PlanClip(PhotoCD_CD& self, const BandDecodeParams& params, bool matrixScales, bool codecScales,
              uint32_t& capsFlags) {
    self.clipRect = {};
    const bool isGiven = (params.bandFlags & kClipGiven) && !(params.bandFlags & kClipWithheld);
    if (params.sourceArea.top != 0 || params.sourceArea.left != 0 || !isGiven ||
        !IsRegion(params.clipRegion)) {
        return;
    }
    HostRect box = HostDrawRegionBounds(params.clipRegion);
    if (matrixScales) {
        HostMatrix inverse;
        if (!HostMatrixInvert(*params.matrix, &inverse)) return;
        HostMatrixTransformRect(inverse, &box);
        const int right = self.reduceScale == kQuarter ? 16 : self.reduceScale == kHalf ? 8 : 4;
        box = HostRect::Of(std::max(box.top - 4, 0), std::max(box.left - 4, 0), box.bottom + 4,
                           box.right + right);
    } else {
        box = HostRect::Of(box.top - params.bandRect.top, box.left - params.bandRect.left,
                           box.bottom - params.bandRect.top, box.right - params.bandRect.left);
        if (HostDrawRegionIsRect(params.clipRegion) && codecScales) capsFlags |= kCapsClipsToRect;
    }
    self.clipRect = box.Intersection(params.imageDesc->Bounds());
}

// The pixel size to decode to, for the destination; answers whether the codec can still do the scaling.
bool ChoosePixelSize(const PixMap& destination, int mode, CodecCapsRecord& caps) {
    caps.wantedPixelSize = 32;
    switch (destination.pixelSize) {
        case 32: return true;
        case 16:
            if (mode != 0) return false;
            caps.wantedPixelSize = 16;
            return true;
        case 8:
        case 4:
        case 2:
        case 1: {
            const uint32_t seed = destination.colorTable ? destination.colorTable->seed : 0;
            const bool isGrey = destination.pixelSize == 1 || seed == uint32_t(destination.pixelSize + 32);
            if (!isGrey) return false;
            caps.wantedPixelSize = 40;
            return destination.pixelSize == 8;
        }
        default: return false;
    }
}

// The memory that the larger resolutions (mode 1: 4Base, mode 2: 16Base) keep from the host until the first
// band. It is less than the least that band takes, so holding it cannot make a decode fail that would
// otherwise succeed; the band plans its buffers by what is free then.
Result ReserveDecodeMemory(PhotoCD_CD& self, int mode) {
    if (mode == 0) return kOk;
    return AllocateAnywhere(self.reserveBlock, mode == 2 ? k16BaseReserve : k4BaseReserve);
}

Result PhotoCD_CDPrepareDecompress(PhotoCD_CD& self, BandDecodeParams& params) {
    if (!self.shared) return kOutOfMemory;
    TRY(BuildTables(*self.shared));
    const ImageDesc& desc = *params.imageDesc;
    if (!OneOf(desc.depth, 24, 32)) return kUnsupportedDepth;
    ReleaseDecodeBuffers(self);
    self.factor = 1;
    self.reduceScale = kFixedOne;
    CodecCapsRecord& caps = *params.capabilities;

    const std::optional<Fixed> scale = UniformScale(params);
    const bool matrixScales = params.matrixKind >= MatrixKind::kScaling;
    bool codecScales = !matrixScales || (scale && PlanScale(self, desc, *scale));

    // 0: the Base image or less; 1: 4Base; 2: 16Base, as far as the reductions leave them.
    const int width = desc.width;
    const bool isReduced = self.reduceScale < kFixedOne;
    const int mode = (width <= 768 || isReduced) && (width <= 1536 || self.reduceScale == kQuarter) ? 0
                     : width <= 1536 || self.reduceScale <= kQuarter                                ? 1
                                                                                                    : 2;
    const PixMap& destination = params.dstPixMap;
    codecScales = ChoosePixelSize(destination, mode, caps) && codecScales;
    if (codecScales && matrixScales) {
        caps.capsFlags |= kCapsScales;
    } else {
        caps.capsFlags &= ~kCapsScales;
    }
    PlanClip(self, params, matrixScales, codecScales, caps.capsFlags);

    if (const Result reserved = ReserveDecodeMemory(self, mode); reserved != kOk) {
        ReleaseDecodeBuffers(self);
        return reserved;
    }
    const uint32_t seed = destination.colorTable ? destination.colorTable->seed : 0;
    if (destination.pixelSize == 8 && seed == 40 && !OneOf(desc.colorTableId, -1, 40)) {
        caps.capsFlags |= kCapsRemapsColors;
    }
    if (mode != 0 || matrixScales) {
        caps.bandRowsMin = caps.bandRowsStep = 8;
        if (!codecScales) {
            caps.padWidth = static_cast<int16_t>(params.sourceArea.right % 8);
            caps.padHeight = static_cast<int16_t>(params.sourceArea.bottom % 8);
        }
    } else {
        caps.bandRowsMin = caps.bandRowsStep = 2;
    }
    return kOk;
}

// At the first band: what the data is, and how it is to be read.
Result PlanImage(PhotoCD_CD& self, const BandDecodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    self.data.Attach(params);
    ImagePlan plan;
    plan.pixelSize = params.dstPixMap.pixelSize;
    TRY(ProbeHeader(self.data, desc, &plan.header));
    const bool matrixScales = params.matrixKind >= MatrixKind::kScaling;
    Geometry& geometry = plan.geometry;
    self.rowShift = 0;
    if (plan.header.isRaw) {
        geometry = {.baseWidth = desc.width, .baseHeight = desc.height};
        if (matrixScales && self.factor > 1) geometry.upFactor = self.factor;
    } else {
        int width = desc.width;
        if (matrixScales && self.factor < 0) {
            width /= -self.factor;
            self.rowShift = self.factor == -2 ? 1 : 2;
        } else if (matrixScales && self.factor > 1) {
            geometry.upFactor = self.factor;
        }
        BaseImage base;
        if (FindBaseImage(width, &base)) {
            geometry = {Resolution::kBase, base.width, base.height, base.offset, geometry.upFactor};
        } else if (width == 1536 || width == 3072) {
            FindBaseImage(768, &base);
            geometry = {width == 1536 ? Resolution::k4Base : Resolution::k16Base, base.width, base.height,
                        base.offset};
        } else {
            return kUnsupportedDepth;
        }
    }
    self.plan = plan;
    return self.decoder.Open(self.data, self.plan);
}

Result DecodeBand(PhotoCD_CD& self, const BandDecodeParams& params, const ProgressScope& progress) {
    const int pixelSize = params.dstPixMap.pixelSize;
    if (!OneOf(pixelSize, 8, 16, 32)) return kCodecFailed;
    if (params.bandFlags & kFirstBand) TRY(PlanImage(self, params));
    if (!self.decoder.IsOpen() || pixelSize != self.plan.pixelSize) return kBadParameter;

    // The band's rows in the decoder's output, which is enlarged or reduced.
    const Geometry& geometry = self.plan.geometry;
    const int shift = self.rowShift;
    const bool isBase = geometry.resolution == Resolution::kBase;
    const int up = isBase ? geometry.upFactor : 1;
    const auto scaleDown = [&](int row) { return (row >> shift) * up; };
    const auto scaleUp = [&](int row) { return ((row + (1 << shift) - 1) >> shift) * up; };
    const bool isLast = params.bandFlags & kLastBand;
    const int first = std::clamp(scaleDown(params.firstRow), 0, geometry.Height());
    const int end =
        std::clamp(isLast ? scaleUp(params.endRow) : scaleDown(params.endRow), first, geometry.Height());

    int top = first, bottom = end, left = 0, right = geometry.Width();
    if (const HostRect& clip = self.clipRect; !clip.IsEmpty()) {
        top = std::max(top, scaleDown(clip.top));
        bottom = std::min(bottom, scaleUp(clip.bottom));
        left = std::min(right, scaleDown(clip.left));
        right = std::min(right, scaleUp(clip.right));
    }
    if (bottom <= top || right <= left) return kOk;

    PixelRows rows;
    TRY(GetBandRows(params, pixelSize, right, bottom - first, &rows));
    const PixelRows from = rows.From(top - first, left * pixelSize / 8);
    return self.decoder.Decode(from, top, bottom, left, right, TablesOf(*self.shared), progress);
}

Result PhotoCD_CDBandDecompress(PhotoCD_CD& self, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    self.reserveBlock.Reset();
    if (!HasTables(self.shared)) return kOutOfMemory;
    const Result result = DecodeBand(self, params, progress);
    if (result != kOk || (params.bandFlags & kLastBand)) ReleaseDecodeBuffers(self);
    return result;
}

Result PhotoCD_CDCompressedImageSize(PhotoCD_CD&, ImageDescHandle desc, const uint8_t* data, int32_t bytes,
                                     const DataLoadHook* hook, uint32_t& size) {
    if (!desc) return kBadParameter;
    PackData pack;
    pack.Attach(desc, data, bytes, hook);
    PackHeader header;
    if (ProbeHeader(pack, *desc, &header) != kOk) return kBadImageData;
    const uint64_t raw = uint64_t(std::max<int>(desc->width, 0)) * std::max<int>(desc->height, 0) * 3 / 2;
    if (header.isRaw) return AnswerSize(raw, size);
    BaseImage base;
    if (FindBaseImage(desc->width, &base)) return AnswerSize(raw + base.offset, size);
    if (!OneOf(desc->width, 1536, 3072)) return kBadParameter;
    const uint16_t sectors = desc->width == 1536 ? header.sectors4Base : header.sectors16Base;
    if (sectors == 0) return kBadImageData;
    return AnswerSize(uint64_t{sectors} * kSectorBytes, size);
}

// clang-format off
using Table = SelectorTable<PhotoCD_CD, 0x2001E,
    On<generic::Open, PhotoCD_CDOpen>,
    On<generic::Close, PhotoCD_CDClose>,
    On<generic::Unregister, PhotoCD_CDUnregister>,
    On<codec::CodecInfo, PhotoCD_CDCodecInfo>,
    On<codec::PrepareDecompress, PhotoCD_CDPrepareDecompress>,
    On<codec::BandDecompress, PhotoCD_CDBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, PhotoCD_CDCompressedImageSize>,
    On<codec::UnsupportedQuery9, CodecSelectorUnimplemented>,
    On<codec::UnsupportedQuery10, CodecSelectorUnimplemented>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(PhotoCD_CD, Table)

}  // namespace zv::photocd
