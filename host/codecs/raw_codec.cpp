// 'raw ': the rows from the top, `dataSize` / `height` bytes apart, in the form that pixel maps have. Only
// depth 24 differs: it has three bytes a pixel.
#include "frame/bytes/data_source.h"
#include "frame/bytes/output_sink.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/pixel_convert.h"
#include "host/components/built_in.h"

namespace zv::host {
namespace {

// The source is set up at the first band and kept here for the later bands of the image.
struct RawCodec : ComponentStorageHeader {
    DataSource source;
};

// 0 for a depth that there is not.
size_t StoredRowBytes(int width, DepthCode depth) {
    // The host's pixel depth decides the row size except at 24, where the stored pixel is smaller
    // than the one in memory.
    return PackedRowBytes(width, depth == 24 ? 24 : HostImgPixelFormatDepth(depth));
}

Result CodecInfo(RawCodec&, CodecInfoRecord& info) {
    info = {.name = CodecName("None"),
            .vendorCode = "zarv"_cc,
            .depths = {1, 2, 4, 8, 16, 24, 32, 33, 34, 36, 40}};
    return kOk;
}

Result MaxCompressedSize(RawCodec&, const PixMap*, const HostRect& bounds, DepthCode depth, uint32_t,
                         uint32_t& size) {
    // Refuses an unknown depth before its row size of 0 could pass for an answer.
    if (HostImgPixelFormatDepth(depth) == 0) return kUnsupportedDepth;
    return AnswerSize(StoredRowBytes(bounds.Width(), depth) * bounds.Height(), size);
}

Result PrepareCompress(RawCodec&, BandEncodeParams& params) {
    // BandCompress writes all rows of the image in one call, so it needs them in a single band.
    AskForOneBand(*params.capabilities, *params.imageDesc);
    params.capabilities->wantedPixelSize = params.imageDesc->depth;
    return kOk;
}

Result BandCompress(RawCodec&, BandEncodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));
    HostArray<uint8_t> packed;
    // Allocated at every depth: its size is the stored length of a row even when the row is
    // written straight from the source.
    TRY(packed.Allocate(StoredRowBytes(desc.width, desc.depth)));

    OutputSink sink(params);
    for (int y = 0; y < desc.height; ++y) {
        if (desc.depth == 24) PackRGB(rows[y], packed.data(), desc.width);
        TRY(sink.Write({desc.depth == 24 ? packed.data() : rows[y], packed.size()}));
    }
    // Flushed before the size is reported to FinishCompressedBand.
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return kOk;
}

// A band may be as low as one row, because BandDecompress finds each row by its own offset.
Result PrepareDecompress(RawCodec&, BandDecodeParams& params) {
    *params.capabilities = {.wantedPixelSize = params.imageDesc->depth, .bandRowsMin = 1, .bandRowsStep = 1};
    return kOk;
}

Result BandDecompress(RawCodec& self, BandDecodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    PixelRows rows;
    TRY(GetBandRows(params, HostImgPixelFormatDepth(desc.depth), desc.width, params.endRow - params.firstRow,
                    &rows));
    // Later bands reuse this source, so the band flagged as first has to be decoded before them.
    if (params.bandFlags & kFirstBand) self.source = DataSource(params);

    const size_t rowBytes = StoredRowBytes(desc.width, desc.depth);
    // Rows may be stored with padding, but never closer than their own length. With rows of 30
    // bytes, a height of 4 and a `dataSize` of 128, the stride is 32 and row 2 starts at 64; a
    // `dataSize` of 0 or less gives a stride of 30.
    const size_t stride = std::max<size_t>(std::max(desc.dataSize, 0) / desc.height, rowBytes);
    for (int y = params.firstRow; y < params.endRow; ++y) {
        Bytes row;
        // `y` counts from the top of the image, so the offset is taken from the start of its data,
        // while the destination rows count from the top of the band.
        TRY(self.source.SeekTo(y * stride));
        TRY(self.source.Take(rowBytes, &row));
        if (desc.depth == 24) {
            UnpackRGB(row.data(), rows[y - params.firstRow], desc.width);
        } else {
            std::ranges::copy(row, rows[y - params.firstRow]);
        }
    }
    return kOk;
}

// clang-format off
using Table = SelectorTable<RawCodec, 0x10000,
    On<codec::CodecInfo, CodecInfo>,
    On<codec::MaxCompressedSize, MaxCompressedSize>,
    On<codec::PrepareCompress, PrepareCompress>,
    On<codec::BandCompress, BandCompress>,
    On<codec::PrepareDecompress, PrepareDecompress>,
    On<codec::BandDecompress, BandDecompress>>;
// clang-format on

}  // namespace

Result DispatchRawCodec(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
