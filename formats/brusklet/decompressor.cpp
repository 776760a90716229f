// Brusklet_D unpacks the 720 rows of a Brusklet page into a 1-bit destination, in one band.
#include "formats/brusklet/page.h"
#include "frame/bytes/data_source.h"
#include "frame/bytes/packbits.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"

namespace zv::brusklet {
namespace {

constexpr ResourceId kCodecInfo = -19116;
// Every packet makes a byte at least and takes two bytes at most.
constexpr size_t kLongestPackedRow = 2 * kRowBytes;

struct Brusklet_D : ComponentStorageHeader {};

// The data holds a page and nothing else, whatever the description says.
Result CheckDescription(const ImageDesc& desc) {
    return desc.width == kPageWidth && desc.height == kPageHeight && desc.depth == 1 ? kOk : kBadImageData;
}

Result Brusklet_DPrepareDecompress(Brusklet_D&, BandDecodeParams& params) {
    TRY(CheckDescription(*params.imageDesc));
    CodecCapsRecord& caps = *params.capabilities;
    caps.capsFlags = 0;
    caps.wantedPixelSize = 1;
    caps.padWidth = 8;
    caps.padHeight = 0;
    caps.bandRowsMin = caps.bandRowsStep = kPageHeight;
    return kOk;
}

Result UnpackPage(BandDecodeParams& params) {
    TRY(CheckDescription(*params.imageDesc));
    PixelRows rows;
    TRY(GetBandRows(params, 1, kPageWidth, kPageHeight, &rows));
    DataSource source(params);
    source.AcceptEndOfData();
    for (int y = 0; y < kPageHeight; ++y) {
        Bytes packed;
        TRY(source.Peek(kLongestPackedRow, &packed));
        const size_t available = packed.size();
        TRY(UnpackBits(packed, {rows[y], kRowBytes}, PackBitsHeader128::kRepeats129));
        TRY(source.Skip(available - packed.size()));
    }
    return kOk;
}

Result Brusklet_DBandDecompress(Brusklet_D&, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const Result result = UnpackPage(params);
    HostImgDecompressDone(params.sequenceId, result, kSourceAndDestinationDone, params.completionHook);
    return result;
}

// clang-format off
using Table = SelectorTable<Brusklet_D, 0x20017,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::PrepareDecompress, Brusklet_DPrepareDecompress>,
    On<codec::BandDecompress, Brusklet_DBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, CodecSelectorUnimplemented>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(Brusklet_D, Table)

}  // namespace zv::brusklet
