/*
 * Compresses a rectangle of a pixel map with a codec component. A request is checked, a codec
 * found or opened, and the image description filled in from both. The codec's prepare call then
 * says which pixel format it wants, and PresentSource supplies the rectangle in that format before
 * the single band is compressed. The order matters: the description's depth is the format used
 * unless the codec asks for another.
 */
#include "frame/host/imaging.h"
#include "host/drawing/color_table.h"
#include "host/drawing/offscreen.h"
#include "host/drawing/row_access.h"
#include "host/drawing/transfer.h"
#include "host/imaging/codec_lookup.h"

namespace zv {
namespace {

Result CheckRequest(const CompressRequest& request) {
    if (!request.source || request.sourceRect.IsEmpty()) return kBadParameter;
    // Describe stores the sides in 16 bits, so the limit is enforced before it runs. An oversized
    // rectangle is reported as such even if it also passes the frame.
    if (std::max(request.sourceRect.Width(), request.sourceRect.Height()) > kMaxCoordinate)
        return kImageTooLarge;
    return request.source->frameRect.Contains(request.sourceRect) ? kOk : kBadParameter;
}

// A depth of 0 in the request stands for the source's own.
DepthCode DepthOf(const CompressRequest& request) {
    return request.depth != 0 ? request.depth : DepthOfFormat(request.source->Format());
}

// The table that pixels of that format get: an indexed source of the same size keeps its own, except at one
// bit, where files know only black and white.
const ColorTable* TableFor(PixelFormat format, const PixMap& source) {
    const bool keepsOwn = OneOf(format, 2, 4, 8) && std::cmp_equal(format, source.pixelSize);
    return keepsOwn ? host::ColorTableOf(source) : host::StandardColorTable(format);
}

Result Describe(const CompressRequest& request, ComponentInstance compressor, ImageDescHandle desc) {
    CodecInfoRecord info;
    TRY(Call(compressor, codec::CodecInfo, &info));
    // Cut to the bare record, which is then overwritten whole; the colour table goes in only
    // afterwards.
    TRY(HostMemSetBlockSize(desc, sizeof(ImageDesc)));
    *desc = {.codecType = request.codecType,
             .codecVersion = info.version,
             .codecRevision = info.revision,
             .vendorCode = info.vendorCode,
             .spatialQ = request.quality,
             .width = static_cast<int16_t>(request.sourceRect.Width()),
             .height = static_cast<int16_t>(request.sourceRect.Height()),
             .horizRes = request.source->horizRes,
             .vertRes = request.source->vertRes,
             .codecName = info.name,
             .depth = DepthOf(request)};
    if (!OneOf(desc->depth, 2, 4, 8)) return kOk;

    OwnedColorTable table;
    TRY(host::CopyColorTable(*TableFor(desc->depth, *request.source), table.Out()));
    // ctSize is the number of entries less one. At depth 4 a table of 256 entries is cut to 16,
    // giving 15, and one of 10 gives 9.
    table->ctSize = static_cast<int16_t>(std::min(table->Count(), size_t{1} << desc->depth) - 1);
    return HostImgDescSetColorTable(desc, table);
}

// The source rectangle in that format with its frame at the origin: in place if it can be, else converted.
Result PresentSource(const CompressRequest& request, PixelFormat format, OwnedOffscreen& converted,
                     PixMap* out) {
    const PixMap& source = *request.source;
    const HostRect& rect = request.sourceRect;
    const ColorTable* table = TableFor(format, source);
    // A pixel map can only begin at a whole byte. Four-bit pixels from column 2 start at bit 8 and
    // can stay in place; one-bit pixels from column 3 can't.
    const bool startsOnByte = (rect.left - source.frameRect.left) * source.pixelSize % 8 == 0;
    // The fourth byte of a 24-bit source is no alpha, but a codec told of depth 32 would take it
    // for one. Converting makes those pixels opaque.
    const bool lacksAlpha = source.Format() == 24 && DepthOf(request) == 32;

    TRY(host::CheckDrawable(source));
    if (host::HasForm(source, format, table) && startsOnByte && !lacksAlpha) {
        *out = source;
        // Only the start and the frame change; rowBytes stays that of the source, so each step
        // down still skips the pixels outside the rectangle. The pixels are still the source's
        // own.
        out->pixelBase = host::PixelAddress(source, rect.left, rect.top);
        out->frameRect = rect.AtOrigin();
    } else {
        TRY(host::NewOffscreen(converted.Out(), format, rect.AtOrigin(), table));
        TRY(host::TransferToRect({source, rect}, {converted->pixMap}, rect.AtOrigin()));
        *out = converted->pixMap;
        // The new map was made without regard to the source's resolution, so it is carried over.
        out->horizRes = source.horizRes;
        out->vertRes = source.vertRes;
    }
    // Both formats take four bytes a pixel, and the codec is told of 32 for either.
    out->pixelFormatCode = format == 24 ? 32 : format;
    return kOk;
}

}  // namespace

Result HostImgMaxCompressedSize(const CompressRequest& request, uint32_t* size) {
    TRY(CheckRequest(request));
    OwnedInstance opened;
    ComponentInstance compressor = kNoInstance;
    TRY(host::UseCodec(kCompressorType, request.codecType, request.codec, opened, &compressor));
    return Call(compressor, codec::MaxCompressedSize, request.source, &request.sourceRect, DepthOf(request),
                request.quality, size);
}

Result HostImgCompressEx(const CompressRequest& request, ImageDescHandle desc, MutableBytes buffer) {
    TRY(CheckRequest(request));
    OwnedInstance opened;
    ComponentInstance compressor = kNoInstance;
    TRY(host::UseCodec(kCompressorType, request.codecType, request.codec, opened, &compressor));
    TRY(Describe(request, compressor, desc));

    // Null and a pointer of all set bits both mean that there is no hook to copy, and neither may
    // be dereferenced.
    const bool hasProgress = request.progress && request.progress != AllBitsSet<const ProgressHook*>();
    // Preset, so that a codec that asks for nothing gets the depth of the description.
    CodecCapsRecord caps{.wantedPixelSize = desc->depth};
    BandEncodeParams params{.sequenceId = host::NewSequenceId(),
                            .imageDesc = desc,
                            .dataPtr = buffer.data(),
                            .bufferBytes = static_cast<int32_t>(std::min(buffer.size(), kMaxBlockSize)),
                            .endRow = desc->height,
                            .bandFlags = kFirstBand | kLastBand | kQualityGiven,
                            .capabilities = &caps,
                            .progressHook = hasProgress ? *request.progress : ProgressHook{},
                            .dataFlushHook = request.dataFlush,
                            .srcPixMap = *request.source,
                            .spatialQuality = request.quality};
    TRY(Call(compressor, codec::PrepareCompress, &params));

    // Must live until BandCompress returns, since srcPixMap may point to its pixels.
    OwnedOffscreen converted;
    // A format named by the codec goes before the pixel size in its capabilities. Both are read
    // only now because PrepareCompress may set them.
    const PixelFormat format =
        params.encodePixelFormat != 0 ? params.encodePixelFormat : caps.wantedPixelSize;
    TRY(PresentSource(request, format, converted, &params.srcPixMap));
    return Call(compressor, codec::BandCompress, &params);
}

}  // namespace zv
