// FPX_CD, a sub-codec of the host's base decompressor for 'fpix' data, which is a whole FlashPix file. It
// chooses a resolution level, asks for a buffer of the whole tiles that cover the wanted area, and has the
// reader draw them.
#include <cmath>
#include <new>

#include "flashpix/errors.h"
#include "flashpix/reader.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"

namespace zv::flashpix {
namespace {

// The info resource that AnswerCodecInfo is given in the selector table.
constexpr ResourceId kCodecInfo = -19101;
constexpr uint32_t kCacheBytes = 10240;
constexpr uint32_t kAutomatic = 1;
constexpr uint32_t kFastAccuracy = 0x100;
constexpr uint32_t kCapabilities = kCapsRevisitsRows | kCapsWholeImageOnly | kCapsRequestsBuffer;

// Counted in tiles of the chosen level, not pixels. The end row and column are one past the last
// tile, so rows 1 to 4 mean tiles 1, 2 and 3.
struct TileRange {
    int16_t firstRow = 0;
    int16_t firstColumn = 0;
    int16_t endRow = 0;
    int16_t endColumn = 0;
};

struct FPX_CD : SubCodecStorage {
    std::unique_ptr<TImageViewObject> view;
    TBasicSpooler* spooler = nullptr;  // the view's, kept to aim it at each band's data
    // Set at the end of a successful Plan and cleared by FPX_CDEndBand. While it is set, a
    // repeated preflight answers from the stored plan.
    bool prepared = false;
    // Identifies the image that the view was opened for. UINT32_MAX stands for no image yet.
    uint32_t lastImageSerial = UINT32_MAX;
    FPXViewRecord viewRecord;
    uint32_t level = 0;
    TileRange tileRect;
    double sharpenParam = 10.0;
    uint32_t bufferWidth = 0;
    uint32_t bufferHeight = 0;
    // The wanted area in pixels from the corner of the tile buffer, not from the corner of the
    // level.
    HostRect wantedRect;
    uint32_t outWidth = 0;
    uint32_t outHeight = 0;
};

// kPastData must be tested first: -50013 also lies in the range that IsReaderError accepts, and
// would otherwise come out as kBadImageData. Codes outside that range pass through as they are.
Result FPXErrorToHostError(Result result) {
    if (result == kPastData) return kDataProcFailed;
    return IsReaderError(result) ? kBadImageData : result;
}

Result FPX_CDOpen(FPX_CD& self, ComponentInstance) {
    self.lastImageSerial = UINT32_MAX;
    return kOk;
}

// The data's size is what it is: nothing is written.
Result FPX_CDCompressedImageSize(FPX_CD&, ImageDescHandle, const uint8_t*, int32_t, const DataLoadHook*,
                                 // NOLINTNEXTLINE(readability-non-const-parameter): the selector's type
                                 uint32_t* size) {
    return size ? kOk : kBadParameter;
}

// The halvings from the full image down to a stored level.
uint32_t HalvingsTo(const FPXViewRecord& record, uint32_t level) {
    const uint32_t top = record.resolutionCount == 0 ? 0 : record.resolutionCount - 1;
    return top - std::min(level, top);
}

// Index 1 chooses the smallest level that is at least as tall as the output, or a smaller one when speed
// matters more than accuracy.
Result FPX_CDChooseResolution(FPX_CD& self, uint32_t index, uint32_t accuracy, const FPXViewRecord& record,
                              const ImageDesc& desc, const HostMatrix* matrix) {
    if (index > record.resolutionCount) return kBadParameter;
    self.outWidth = static_cast<uint32_t>(std::max<int>(desc.width, 0));
    self.outHeight = static_cast<uint32_t>(std::max<int>(desc.height, 0));
    // Any other index n names level n - 1, so with 5 levels index 5 is the full image. Index 1 is
    // taken by the automatic choice, which leaves index 0 as the way to ask for level 0 outright.
    if (index != kAutomatic) {
        self.level = index == 0 ? 0 : index - 1;
        return kOk;
    }
    if (desc.height <= 0) return kBadParameter;
    float scale = 1.0f;
    if (matrix) {
        const auto entry = [&](int row, int column) {
            return float(HostFixToDouble(matrix->m[row][column]));
        };
        // The length of each matrix row is the scale along that axis, so a rotated picture keeps
        // its true scale.
        const float sx = FPXHypot(entry(0, 0), entry(0, 1));
        const float sy = FPXHypot(entry(1, 0), entry(1, 1));
        // The clamp comes before the cast because converting a negative or too large float to an
        // unsigned integer is undefined.
        self.outWidth = static_cast<uint32_t>(std::clamp(sx * desc.width, 0.0f, 1e9f));
        self.outHeight = static_cast<uint32_t>(std::clamp(sy * desc.height, 0.0f, 1e9f));
        scale = FPXMaxFloat(sx, sy);
    }
    float t = static_cast<float>(desc.height) * scale;
    // The floors join the steps, so a taller output never gets a lower target. A height of 500
    // gives 500 * 0.4 = 200, and just above it 0.3 would give 150, which the floor lifts back to
    // 200. In the same way 300 gives 150 on both sides of its limit, and 200 gives 100.
    if (accuracy == 0) {
        if (t > 500) {
            t = std::max(t * 0.3f, 200.0f);
        } else if (t > 300) {
            t = std::max(t * 0.4f, 150.0f);
        } else if (t > 200) {
            t = t * 0.5f;
        } else if (t > 100) {
            t = 100;
        }
    } else if (accuracy == kFastAccuracy) {
        t = t * 0.7f;
    }
    if (record.resolutionCount <= 1) {
        self.level = 0;
        return kOk;
    }
    const uint32_t above =
        FPXLevelsAbove(record.fullHeight, static_cast<uint32_t>(std::clamp(t, 0.0f, 4e9f)));
    // With 5 levels, 1 above gives level 4 and 5 above give level 0. The test keeps the unsigned
    // subtraction from wrapping when the count is larger than the number of levels.
    self.level = above > record.resolutionCount ? 0 : record.resolutionCount - above;
    return kOk;
}

// Turns the wanted area from description coordinates into pixels of the chosen level, then widens
// it to whole tiles. The results stay in self, where preflight, BeginBand and DrawBand pick them
// up.
Result Plan(FPX_CD& self, BandDecodeParams& params) {
    const ImageDescHandle desc = params.imageDesc;
    uint32_t index = kAutomatic;
    TRY(FPXGetIndexExtension(desc, &index));
    // The extension is read into a copy, so self.viewRecord goes on describing the view that is
    // open, which FPX_CDCompareDescriptions relies on.
    FPXViewRecord record = self.viewRecord;
    TRY(FPXGetViewExtension(desc, &record));
    if (record.resolutionCount == 0) return kBadImageDesc;
    TRY(FPX_CDChooseResolution(self, index, params.accuracy, record, *desc, params.matrix));

    const uint32_t halvings = HalvingsTo(record, self.level);
    const uint32_t levelWidth = FPXLevelSize(record.fullWidth, halvings);
    const uint32_t levelHeight = FPXLevelSize(record.fullHeight, halvings);
    if (desc->width <= 0 || desc->height <= 0) return kBadParameter;
    const HostRect& area = params.sourceArea;
    // Negative coordinates count as 0, and the product is formed in 64 bits. For a description 400
    // wide and a level 800 wide, x = 100 becomes 200.
    const auto across = [&](int x) {
        return static_cast<uint32_t>(std::max<int64_t>(x, 0) * levelWidth / desc->width);
    };
    const auto down = [&](int y) {
        return static_cast<uint32_t>(std::max<int64_t>(y, 0) * levelHeight / desc->height);
    };
    const uint32_t top = down(area.top);
    const uint32_t left = across(area.left);
    const uint32_t bottom = std::min(down(area.bottom), levelHeight);
    const uint32_t right = std::min(across(area.right), levelWidth);

    // With tiles of 64, rows 100 to 200 of a level widen to 64 to 256. The buffer is then 192
    // high, the wanted rows in it are 36 to 136, and the tile rows are 1 to 4.
    const uint32_t t0 = FPXTileFloor(top);
    const uint32_t l0 = FPXTileFloor(left);
    const uint32_t b1 = FPXTileCeil(bottom);
    const uint32_t r1 = FPXTileCeil(right);
    // These values are unsigned, so an empty or reversed area has to be refused before the
    // subtractions below, which would wrap.
    if (r1 <= l0 || b1 <= t0 || bottom <= top || right <= left) return kBadParameter;
    self.bufferWidth = r1 - l0;
    self.bufferHeight = b1 - t0;
    if (self.bufferWidth > kMaxCoordinate || self.bufferHeight > kMaxCoordinate) return kImageTooLarge;
    self.wantedRect = HostRect::Of(int(top - t0), int(left - l0), int(bottom - t0), int(right - l0));
    self.tileRect = {static_cast<int16_t>(t0 / kTileSide), static_cast<int16_t>(l0 / kTileSide),
                     static_cast<int16_t>(b1 / kTileSide), static_cast<int16_t>(r1 / kTileSide)};
    // FPXSharpenValue needs the output size that FPX_CDChooseResolution has just stored, so this
    // has to follow it. A filtering value of zero gives 10.0 whatever the sizes are.
    self.sharpenParam =
        record.filteringValue == 0.0f
            ? 10.0
            : FPXSharpenValue(record.fullHeight, levelHeight, levelWidth, self.outWidth, self.outHeight);
    self.prepared = true;
    return kOk;
}

Result FPX_CDPreflight(FPX_CD& self, BandDecodeParams& params) {
    if (!self.prepared) TRY(FPXErrorToHostError(Plan(self, params)));
    CodecCapsRecord& caps = *params.capabilities;
    caps.wantedPixelSize = OneOf(params.imageDesc->depth, 8, 40) ? 40 : 32;
    params.requestedBufferWidth = self.bufferWidth;
    params.requestedBufferHeight = self.bufferHeight;
    params.requestedRect = self.wantedRect;
    // One band is as high as the whole buffer, so a single draw covers the entire tile range.
    caps.bandRowsMin = caps.bandRowsStep = static_cast<int16_t>(self.bufferHeight & 0xFFFF);
    caps.capsFlags = kCapabilities;
    return kOk;
}

Result FPX_CDGetDecompressRecordSize(FPX_CD&, SubCodecRecordInfo& info) {
    // The size must match the record that FPX_CDBeginBand builds in band.privateRecord. Draws may
    // not run ahead because they use the view, level and sharpening held in self, which a later
    // image's preflight and begin replace.
    info = {.privateRecordSize = sizeof(FPXRegionRecord), .canRunAhead = false};
    return kOk;
}

// The view lives as long as the image: a band of the same image aims its spooler at the band's data.
Result OpenReader(FPX_CD& self, const BandDecodeParams& params) {
    if (params.imageSerial == self.lastImageSerial) {
        if (!(params.bandFlags & kFirstBand)) return kOk;
        if (!self.view || !self.spooler) return kBadParameter;
        FPXResetImdcSpooler(*self.spooler, params);
        FPXRewindSpooler(*self.view);
        return kOk;
    }
    self.view.reset();
    self.spooler = nullptr;
    // Stored before the open is tried, so a failed image is not opened again under the same
    // serial. Its later bands find no view and are refused, here or in FPX_CDDrawBand.
    self.lastImageSerial = params.imageSerial;

    std::unique_ptr<TBasicSpooler> spooler;
    TRY(FPXCreateImdcSpooler(params, kCacheBytes, &spooler));
    // Ownership moves to the view on the next line. The plain pointer is stored in self only once
    // the info has been read, and is valid just as long as the view.
    TBasicSpooler* kept = spooler.get();
    TRY(FPXOpenImageView(std::move(spooler), &self.view));
    if (const Result result = FPXReadInfo(*self.view, &self.viewRecord); result != kOk) {
        self.view.reset();
        return result;
    }
    self.spooler = kept;
    return kOk;
}

Result FPX_CDBeginBand(FPX_CD& self, BandDecodeParams& params, BandDrawRecord& band, uint32_t) {
    TRY(FPXErrorToHostError(OpenReader(self, params)));
    // The private record is raw memory, so the object is constructed in place, which also gives
    // its fields their defaults.
    auto& record = *new (band.privateRecord) FPXRegionRecord{};
    record.firstTileRow = self.tileRect.firstRow;
    record.firstTileColumn = self.tileRect.firstColumn;
    record.endTileRow = self.tileRect.endRow;
    record.endTileColumn = self.tileRect.endColumn;
    if (!params.dstPort) return kBadParameter;
    const HostRect& port = params.dstPort->portRect;
    const PixMap& map = params.dstPixMap;
    // The pixel map must cover the whole port, in its frame and in the bytes of each row. The sign
    // of rowBytes is tested first because a negative value would turn into a huge size_t.
    if (port.IsEmpty() || map.frameRect.Width() < port.Width() || map.frameRect.Height() < port.Height() ||
        map.rowBytes < 0 || size_t(map.rowBytes) < PackedRowBytes(port.Width(), map.pixelSize)) {
        return kBadParameter;
    }
    FPXSetRegionRecord(params.dstPort, map, static_cast<uint16_t>(map.Format()), port.Height(), port.Width(),
                       record);
    return kOk;
}

// Tiles that the band does not wholly hold are drawn as far as it goes.
Result FPX_CDDrawBand(FPX_CD& self, BandDrawRecord& band) {
    auto& record = *static_cast<FPXRegionRecord*>(band.privateRecord);
    if (record.endTileRow > self.tileRect.endRow) return kOk;
    if (!self.view || band.destRowBytes < 0) return kBadParameter;
    record.rowBytes = static_cast<uint32_t>(band.destRowBytes);
    // The step from the end of one tile row to the start of the next. At 32 bits a tile row is 256
    // bytes, so rows of 768 bytes give 512. It is signed because a band narrower than a tile gives
    // a negative step: 128 - 256 = -128.
    record.tileRowSkip = static_cast<int32_t>(record.rowBytes) - record.bitsPerPixel * 64 / 8;
    record.bandBase = record.tileDest = band.destBase;
    // One past the last byte of the band. The product is formed in size_t so that it does not wrap
    // at 32 bits where size_t is wider.
    record.bandEnd = record.bandBase + size_t{record.rowBytes} * record.rows;
    record.rowSkip = record.rowBytes - record.bitsPerPixel * record.columns / 8;
    return FPXErrorToHostError(FPXReadRegion(*self.view, self.level, self.sharpenParam, record));
}

Result FPX_CDEndBand(FPX_CD& self, BandDrawRecord&, Result, uint32_t) {
    // The next preflight has to plan afresh, since its area, matrix or accuracy may differ.
    self.prepared = false;
    return kOk;
}

// Of the stored sizes and depth, and one display size.
Result FPX_CDCompareDescriptions(FPX_CD& self, ImageDescHandle desc, bool& same) {
    same = false;
    if (!self.view) return kOk;
    FPXViewRecord other;
    Bytes payload;
    const bool found = HostImgDescGetExtension(desc, kViewExtension, &payload) == kOk;
    TRY(FPXErrorToHostError(FPXGetViewExtension(desc, &other)));
    const FPXViewRecord& mine = self.viewRecord;
    // A description without the view extension is never the same, whatever the record holds by
    // then.
    same = found && other.fullHeight == mine.fullHeight && other.fullWidth == mine.fullWidth &&
           other.resolutionCount == mine.resolutionCount &&
           other.mode.bitsPerPixel == mine.mode.bitsPerPixel && other.displayWidth == mine.displayWidth;
    return kOk;
}

// clang-format off
using Table = SelectorTable<FPX_CD, 0x20010,
    On<generic::Open, FPX_CDOpen>,
    On<generic::SetTarget, StoreTargetInstance>,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressedImageSize, FPX_CDCompressedImageSize>,
    On<codec::CompareDescriptions, FPX_CDCompareDescriptions>,
    On<codec::Preflight, FPX_CDPreflight>,
    On<codec::GetDecompressRecordSize, FPX_CDGetDecompressRecordSize>,
    On<codec::BeginBand, FPX_CDBeginBand>,
    On<codec::DrawBand, FPX_CDDrawBand>,
    On<codec::EndBand, FPX_CDEndBand>,
    On<codec::SubCodecNotice1, SelectorNoOp>,
    On<codec::SubCodecNotice2, SelectorNoOp>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(FPX_CD, Table)

}  // namespace zv::flashpix
