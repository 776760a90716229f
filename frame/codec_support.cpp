/*
 * Helpers that codecs call to answer the host's questions, find and check pixel rows, get work
 * memory and report progress. They keep no state of their own between calls: results go to
 * out-parameters or to the host's records, and only a ProgressScope holds something, its hook, for
 * as long as it lives.
 */
#include "frame/codec_support.h"

#include <cstring>

#include "frame/host/drawing.h"
#include "frame/host/math.h"

namespace zv {

Result LoadCodecInfo(ComponentInstance instance, ResourceId id, CodecInfoRecord& out) {
    OwnedHandle resource;
    TRY(HostCompGetResource(instance, "cdci"_cc, id, resource.Out()));
    // The copy below reads a whole record, so a shorter resource counts as missing; extra bytes in
    // a longer one are ignored.
    if (HostMemBlockSize(resource) < sizeof out) return kResourceMissing;
    std::memcpy(&out, resource->data, sizeof out);
    return kOk;
}

// Depth 24 with a kRGB48 source stores that format and leaves `wantedDepth` untouched. With an
// 8-bit source it stores depth 32, yet `bitsPerPixel` is still worked out from 24.
Result PixelFormatBitDepth(DepthCode depth, PixelFormat source, DepthCode* wantedDepth,
                           PixelFormat* wantedFormat, uint32_t* bitsPerPixel) {
    const bool isColor = OneOf(depth, 24, 32);
    if (!isColor && !IsIndexedDepth(depth) && !IsGreyDepth(depth)) return kUnsupportedDepth;

    if (isColor ? OneOf(source, kARGB64, kRGB48, kAlphaGrey16) : depth == 40 && source == kGrey16) {
        StoreIfWanted(wantedFormat, source);
        StoreIfWanted(bitsPerPixel, HostImgPixelFormatDepth(source));
    } else {
        StoreIfWanted(wantedDepth, isColor ? 32 : depth);
        StoreIfWanted(bitsPerPixel, HostImgPixelFormatDepth(depth));
    }
    return kOk;
}

// The limit is checked in 64 bits, before the size is narrowed.
Result AnswerSize(uint64_t size, uint32_t& out) {
    if (size > kMaxBlockSize) return kOutOfMemory;
    out = size;
    return kOk;
}

// The inverse matrix carries the clip's bounds back to image rows. The scale is 16.16 fixed point,
// so 2.5 gives a margin of 2, and shown rows 10 to 20 become 8 to 22, cut to the image's height.
std::optional<RowRange> RowsUnderClip(const BandDecodeParams& params, uint32_t height) {
    if (!IsRegion(params.clipRegion) || !params.matrix) return std::nullopt;
    HostMatrix inverse;
    if (!HostMatrixInvert(*params.matrix, &inverse)) return std::nullopt;
    HostRect shown = HostDrawRegionBounds(params.clipRegion);
    HostMatrixTransformRect(inverse, &shown);
    const int margin = std::max(params.matrix->m[0][0] >> 16, 0);
    const int rows = static_cast<int>(std::min<uint32_t>(height, INT32_MAX));
    const int top = std::clamp(shown.top - margin, 0, rows);
    // Clamping from `top` keeps the range from turning round; a clip wholly outside the image
    // gives an empty one.
    return RowRange{uint32_t(top), uint32_t(std::clamp(shown.bottom + margin, top, rows))};
}

// Halves the count until the allocation succeeds: 100, 50, 25, 12 and so on down to 1. Callers
// must work with `rowsHeld`, not with the count they asked for, and a request for no rows is
// treated as one.
Result AllocateWorkRows(HostArray<uint8_t>& buffer, size_t rowBytes, size_t rows, size_t* rowsHeld) {
    rows = std::max<size_t>(rows, 1);
    while (rows > 1 && uint64_t{rowBytes} * rows > kMaxBlockSize) rows /= 2;
    for (; buffer.AllocateZeroed(rowBytes * rows) != kOk; rows /= 2) {
        if (rows == 1) return kOutOfMemory;
    }
    *rowsHeld = rows;
    return kOk;
}

void AskForOneBand(CodecCapsRecord& caps, const ImageDesc& desc) {
    caps.bandRowsMin = desc.height;
    caps.bandRowsStep = caps.padWidth = caps.padHeight = 0;
}

// `list` is allocated on first use and overwritten after that. The params receive the same handle,
// so its owner must keep it while the host may read it.
Result OfferPixelFormats(BandDecodeParams& params, OwnedHandle& list, PixelFormat first, PixelFormat second) {
    const std::array<PixelFormat, 3> formats{first, second, 0};
    if (!list) TRY(HostMemNewBlock(sizeof formats, list.Out()));
    std::memcpy(list->data, formats.data(), sizeof formats);
    params.colorSpaceInfo = list;
    params.capabilities->wantedPixelSize = 0;
    return kOk;
}

Result GetSourceRows(const BandEncodeParams& params, ConstPixelRows* out) {
    const PixMap& map = params.srcPixMap;
    if (!OneOf(map.pixelSize, 1, 2, 4, 8, 16, 32, 48, 64)) return kBadParameter;
    // The map must match the image's bounds exactly, which is why its base address serves as the
    // first row without any offset.
    if (map.frameRect != params.imageDesc->Bounds() || map.frameRect.IsEmpty()) return kBadParameter;
    *out = {map.pixelBase, HostImgPixMapPtrRowBytes(map)};
    return kOk;
}

// The band's place is taken relative to the map's frame, and its left edge must fall on a byte: at
// 1 bit per pixel x = 8 starts at byte 1, while x = 3 is refused. A 1-bit map 10 pixels wide has 2
// bytes per row, so a width of 16 still passes.
Result GetBandRows(const BandDecodeParams& params, int pixelSize, int width, int height, PixelRows* out) {
    const PixMap& map = params.dstPixMap;
    const int x = params.bandRect.left - map.frameRect.left;
    const int y = params.bandRect.top - map.frameRect.top;
    if (map.pixelSize != pixelSize || x < 0 || y < 0 || width < 0 || height < 0) return kBadParameter;
    if (x * pixelSize % 8 != 0 || height > map.frameRect.Height() - y) return kBadParameter;
    // In bytes, since the padding bits of a row's last byte are the codec's too.
    if (PackedRowBytes(size_t(x) + width, pixelSize) > PackedRowBytes(map.frameRect.Width(), pixelSize)) {
        return kBadParameter;
    }
    *out = RowsOf(map).From(y, x * pixelSize / 8);
    return kOk;
}

Result GetPaletteColors(ImageDescHandle desc, DepthCode depth, std::span<HostRGB> colors) {
    OwnedColorTable table;
    TRY(HostImgDescGetColorTable(desc, table.Out()));
    if (!table) TRY(HostDrawGetColorTable(depth, table.Out()));
    std::ranges::fill(colors, HostRGB{});
    // The table may also be longer than `colors`, and then its remaining entries are dropped.
    const size_t count = std::min(colors.size(), table->Count());
    for (size_t i = 0; i < count; ++i) colors[i] = table->entries[i].rgb;
    return kOk;
}

// Earlier bands leave the description untouched. `size` must therefore be the total for the image,
// not the last band's share.
void FinishCompressedBand(BandEncodeParams& params, size_t size) {
    if (!(params.bandFlags & kLastBand)) return;
    params.imageDesc->dataSize = static_cast<int32_t>(size);
    params.bandResultWord = 0;
}

ProgressScope::ProgressScope(const ProgressHook& hook) : hook_(hook) {
    // The answer is ignored because a constructor has no result to return; a wish to stop takes
    // effect through Report.
    if (hook_) Ignore(hook_(ProgressMessage::kBegin, 0));
}

// Running in the destructor, the end message follows the beginning on early returns too.
ProgressScope::~ProgressScope() {
    if (hook_) Ignore(hook_(ProgressMessage::kEnd, 0));
}

Result ProgressScope::Report(int64_t done, int64_t total) const {
    // Whatever error the hook gives, the caller sees kAborted.
    if (hook_ && hook_(ProgressMessage::kUpdate, HostFixFromRatio(done, total)) != kOk) return kAborted;
    return kOk;
}

}  // namespace zv
