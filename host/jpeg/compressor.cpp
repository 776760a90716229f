// 'imco'/'jpeg', on libjpeg-turbo. Its settings may bring an ICC profile ('iccp'), written in APP2 segments
// when its colour space fits the pixels, and an Exif block ('exdi', a TIFF structure), written in an APP1
// segment in place of the JFIF one.
#include "frame/bytes/output_sink.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/pixel_convert.h"
#include "frame/settings.h"
#include "host/components/built_in.h"
#include "host/jpeg/error_trap.h"

namespace zv::host {
namespace {

constexpr FourCC kProfileAtom = "iccp"_cc;
constexpr FourCC kExifFlagAtom = "exif"_cc;
constexpr FourCC kExifBlockAtom = "exdi"_cc;
constexpr int kRowsPerReport = 64;
constexpr size_t kOutputPiece = 16384;

// APP1: the identifier "Exif" and two zeros, then the block, within one segment's 65533 bytes.
constexpr std::array<uint8_t, 6> kExifIdentifier{'E', 'x', 'i', 'f', 0, 0};
constexpr size_t kMaxExifBlock = 65533 - kExifIdentifier.size();
// APP2 chunks of a profile carry 14 bytes of identifier and numbering (ICC.1, annex B.4); 255 at most.
constexpr size_t kProfileChunk = 65519;
constexpr size_t kMaxProfile = 255 * kProfileChunk;

struct JPEGCompressor : ComponentStorageHeader {
    OwnedHandle profile;
    OwnedHandle exifBlock;
    bool isExifOn = false;
};

// Hands libjpeg pieces of a buffer of its own and passes them to the sink when full.
struct SinkDestination : jpeg_destination_mgr {
    OutputSink* sink = nullptr;
    JPEGErrorTrap* trap = nullptr;
    std::array<uint8_t, kOutputPiece> piece;

    void Pass(size_t count) {
        if (const Result result = sink->Write({piece.data(), count}); result != kOk) trap->Raise(result);
    }
};

SinkDestination& DestinationOf(j_compress_ptr state) {
    return *static_cast<SinkDestination*>(state->dest);
}

void StartOutput(j_compress_ptr state) {
    SinkDestination& destination = DestinationOf(state);
    destination.next_output_byte = destination.piece.data();
    destination.free_in_buffer = destination.piece.size();
}

boolean EmptyOutput(j_compress_ptr state) {
    DestinationOf(state).Pass(kOutputPiece);
    StartOutput(state);
    return TRUE;
}

void FinishOutput(j_compress_ptr state) {
    SinkDestination& destination = DestinationOf(state);
    destination.Pass(kOutputPiece - destination.free_in_buffer);
}

// 0..1024 to libjpeg's 1..100, so that a default export is what other programs write by default.
int LibraryQuality(uint32_t quality) {
    return static_cast<int>(ScaleOfQuality(quality));
}

Result CodecInfo(JPEGCompressor&, CodecInfoRecord& info) {
    info = {.name = CodecName("JPEG"), .vendorCode = "zarv"_cc, .depths = {24, 40}};
    return kOk;
}

// At quality 100 no block costs more than its samples twice over; the segments come on top.
Result MaxCompressedSize(JPEGCompressor& self, const PixMap*, const HostRect& bounds, DepthCode depth,
                         uint32_t, uint32_t& size) {
    if (bounds.IsEmpty()) return kBadParameter;
    const uint64_t components = depth == 40 ? 1 : 3;
    const uint64_t blocks = uint64_t(bounds.Width() + 15) / 16 * 16 * ((bounds.Height() + 15) / 16 * 16);
    const uint64_t profile = HostMemBlockSize(self.profile);
    const uint64_t segments =
        4096 + profile + (profile / kProfileChunk + 1) * 18 + HostMemBlockSize(self.exifBlock);
    return AnswerSize(blocks * components * 2 + segments, size);
}

Result PrepareCompress(JPEGCompressor&, BandEncodeParams& params) {
    AskForOneBand(*params.capabilities, *params.imageDesc);
    params.capabilities->wantedPixelSize = params.imageDesc->depth == 40 ? 40 : 32;
    return kOk;
}

Result LoadSettings(JPEGCompressor& self, Handle settings) {
    AtomNode root;
    TRY(OpenCodecSettings(settings, &root));
    if (!root) return kOk;
    self.isExifOn = root.U8(kExifFlagAtom).value_or(0) != 0;
    self.profile.Reset();
    self.exifBlock.Reset();
    if (const auto profile = root.Data(kProfileAtom); profile && !profile->empty())
        TRY(HostMemBlockFromBytes(*profile, self.profile.Out()));
    if (const auto block = root.Data(kExifBlockAtom); block && !block->empty() && self.isExifOn)
        TRY(HostMemBlockFromBytes(*block, self.exifBlock.Out()));
    return kOk;
}

struct Compression {
    JPEGErrorTrap trap{kCodecFailed};
    jpeg_compress_struct state{};
    SinkDestination destination;

    ~Compression() { jpeg_destroy_compress(&state); }
};

// Runs inside the trap, and so owns nothing with a destructor.
Result Encode(const JPEGCompressor& self, Compression& work, const BandEncodeParams& params,
              const ConstPixelRows& rows, Bytes exifSegment, uint8_t* row, const ProgressScope& progress) {
    jpeg_compress_struct& state = work.state;
    const ImageDesc& desc = *params.imageDesc;
    const bool isGrey = params.srcPixMap.Format() == 40;
    jpeg_create_compress(&state);
    state.dest = &work.destination;
    state.image_width = desc.width;
    state.image_height = desc.height;
    state.input_components = isGrey ? 1 : 4;
    state.in_color_space = isGrey ? JCS_GRAYSCALE : JCS_EXT_XRGB;
    jpeg_set_defaults(&state);
    jpeg_set_quality(&state, LibraryQuality(params.spatialQuality), TRUE);
    state.density_unit = 1;  // dots per inch
    state.X_density = static_cast<UINT16>(std::clamp(desc.horizRes >> 16, 1, 65535));
    state.Y_density = static_cast<UINT16>(std::clamp(desc.vertRes >> 16, 1, 65535));
    state.write_JFIF_header = self.exifBlock ? FALSE : TRUE;
    jpeg_start_compress(&state, TRUE);

    if (!exifSegment.empty())
        jpeg_write_marker(&state, JPEG_APP0 + 1, exifSegment.data(), exifSegment.size());
    bool isProfileFit = false;
    if (self.profile) Ignore(HostImgProfileQuery(self.profile, params.srcPixMap.Format(), &isProfileFit));
    if (isProfileFit) {
        const Bytes profile = ContentsOf(self.profile);
        jpeg_write_icc_profile(&state, profile.data(), profile.size());
    }

    for (int y = 0; y < desc.height; ++y) {
        JSAMPROW samples = const_cast<JSAMPROW>(rows[y]);
        if (isGrey) {  // the host's grey has 0 for white
            InvertBytes(rows[y], row, desc.width);
            samples = row;
        }
        jpeg_write_scanlines(&state, &samples, 1);
        if (y % kRowsPerReport == 0) TRY(progress.Report(y, desc.height));
    }
    jpeg_finish_compress(&state);
    return kOk;
}

Result BandCompress(JPEGCompressor& self, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));
    if (!OneOf(params.srcPixMap.Format(), 32, 40)) return kUnsupportedDepth;
    if (HostMemBlockSize(self.exifBlock) > kMaxExifBlock || HostMemBlockSize(self.profile) > kMaxProfile)
        return kBadParameter;
    params.imageDesc->dataSize = 0;

    HostArray<uint8_t> row;
    HostArray<uint8_t> exifSegment;
    TRY(row.Allocate(params.imageDesc->width));
    if (self.exifBlock) {
        const Bytes block = ContentsOf(self.exifBlock);
        TRY(exifSegment.Allocate(kExifIdentifier.size() + block.size()));
        std::ranges::copy(block, std::ranges::copy(kExifIdentifier, exifSegment.begin()).out);
    }
    OutputSink sink(params);
    Compression work;
    work.state.err = &work.trap;
    work.destination.init_destination = StartOutput;
    work.destination.empty_output_buffer = EmptyOutput;
    work.destination.term_destination = FinishOutput;
    work.destination.sink = &sink;
    work.destination.trap = &work.trap;
    TRY(work.trap.Run(
        [&] { return Encode(self, work, params, rows, exifSegment.Span(), row.data(), progress); }));
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return kOk;
}

// clang-format off
using Table = SelectorTable<JPEGCompressor, 0x10000,
    On<codec::CodecInfo, CodecInfo>,
    On<codec::CompressionTimeAndQuality, CodecNormalQuality>,
    On<codec::MaxCompressedSize, MaxCompressedSize>,
    On<codec::PrepareCompress, PrepareCompress>,
    On<codec::BandCompress, BandCompress>,
    On<codec::LoadSettings, LoadSettings>>;
// clang-format on

}  // namespace

Result DispatchJPEGCompressor(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
