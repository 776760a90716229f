// BMPCompressor_CD takes the whole image as one band and writes its BMP rows, bottom row first. Asked to, it
// puts the file header, the info header and the palette in front, so that its data is a complete file.
#include "formats/bmp/file.h"
#include "frame/bytes/output_sink.h"
#include "frame/bytes/writer.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/pixel_convert.h"
#include "frame/resolution.h"
#include "frame/settings.h"

namespace zv::bmp {
namespace {

constexpr ResourceId kCodecInfo = -19066;

struct BMPCompressor_CD : ComponentStorageHeader {
    // Any nonzero value means yes. It starts at 0, so a band gives bare rows until LoadSettings or
    // SetWriteFileHeader turns it on.
    uint32_t writesFileHeader = 0;
};

// The bound counts the headers even when writesFileHeader is off, so it covers both kinds of
// output. A 10 x 2 image at depth 24 or 32 gives 54 + 2 * 32 = 118 bytes, of which bare rows fill
// 64.
Result BMPCompressor_CDMaxCompressedSize(BMPCompressor_CD&, const PixMap*, const HostRect& bounds,
                                         DepthCode depth, uint32_t, uint32_t& size) {
    if (!OneOf(depth, 1, 4, 8, 24, 32, 33, 36, 40) || bounds.IsEmpty()) return kBadParameter;
    return AnswerSize(BMPFileSize(depth, bounds.Width(), bounds.Height()), size);
}

Result BMPCompressor_CDPrepareCompress(BMPCompressor_CD&, BandEncodeParams& params) {
    const DepthCode depth = params.imageDesc->depth;
    if (OneOf(depth, 1, 4, 8, 33, 36, 40)) {
        params.capabilities->wantedPixelSize = depth;
    } else if (OneOf(depth, 24, 32)) {
        // BandCompress refuses 24-bit pixels, so both depths come in as 32 bits and are packed to
        // three bytes there.
        params.capabilities->wantedPixelSize = 32;
    } else {
        return kUnsupportedDepth;
    }
    // WriteRows starts from the last row, so the image cannot arrive in several bands.
    AskForOneBand(*params.capabilities, *params.imageDesc);
    return kOk;
}

// Every entry the file has room for; those that the table lacks are black.
Result WritePalette(OutputSink& sink, const BandEncodeParams& params, PixelFormat format, uint32_t bits) {
    std::array<HostRGB, 256> colors;
    // 2, 16 or 256 entries. The info header gives its colour count as 0, which in BMP stands for
    // this full number, so a shorter palette would not match it.
    const std::span entries = std::span(colors).first(size_t{1} << bits);
    TRY(GetPaletteColors(params.imageDesc, static_cast<DepthCode>(format), entries));
    for (const HostRGB& rgb : entries) {
        // The file wants blue first and a zero fourth byte. The shift keeps the high byte of a
        // component: 0x8000 becomes 0x80.
        TRY(sink.Write(FieldWriter<4>().U8(rgb.blue >> 8).U8(rgb.green >> 8).U8(rgb.red >> 8).U8(0)));
    }
    return kOk;
}

Result WriteHeaders(OutputSink& sink, const BandEncodeParams& params, PixelFormat format, uint32_t bits) {
    const ImageDesc& desc = *params.imageDesc;
    FieldWriter<kHeadersSize> headers(std::endian::little);
    // Two of these zeros hold places: the file size at offset 2, patched by BandCompress after the
    // rows, and the pixel offset at 10, patched below.
    headers.U8('B').U8('M').U32(0).U16(0).U16(0).U32(0);
    // A positive height tells readers that the bottom row comes first, which is the order
    // WriteRows keeps.
    headers.U32(kInfoHeaderSize).U32(desc.width).U32(desc.height).U16(1).U16(bits).U32(0).U32(0);
    headers.U32(PixelsPerMetre(desc.horizRes)).U32(PixelsPerMetre(desc.vertRes));
    headers.U32(0).U32(0);
    TRY(sink.Write(headers));
    if (OneOf(bits, 1, 4, 8)) TRY(WritePalette(sink, params, format, bits));
    // The sink holds just the headers and palette now, so its size is where the pixels start: 54
    // at 24 bits, 54 + 256 * 4 = 1078 at 8.
    return sink.Patch(kPixelOffsetOffset, FieldWriter<4>(std::endian::little).U32(sink.Size()));
}

Result WriteRows(OutputSink& sink, ConstPixelRows rows, int width, int height, uint32_t bits) {
    const size_t padded = PaddedRowBytes(width, bits);
    HostArray<uint8_t> row;
    // The one buffer serves all rows and only its pixel bytes are overwritten, so the padding
    // stays zero. At 24 bits, 5 pixels fill 15 bytes of 16.
    TRY(row.AllocateZeroed(padded));
    const size_t used = bits == 24 ? size_t(width) * 3 : PackedRowBytes(width, bits);
    for (int y = height - 1; y >= 0; --y) {
        if (bits == 24) {
            PackBGR(rows[y], row.data(), width);
        } else {
            std::copy_n(rows[y], used, row.data());
        }
        TRY(sink.Write(row.Span()));
    }
    return kOk;
}

Result BMPCompressor_CDBandCompress(BMPCompressor_CD& self, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    const PixelFormat format = params.srcPixMap.Format();
    if (!OneOf(params.srcPixMap.pixelSize, 1, 4, 8, 32)) return kBadParameter;
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));
    const uint32_t bits = BitsPerPixelOf(format);
    // This tests the bit count alone: one pixel of an accepted kind pads to 4 bytes, while 0 marks
    // a format that BMP lacks, caught before any output.
    if (PaddedRowBytes(1, bits) == 0) return kBadParameter;

    OutputSink sink(params);
    if (self.writesFileHeader) TRY(WriteHeaders(sink, params, format, bits));
    const HostRect& frame = params.srcPixMap.frameRect;
    TRY(WriteRows(sink, rows, frame.Width(), frame.Height(), bits));
    if (self.writesFileHeader) {
        TRY(sink.Patch(kFileSizeOffset, FieldWriter<4>(std::endian::little).U32(sink.Size())));
    }
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return HostImgDescAddExtension(params.imageDesc, FieldWriter<4>().U32(0), "bmp "_cc);
}

Result MakeSettings(const BMPCompressor_CD& self, OwnedContainer& out) {
    TRY(HostAtomNewContainer(out.Out()));
    // The atom is one byte wide, so the field is reduced to 0 or 1 first: SetWriteFileHeader
    // accepts 256, whose low byte is 0.
    return AtomNode(out).SetU8(kHeaderOptionAtom, self.writesFileHeader != 0);
}

Result BMPCompressor_CDSaveSettings(BMPCompressor_CD& self, Handle settings) {
    if (!settings) return kBadParameter;
    OwnedContainer container;
    TRY(MakeSettings(self, container));
    return HostMemSetBlockBytes(settings, ContentsOf(container));
}

// Settings that are not a container of ours are passed over.
Result BMPCompressor_CDLoadSettings(BMPCompressor_CD& self, Handle settings) {
    AtomNode root;
    if (OpenCodecSettings(settings, &root) != kOk) return kOk;
    // Without the atom the present choice stays. ExportBMP sends it as 1 to get a complete file.
    if (const std::optional<uint8_t> flag = root.U8(kHeaderOptionAtom)) self.writesFileHeader = *flag;
    return kOk;
}

Result BMPCompressor_CDSetWriteFileHeader(BMPCompressor_CD& self, uint16_t writes) {
    self.writesFileHeader = writes;
    return kOk;
}

// clang-format off
using Table = SelectorTable<BMPCompressor_CD, 0x2001A,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressionTimeAndQuality, CodecNormalQuality>,
    On<codec::MaxCompressedSize, BMPCompressor_CDMaxCompressedSize>,
    On<codec::PrepareCompress, BMPCompressor_CDPrepareCompress>,
    On<codec::BandCompress, BMPCompressor_CDBandCompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::SaveSettings, BMPCompressor_CDSaveSettings>,
    On<codec::LoadSettings, BMPCompressor_CDLoadSettings>,
    On<codec::SetWriteFileHeader, BMPCompressor_CDSetWriteFileHeader>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(BMPCompressor_CD, Table)

}  // namespace zv::bmp
