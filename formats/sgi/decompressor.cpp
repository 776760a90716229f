// SGI_CD decodes the channel planes of an SGI file, run-length encoded or verbatim, into an 8-bit or a 32-bit
// destination, a band of rows at a time. Its data is the file after the header.
#include <optional>

#include "formats/sgi/rows.h"
#include "frame/bytes/data_source.h"
#include "frame/bytes/endian.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/pixel_convert.h"

namespace zv::sgi {
namespace {

constexpr ResourceId kCodecInfo = -19115;

struct SGI_CD : ComponentStorageHeader {
    DataSource source;
    HostArray<uint32_t> starts;  // of each row of each plane, as offsets in the file
    HostArray<uint32_t> lengths;
    HostArray<uint8_t> planes;  // rows of every channel, for pixels of several
    size_t planeRows = 0;
    int rows = 0;
    int width = 0;
    int channels = 0;
    bool isRunLength = false;
    std::optional<RowRange> clipRows;  // the rows that the clip can show; none: all
};

Result SGI_CDPrepareDecompress(SGI_CD& self, BandDecodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    self.channels = ChannelsOfDepth(desc.depth);
    if (self.channels == 0) return kBadParameter;
    CodecCapsRecord& caps = *params.capabilities;
    caps = {.wantedPixelSize = static_cast<DepthCode>(self.channels == 1 ? 8 : 32),
            .padWidth = caps.padWidth,
            .bandRowsMin = 1,
            .bandRowsStep = 1};
    // Whatever an earlier image left, should it have ended early.
    self.starts.Reset();
    self.lengths.Reset();
    self.planes.Reset();
    self.clipRows = RowsUnderClip(params, std::max<int>(desc.height, 0));
    self.isRunLength = desc.codecVersion & kRunLength;
    self.rows = desc.height;
    self.width = desc.width;
    return kOk;
}

Result ReadTables(SGI_CD& self) {
    const size_t entries = size_t(self.channels) * self.rows;
    if (8 * entries > self.source.Remaining()) return kBadImageData;
    TRY(self.starts.Allocate(entries));
    TRY(self.lengths.Allocate(entries));
    for (HostArray<uint32_t>* table : {&self.starts, &self.lengths}) {
        for (uint32_t& entry : table->Span()) {
            Bytes field;
            TRY(self.source.Take(4, &field));
            entry = LoadBig<uint32_t>(field.data());
        }
    }
    return kOk;
}

// Row `y` of the image, counted from the top, of one channel.
Result ReadRow(SGI_CD& self, int channel, int y, MutableBytes row) {
    const size_t fileRow = size_t(self.rows) - 1 - y;
    if (!self.isRunLength) {
        TRY(self.source.SeekTo((size_t(channel) * self.rows + fileRow) * self.width));
        return self.source.Read(row);
    }
    const size_t entry = size_t(channel) * self.rows + fileRow;
    if (entry >= self.starts.size() || self.starts[entry] < kHeaderSize) return kBadImageData;
    TRY(self.source.SeekTo(self.starts[entry] - kHeaderSize));
    const uint32_t length = self.lengths[entry];
    if (length > self.source.Remaining()) return kBadImageData;
    Bytes packed;
    TRY(self.source.Take(std::min<size_t>(length, LongestPackedRow(self.width)), &packed));
    return UnpackRow(packed, row);
}

// The rows from `from` to `to` of a single channel, straight into the destination.
Result DecodeGrey(SGI_CD& self, PixelRows rows, int from, int to) {
    for (int y = to - 1; y >= from; --y) {
        TRY(ReadRow(self, 0, y, {rows[y - from], size_t(self.width)}));
    }
    return kOk;
}

Result AllocatePlanes(SGI_CD& self, size_t bandRows) {
    if (!self.planes.empty()) return kOk;
    return AllocateWorkRows(self.planes, size_t(self.width) * self.channels, bandRows, &self.planeRows);
}

// Plane by plane into the buffer, as many rows as it holds at a time, and then into the pixels.
Result DecodeColor(SGI_CD& self, PixelRows rows, int from, int to) {
    const size_t width = self.width;
    const size_t planeBytes = self.planeRows * width;
    for (int blockEnd = to; blockEnd > from;) {
        const int blockStart = std::max<int>(from, blockEnd - int(self.planeRows));
        for (int channel = 0; channel < self.channels; ++channel) {
            uint8_t* plane = &self.planes[channel * planeBytes];
            for (int y = blockEnd - 1; y >= blockStart; --y) {
                TRY(ReadRow(self, channel, y, {plane + (y - blockStart) * width, width}));
            }
        }
        for (int y = blockStart; y < blockEnd; ++y) {
            std::array<const uint8_t*, 4> planes{};
            for (int channel = 0; channel < self.channels; ++channel) {
                planes[channel] = &self.planes[channel * planeBytes + (y - blockStart) * width];
            }
            MergePlanes(std::span(planes).first(self.channels), 1, rows[y - from], width);
        }
        blockEnd = blockStart;
    }
    return kOk;
}

Result DecodeBand(SGI_CD& self, BandDecodeParams& params) {
    const int bandRows = params.endRow - params.firstRow;
    if (self.channels == 0 || params.firstRow < 0 || bandRows < 0 || params.endRow > self.rows) {
        return kBadParameter;
    }
    PixelRows rows;
    TRY(GetBandRows(params, self.channels == 1 ? 8 : 32, self.width, bandRows, &rows));
    if (self.channels > 1) TRY(AllocatePlanes(self, bandRows));
    if (params.bandFlags & kFirstBand) {
        self.source = DataSource(params);
        if (self.isRunLength) TRY(ReadTables(self));
    }

    int from = params.firstRow, to = params.endRow;
    if (self.clipRows) {
        from = std::max(from, int(self.clipRows->top));
        to = std::min(to, int(self.clipRows->bottom));
    }
    if (from >= to) return kOk;
    rows = rows.From(from - params.firstRow);
    return self.channels == 1 ? DecodeGrey(self, rows, from, to) : DecodeColor(self, rows, from, to);
}

Result SGI_CDBandDecompress(SGI_CD& self, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const Result result = DecodeBand(self, params);
    if (params.bandFlags & kLastBand) {
        self.starts.Reset();
        self.lengths.Reset();
        self.planes.Reset();
        HostImgDecompressDone(params.sequenceId, result, kSourceAndDestinationDone, params.completionHook);
    }
    return result;
}

// clang-format off
using Table = SelectorTable<SGI_CD, 0x20017,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::PrepareDecompress, SGI_CDPrepareDecompress>,
    On<codec::BandDecompress, SGI_CDBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, CodecSelectorUnimplemented>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(SGI_CD, Table)

}  // namespace zv::sgi
