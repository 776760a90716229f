// 'imdc'/'jpeg', on libjpeg-turbo. An instance keeps its tables from one image to the next, so it reads
// abbreviated streams, and a tables-only stream in front of an image.
//
// Two extensions of the description, each a big-endian word, say what the channels hold: 'inpx' the pixel
// mode of the data (8 grey, 24 RGB, 'RGBA', or 'YCC ' and 'YCCA' for YCbCr made from RGB, with opacity as
// the fourth channel), and 'dspx' the form to write (8 inverted grey, 32 ARGB, or 'YCCA': the channels as
// they are, behind the opacity, or 255).
#include "frame/bytes/data_source.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/pixel_convert.h"
#include "host/components/built_in.h"
#include "host/jpeg/error_trap.h"

namespace zv::host {
namespace {

constexpr FourCC kInputPixels = "inpx"_cc;
constexpr FourCC kDisplayPixels = "dspx"_cc;
constexpr uint32_t kChannelsAsStored = "YCCA"_cc;

// What a row needs after libjpeg: four channels come as they are stored, opacity last.
enum class ChannelOrder { kAsDecoded, kOpacityLast, kInvertedOpacityLast };

// Each scan of a progressive image costs a pass over all of it, however few bytes it has.
constexpr int kMaxScans = 500;
constexpr int kRowsPerReport = 64;

struct JPEGDecompressor : ComponentStorageHeader {
    JPEGErrorTrap trap{kBadImageData};
    jpeg_decompress_struct state{};
    jpeg_source_mgr sourceManager{};
    jpeg_progress_mgr scanMonitor{};
    DataSource source;
    bool ranOutOfData = false;
    OwnedHandle formats;
    ChannelOrder order = ChannelOrder::kAsDecoded;

    ~JPEGDecompressor() { jpeg_destroy_decompress(&state); }
};

JPEGDecompressor& OwnerOf(auto* state) {
    return *static_cast<JPEGDecompressor*>(state->client_data);
}

// Data that lacks only its end marker is whole, so the end of the data counts as one.
boolean FillInput(j_decompress_ptr state) {
    static constexpr std::array<uint8_t, 2> kEndOfImage{0xFF, JPEG_EOI};
    JPEGDecompressor& self = OwnerOf(state);
    Bytes bytes;
    if (const Result result = self.source.Peek(1, &bytes); result != kOk) self.trap.Raise(result);
    Ignore(self.source.Skip(bytes.size()));
    if (bytes.empty()) {
        self.ranOutOfData = true;
        bytes = kEndOfImage;
    }
    state->src->next_input_byte = bytes.data();
    state->src->bytes_in_buffer = bytes.size();
    return TRUE;
}

void SkipInput(j_decompress_ptr state, long count) {
    jpeg_source_mgr& input = *state->src;
    size_t rest = std::max(count, 0L);
    while (rest > input.bytes_in_buffer) {
        rest -= input.bytes_in_buffer;
        FillInput(state);
        if (OwnerOf(state).ranOutOfData) OwnerOf(state).trap.Raise(kBadImageData);
    }
    input.next_input_byte += rest;
    input.bytes_in_buffer -= rest;
}

// libjpeg makes up what damage has taken, and only warns. Data that ends in the middle of the image is a
// failure.
void OnMessage(j_common_ptr state, int level) {
    const bool lacksData = level < 0 && OneOf(state->err->msg_code, JWRN_HIT_MARKER, JWRN_MUST_RESYNC);
    if (lacksData && OwnerOf(state).ranOutOfData) OwnerOf(state).trap.Raise(kBadImageData);
}

void LimitScans(j_common_ptr state) {
    if (OwnerOf(state).state.input_scan_number > kMaxScans) OwnerOf(state).trap.Raise(kBadImageData);
}

Result Open(JPEGDecompressor& self, ComponentInstance) {
    self.trap.emit_message = OnMessage;
    self.state.err = &self.trap;
    self.state.client_data = &self;
    TRY(self.trap.Run([&] {
        jpeg_create_decompress(&self.state);
        return kOk;
    }));
    const auto nothing = [](j_decompress_ptr) {};
    self.sourceManager = {nullptr, 0, nothing, FillInput, SkipInput, jpeg_resync_to_restart, nothing};
    self.scanMonitor.progress_monitor = LimitScans;
    self.state.src = &self.sourceManager;
    self.state.progress = &self.scanMonitor;
    return kOk;
}

Result CodecInfo(JPEGDecompressor&, CodecInfoRecord& info) {
    info = {.name = CodecName("JPEG"), .vendorCode = "zarv"_cc, .depths = {24, 40}};
    return kOk;
}

Result PrepareDecompress(JPEGDecompressor& self, BandDecodeParams& params) {
    const DepthCode depth = params.imageDesc->depth == 40 ? 40 : 32;
    *params.capabilities = {.wantedPixelSize = depth, .bandRowsMin = 16, .bandRowsStep = 16};
    if (GetDescriptionColorSpace(params.imageDesc) != kCMYK) return kOk;
    return OfferPixelFormats(params, self.formats, kCMYK);
}

// The colour space of the data as 'inpx' gives it, and the output that 'dspx' asks for.
Result ChooseChannels(JPEGDecompressor& self, uint32_t inpx, uint32_t dspx) {
    jpeg_decompress_struct& state = self.state;
    const bool keepsChannels = dspx == kChannelsAsStored;
    switch (state.num_components) {
        case 1:
            state.jpeg_color_space = JCS_GRAYSCALE;
            state.out_color_space = dspx == 8 ? JCS_GRAYSCALE : JCS_EXT_ARGB;
            return kOk;
        case 3:
            if (dspx == 8) return kBadImageData;
            state.jpeg_color_space = inpx == "YCC "_cc && !keepsChannels ? JCS_YCbCr : JCS_RGB;
            state.out_color_space = JCS_EXT_ARGB;
            return kOk;
        case 4:
            if (dspx == 8) return kBadImageData;
            if (inpx == "YCCA"_cc && !keepsChannels) {
                state.jpeg_color_space = JCS_YCCK;
                self.order = ChannelOrder::kInvertedOpacityLast;
            } else {
                state.jpeg_color_space = JCS_CMYK;
                self.order = ChannelOrder::kOpacityLast;
            }
            state.out_color_space = JCS_CMYK;
            return kOk;
        default: return kBadImageData;
    }
}

// Four channels c0 c1 c2 a become a c0 c1 c2; libjpeg gives YCbCr with opacity as 255 - RGB.
void PutOpacityFirst(uint8_t* row, size_t width, bool inverted) {
    for (size_t x = 0; x < width; ++x, row += 4) {
        const uint8_t opacity = row[3];
        row[3] = inverted ? 255 - row[2] : row[2];
        row[2] = inverted ? 255 - row[1] : row[1];
        row[1] = inverted ? 255 - row[0] : row[0];
        row[0] = opacity;
    }
}

Result BeginImage(JPEGDecompressor& self, const BandDecodeParams& params) {
    jpeg_decompress_struct& state = self.state;
    jpeg_abort_decompress(&state);
    self.sourceManager.bytes_in_buffer = 0;
    self.ranOutOfData = false;
    while (jpeg_read_header(&state, FALSE) == JPEG_HEADER_TABLES_ONLY) {
        if (self.ranOutOfData) return kBadImageData;
    }
    if (std::cmp_not_equal(state.image_width, params.imageDesc->width) ||
        std::cmp_not_equal(state.image_height, params.imageDesc->height)) {
        return kBadImageData;
    }

    const PixelFormat format = params.dstPixMap.Format();
    state.out_color_space = format == kCMYK ? JCS_CMYK : format == 40 ? JCS_GRAYSCALE : JCS_EXT_ARGB;
    self.order = ChannelOrder::kAsDecoded;
    if (const auto dspx = GetWordExtension(params.imageDesc, kDisplayPixels)) {
        TRY(ChooseChannels(self, GetWordExtension(params.imageDesc, kInputPixels).value_or(24), *dspx));
    }
    jpeg_start_decompress(&state);
    return kOk;
}

Result DecodeRows(JPEGDecompressor& self, const BandDecodeParams& params, const ProgressScope& progress) {
    jpeg_decompress_struct& state = self.state;
    if (params.bandFlags & kFirstBand) TRY(BeginImage(self, params));
    PixelRows rows;
    TRY(GetBandRows(params, 8 * state.output_components, params.imageDesc->width,
                    params.endRow - params.firstRow, &rows));

    // The host's grey has 0 for white; files with an Adobe marker hold their inks inverted.
    const bool inverts = state.out_color_space == JCS_GRAYSCALE ||
                         (state.out_color_space == JCS_CMYK && state.saw_Adobe_marker &&
                          self.order == ChannelOrder::kAsDecoded);
    for (int y = params.firstRow; y < params.endRow; ++y) {
        uint8_t* row = rows[y - params.firstRow];
        if (jpeg_read_scanlines(&state, &row, 1) != 1) return kBadImageData;
        if (inverts) InvertBytes(row, row, size_t{state.output_width} * state.output_components);
        if (self.order != ChannelOrder::kAsDecoded) {
            PutOpacityFirst(row, state.output_width, self.order == ChannelOrder::kInvertedOpacityLast);
        }
        if (y % kRowsPerReport == 0) TRY(progress.Report(y, state.output_height));
    }
    return kOk;
}

Result BandDecompress(JPEGDecompressor& self, BandDecodeParams& params) {
    const ProgressScope progress(params.progressHook);
    if (params.bandFlags & kFirstBand) self.source = DataSource(params);
    return self.trap.Run([&] { return DecodeRows(self, params, progress); });
}

// clang-format off
using Table = SelectorTable<JPEGDecompressor, 0x10000,
    On<generic::Open, Open>,
    On<codec::CodecInfo, CodecInfo>,
    On<codec::PrepareDecompress, PrepareDecompress>,
    On<codec::BandDecompress, BandDecompress>>;
// clang-format on

}  // namespace

Result DispatchJPEGDecompressor(const ComponentCallRecord* record, void* storage) {
    return Table::Dispatch(record, storage);
}

}  // namespace zv::host
