// Targa_CD compresses a pixel map into a complete run-length-encoded Targa file, and decompresses any
// uncompressed or run-length-encoded Targa file. It takes the whole image as one band either way.
#include "formats/targa/header.h"
#include "formats/targa/pixels.h"
#include "frame/bytes/writer.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"

namespace zv::targa {
namespace {

constexpr ResourceId kCodecInfo = -19105;
// The compressor writes a full map whatever the palette, so an index of any value has an entry.
constexpr size_t kMapEntries = 256;

// The image types that the compressor writes.
constexpr uint8_t kPackedIndices = 9;
constexpr uint8_t kPackedColor = 10;
constexpr uint8_t kPackedGrey = 11;

// Keeps no state between calls; each one works from its parameters alone.
struct Targa_CD : ComponentStorageHeader {};

// Bits of a host pixel for a description of that depth.
int HostPixelSize(DepthCode depth) {
    if (depth == 16) return 16;
    // 24-bit images travel in 32-bit host pixels, while 8-bit indices and the greys of depth 40
    // take one byte.
    return OneOf(depth, 24, 32) ? 32 : 8;
}

Result Targa_CDMaxCompressedSize(Targa_CD&, const PixMap*, const HostRect& bounds, DepthCode depth, uint32_t,
                                 uint32_t& size) {
    const size_t pixelBytes = FilePixelBytes(depth);
    if (pixelBytes == 0 || bounds.IsEmpty()) return kBadParameter;
    const uint64_t width = bounds.Width();
    constexpr uint64_t kHeadersAndMap = 1024;
    // Allows for packet headers on top of raw pixels, and counts each header as a whole pixel,
    // which errs on the large side. For 100 by 10 pixels of 3 bytes this is 10 * (100 + 1) * 3 +
    // 1024 = 4054. The constant covers the 18-byte header and the 768-byte map. The sum is done in
    // 64 bits so that large bounds do not overflow before AnswerSize sees it.
    return AnswerSize(uint64_t(bounds.Height()) * (width + (width + 127) / 127) * pixelBytes + kHeadersAndMap,
                      size);
}

Result Targa_CDPrepareCompress(Targa_CD&, BandEncodeParams& params) {
    const DepthCode depth = params.imageDesc->depth;
    if (FilePixelBytes(depth) == 0) return kUnsupportedDepth;
    // Must agree with HostPixelSize, which Targa_CDBandCompress holds the pixel map to.
    params.capabilities->wantedPixelSize = depth == 24 ? 32 : depth;
    AskForOneBand(*params.capabilities, *params.imageDesc);
    return kOk;
}

Result WriteHeader(OutputSink& sink, const BandEncodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    const bool isIndexed = desc.depth == 8;
    const uint8_t type = isIndexed ? kPackedIndices : desc.depth == 40 ? kPackedGrey : kPackedColor;
    FieldWriter<kHeaderSize> header(std::endian::little);
    // No image id, then whether there is a map, the image type, and the map's first entry, length
    // and bits per entry. Without a palette the map fields are all 0.
    header.U8(0).U8(isIndexed).U8(type).U16(0).U16(isIndexed ? kMapEntries : 0).U8(isIndexed ? 24 : 0);
    header.U16(0).U16(0).U16(desc.width).U16(desc.height);
    // Indices and greys take 8 bits, other pixels as many as their depth. The descriptor says that
    // the top row comes first, so the rows can be packed in the host's order.
    header.U8(isIndexed || desc.depth == 40 ? 8 : desc.depth).U8(kTopRowFirst);
    TRY(sink.Write(header));
    if (!isIndexed) return kOk;

    std::array<HostRGB, kMapEntries> colors;
    TRY(GetPaletteColors(params.imageDesc, 8, colors));
    std::array<uint8_t, 3 * kMapEntries> map;
    for (size_t i = 0; i < kMapEntries; ++i) {
        // The map holds blue, green, red, one byte each. The host's components have 16 bits, of
        // which the high byte is kept: 0x8080 becomes 0x80.
        map[3 * i] = colors[i].blue >> 8;
        map[3 * i + 1] = colors[i].green >> 8;
        map[3 * i + 2] = colors[i].red >> 8;
    }
    return sink.Write(map);
}

Result Targa_CDBandCompress(Targa_CD&, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const DepthCode depth = params.imageDesc->depth;
    // The rows hold pixels of the size that the depth needs, or the packer would read past them.
    if (FilePixelBytes(depth) == 0 || params.srcPixMap.pixelSize != HostPixelSize(depth))
        return kBadParameter;
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));

    OutputSink sink(params);
    if (params.bandFlags & kFirstBand) TRY(WriteHeader(sink, params));
    const HostRect& frame = params.srcPixMap.frameRect;
    TRY(PackRows(sink, rows, frame.Width(), frame.Height(), depth));
    // Flushed before the band is reported as finished, so that a failed write returns its error
    // instead.
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return kOk;
}

Result Targa_CDPrepareDecompress(Targa_CD&, BandDecodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    if (FilePixelBytes(desc.depth) == 0) return kUnsupportedDepth;
    CodecCapsRecord& caps = *params.capabilities;
    caps.capsFlags = 0;
    caps.wantedPixelSize = desc.depth == 24 ? 32 : desc.depth;
    caps.padHeight = 0;
    // Makes the band the whole image: each decompress call starts again at the file header, and a
    // file with its bottom row first fills the destination from the end.
    caps.bandRowsMin = caps.bandRowsStep = desc.height;
    return kOk;
}

// Past the header, the image id and the colour map, which the description already holds.
Result FindPixels(DataSource& source, Header* header) {
    Bytes fields;
    TRY(source.Take(kHeaderSize, &fields));
    *header = ParseHeader(fields);
    // The id lies before the map, and both before the pixels. Skipping them leaves the source at
    // the first pixel, where Targa_CDBandDecompress goes on reading.
    TRY(source.Skip(header->idLength));
    return source.Skip(header->MapBytes());
}

Result Targa_CDBandDecompress(Targa_CD&, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const ImageDesc& desc = *params.imageDesc;
    const size_t pixelBytes = FilePixelBytes(desc.depth);
    if (pixelBytes == 0) return kUnsupportedDepth;
    PixelRows rows;
    TRY(GetBandRows(params, HostPixelSize(desc.depth), desc.width, desc.height, &rows));

    DataSource source(params);
    Header header;
    TRY(FindPixels(source, &header));
    HostArray<uint8_t> row;
    // Holds a row in the file's pixel size, which can differ from the host's: a 24-bit pixel has 3
    // bytes here and 4 in the destination.
    TRY(row.Allocate(size_t(desc.width) * pixelBytes));
    // Made once for the image, not once per row, so what it keeps at the end of a row lasts into
    // the next; some Targa files have packets that run across rows.
    RowUnpacker unpacker(pixelBytes);
    const bool isTopRowFirst = header.descriptor & kTopRowFirst;
    for (int y = 0; y < desc.height; ++y) {
        TRY(header.IsRunLength() ? unpacker.Unpack(source, row.Span()) : source.Read(row.Span()));
        // Reversed before the conversion, while the pixels still have the `pixelBytes` size of the
        // file.
        if (header.descriptor & kRightToLeft) ReversePixels(row.data(), desc.width, pixelBytes);
        // In a file with the bottom row first, row 0 of 100 goes to destination row 99.
        FileRowToHost(desc.depth, row.data(), rows[isTopRowFirst ? y : desc.height - 1 - y], desc.width);
        // An error from the report ends the decoding, with the rows so far already in place.
        TRY(progress.Report(y + 1, desc.height));
    }
    return kOk;
}

// clang-format off
using Table = SelectorTable<Targa_CD, 0x20017,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressionTimeAndQuality, CodecLosslessQuality>,
    On<codec::MaxCompressedSize, Targa_CDMaxCompressedSize>,
    On<codec::PrepareCompress, Targa_CDPrepareCompress>,
    On<codec::BandCompress, Targa_CDBandCompress>,
    On<codec::PrepareDecompress, Targa_CDPrepareDecompress>,
    On<codec::BandDecompress, Targa_CDBandDecompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::CompressedImageSize, CodecSelectorUnimplemented>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(Targa_CD, Table)

}  // namespace zv::targa
