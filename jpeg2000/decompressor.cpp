// JP2Deco, a sub-codec of the host's base decompressor. A code-stream of 8-bit samples in sRGB or grey, none
// of them sub-sampled, takes the fast path: decoded tile by tile, at the level that the drawing's scale
// needs, straight into a buffer that it asks the host for. Everything else takes the slow path: the JP2 file
// is put together again in memory, or the bare code-stream taken as it is, and its rows are decoded at full
// resolution with its palette, channels and colour space, and its components up-sampled.
#include <memory>

#include "frame/bytes/data_source.h"
#include "frame/bytes/endian.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/drawing.h"
#include "jpeg2000/options.h"
#include "jpeg2000/overview.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

constexpr uint32_t kFastCaps = kCapsRevisitsRows | kCapsWholeImageOnly | kCapsRequestsBuffer;
constexpr int64_t kMostTiles = 65535;

struct JP2Deco : SubCodecStorage {
    DecodePath mode = DecodePath::kUndecided;
    Overview overview;
    WantedSize wanted;
    int discardPref = 0;
    size_t headerOffset = 0;

    bool bandBegun = false;
    DrawTarget output;
    int firstRow = 0;
    int endRow = 0;
    HostArray<uint8_t> dataBlock;  // the data, when it came through the loading procedure; the rebuilt file
    Bytes data;                    // the code-stream, or the rebuilt file
    bool isFile = false;
    std::unique_ptr<compressed_source> source;
    std::unique_ptr<Codestream> codestream;
    bool hasDecodedRegion = false;
    Decoded scratch;
};

Result JP2DecoCompressedImageSize(JP2Deco&, ImageDescHandle desc, const uint8_t* data, int32_t bytes,
                                  const DataLoadHook*, uint32_t& size) {
    if (!desc || bytes < 0) return kBadParameter;
    size = static_cast<uint32_t>(bytes);
    Bytes header;
    if (data && bytes >= int32_t{kBoxHeaderSize} &&
        HostImgDescGetExtension(desc, kHeaderExtension, &header) == kOk) {
        const uint32_t length = LoadBig<uint32_t>(data);
        if (length >= kBoxHeaderSize && length <= size) size = length;
    }
    return kOk;
}

// Decided afresh for every image, from the header that its data begins with.
Result JP2DecoPreflight(JP2Deco& self, BandDecodeParams& params) {
    self.mode = DecodePath::kUndecided;
    const ImageDesc& desc = *params.imageDesc;
    if (params.dataPtr && params.dataPtr != AllBitsSet<const uint8_t*>() && params.bufferBytes > 0) {
        Bytes header;
        const bool hasHeader =
            HostImgDescGetExtension(params.imageDesc, kHeaderExtension, &header) == kOk && !header.empty();
        self.headerOffset = hasHeader ? kBoxHeaderSize : 0;
        self.discardPref = ReadPreferenceNumber("jp2DiscardLevel");
        const Bytes data{params.dataPtr, static_cast<size_t>(params.bufferBytes)};
        const Result result =
            GetOverview(hasHeader ? std::optional(header) : std::nullopt,
                        data.subspan(std::min(self.headerOffset, data.size())), &self.overview);
        if (result == kBadImageData) return result;
        if (result == kOk) self.mode = self.overview.path;
    }
    if (self.mode != DecodePath::kFast) return kOk;

    self.wanted = GetWantedSize(self.overview, desc.height, params.matrix, self.discardPref);
    CodecCapsRecord& caps = *params.capabilities;
    caps.wantedPixelSize = OneOf(desc.depth, 8, 40) ? 40 : 32;
    caps.bandRowsMin = caps.bandRowsStep = static_cast<int16_t>(self.wanted.bufferHeight);
    caps.capsFlags = kFastCaps;
    params.requestedBufferWidth = self.wanted.bufferWidth;
    params.requestedBufferHeight = self.wanted.bufferHeight;
    params.requestedRect = HostRect::OfSize(self.wanted.width, self.wanted.height);
    return kOk;
}

Result JP2DecoGetDecompressRecordSize(JP2Deco&, SubCodecRecordInfo& info) {
    info = {};
    return kOk;
}

Result CopyData(const BandDecodeParams& params, MutableBytes destination) {
    DataSource source(params);
    source.HideLoadErrors();
    return source.Read(destination);
}

// Also after a tile that failed, since the kit's state is then undefined, and for every region.
Result OpenCodestream(JP2Deco& self) {
    self.codestream.reset();
    self.hasDecodedRegion = false;
    if (self.isFile) {
        self.source =
            std::make_unique<kdm_simple_mem_source>(self.data.data(), static_cast<int32_t>(self.data.size()));
        return Codestream::OpenFile(*self.source, &self.codestream);
    }
    self.source = std::make_unique<jp2c_mem_source>(self.data.data(), self.data.size());
    TRY(Codestream::OpenRaw(*self.source, &self.codestream));
    return self.mode == DecodePath::kFast ? self.codestream->SetDiscardedLevels(self.wanted.discarded) : kOk;
}

// The code-stream, after the `skipped` bytes of a box header, which are passed over unread.
Result TakeCodestream(JP2Deco& self, const BandDecodeParams& params, size_t skipped) {
    Bytes data{params.dataPtr, static_cast<size_t>(std::max(params.bufferBytes, 0))};
    if (params.dataLoadHook) {
        TRY(self.dataBlock.Allocate(std::max(params.imageDesc->dataSize, 0)));
        TRY(CopyData(params, self.dataBlock.Span()));
        data = self.dataBlock.Span();
    }
    self.data = data.subspan(std::min(skipped, data.size()));
    self.isFile = false;
    return OpenCodestream(self);
}

Result BeginFastPath(JP2Deco& self, const BandDecodeParams& params) {
    if (self.overview.tilesAcross * self.overview.tilesDown > kMostTiles) return kBadImageData;
    return TakeCodestream(self, params, self.headerOffset);
}

// The file as it was: the signature, the file type, the header box from the description, and the data. A
// bare code-stream has no header to rebuild the file from, and its regions are decoded from the code-stream.
Result BeginSlowPath(JP2Deco& self, const BandDecodeParams& params) {
    Bytes header;
    if (HostImgDescGetExtension(params.imageDesc, kHeaderExtension, &header) != kOk || header.empty())
        return TakeCodestream(self, params, 0);
    const size_t dataSize = static_cast<size_t>(
        std::max(params.dataLoadHook ? params.imageDesc->dataSize : params.bufferBytes, 0));
    const uint64_t fileSize = uint64_t{kFileHeaderSize} + header.size() + dataSize;
    if (fileSize > INT32_MAX) return kBadImageData;
    TRY(self.dataBlock.Allocate(fileSize));

    uint8_t* next = self.dataBlock.data();
    next = std::ranges::copy(kSignatureBox, next).out;
    next = std::ranges::copy(kFileTypeBox, next).out;
    Store<uint32_t>(next, static_cast<uint32_t>(header.size() + kBoxHeaderSize), std::endian::big);
    Store<uint32_t>(next + 4, kHeaderBox, std::endian::big);
    next = std::ranges::copy(header, next + kBoxHeaderSize).out;
    TRY(CopyData(params, {next, dataSize}));
    self.data = self.dataBlock.Span();
    self.isFile = true;
    return OpenCodestream(self);
}

Result JP2DecoBeginBand(JP2Deco& self, BandDecodeParams& params, BandDrawRecord& band, uint32_t) {
    const int pixelSize = params.dstPixMap.pixelSize;
    if (!OneOf(pixelSize, 8, 32)) return kBadParameter;
    PixelRows rows;
    TRY(GetBandRows(params, pixelSize, params.bandRect.Width(), params.bandRect.Height(), &rows));
    band.destBase = rows.first;
    band.destRowBytes = static_cast<int32_t>(rows.stride);
    band.isSelfContained = 1;
    self.output = {rows, pixelSize / 8, params.bandRect.Width(), params.bandRect.Height()};
    self.firstRow = params.firstRow;
    self.endRow = params.endRow;
    if (self.bandBegun) return kOk;

    self.bandBegun = true;
    return self.mode == DecodePath::kFast ? BeginFastPath(self, params) : BeginSlowPath(self, params);
}

// A failing tile leaves its part of the buffer as it was; the others are drawn all the same.
Result JP2DrawBand(JP2Deco& self, BandDrawRecord&) {
    if (!self.codestream) return kBadParameter;
    if (self.mode != DecodePath::kFast) {
        if (self.hasDecodedRegion) TRY(OpenCodestream(self));
        self.hasDecodedRegion = true;
        return JP2K_RegionDecompress(*self.codestream, self.firstRow, self.endRow, self.output, self.scratch);
    }
    Result first = kOk;
    const int64_t tiles = self.overview.tilesAcross * self.overview.tilesDown;
    for (int64_t tile = 0; tile < tiles; ++tile) {
        if (!self.codestream) TRY(FirstFailure(first, OpenCodestream(self)));
        const Result result = TileDecompress(*self.codestream, static_cast<int>(tile), self.overview.numComps,
                                             self.output, self.scratch);
        if (result != kOk) self.codestream.reset();
        first = FirstFailure(first, result);
    }
    return first;
}

Result JP2DecoEndBand(JP2Deco& self, BandDrawRecord&, Result, uint32_t) {
    self.codestream.reset();
    self.source.reset();
    self.dataBlock.Reset();
    self.data = {};
    self.scratch = {};
    self.bandBegun = false;
    return kOk;
}

// clang-format off
using Table = SelectorTable<JP2Deco, kCodecVersion,
    On<generic::SetTarget, StoreTargetInstance>,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfoId>>,
    On<codec::CompressedImageSize, JP2DecoCompressedImageSize>,
    On<codec::Preflight, JP2DecoPreflight>,
    On<codec::GetDecompressRecordSize, JP2DecoGetDecompressRecordSize>,
    On<codec::BeginBand, JP2DecoBeginBand>,
    On<codec::DrawBand, JP2DrawBand>,
    On<codec::EndBand, JP2DecoEndBand>,
    On<codec::SubCodecNotice1, SelectorNoOp>,
    On<codec::SubCodecNotice2, SelectorNoOp>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(JP2Deco, Table)

}  // namespace zv::jp2
