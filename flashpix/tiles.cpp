/*
 * Draws tiles of one FlashPix resolution level into a band of pixels. TSubImageObject opens the
 * level's streams, LoadTileTable must then read the tile table, and ReadTileRange walks the
 * requested rows and columns, setting the clip and destination in the record before ReadTile
 * fetches a tile and picks the raw, single-colour or JPEG path. JPEG tiles go through
 * TJPEGDECompressor, which decodes into a scratch tile and copies out the visible part. It
 * remembers which table the decoder last received, so the bytes it sends depend on the tiles
 * before.
 */
#include "flashpix/tiles.h"

#include "flashpix/errors.h"
#include "flashpix/names.h"
#include "frame/bytes/reader.h"
#include "frame/extensions.h"

namespace zv::flashpix {
namespace {

constexpr uint32_t kTileEntrySize = 16;
constexpr FourCC kInputPixels = "inpx"_cc;
constexpr FourCC kDisplayPixels = "dspx"_cc;
constexpr uint32_t kTileBandFlags = 0x1801;

enum TileCompression : uint32_t { kRaw = 0, kSingleColour = 1, kJPEG = 2 };

// Tile bytes go past the ring of sectors, which keeps the tables and the directory.
class [[nodiscard]] UncachedScope {
public:
    // The flag is global and the destructor sets it on rather than restoring an earlier value, so
    // scopes must not be nested.
    UncachedScope() { SetSectorCaching(false); }
    UncachedScope(const UncachedScope&) = delete;
    UncachedScope& operator=(const UncachedScope&) = delete;
    ~UncachedScope() { SetSectorCaching(true); }
};

// Copies from the tile's top left corner. That is enough because the band starts on a tile corner,
// so a tile is cut at its right and bottom edges alone.
void CopyPart(const uint8_t* tile, size_t pixelBytes, const TileTarget& target) {
    for (int y = 0; y < target.height; ++y) {
        std::copy_n(tile + size_t(y) * kTileSide * pixelBytes, target.width * pixelBytes,
                    target.dest + y * target.rowBytes);
    }
}

}  // namespace

// The property set is kept as a pointer and read again whenever a table is first needed, so it
// must outlive this object.
TJPEGDECompressor::TJPEGDECompressor(TFPX_OLEPropertySet* contents) : contents_(contents) {
    if (!contents) {
        error_ = kBadParameter;
        return;
    }
    if (std::unique_ptr<TFPX_OLEProperty> count; contents->FindProperty(0x03000002, &count)) {
        maxTable_ = count->GetULong();
    }
    // A table number has one byte in a tile's subtype and in the property id, so 255 is the
    // highest that can be addressed.
    if (maxTable_ >= 256) {
        error_ = kJPEGFailed;
        return;
    }
    // Indexed by table number. Slot 0 stays empty, because number 0 means that a tile comes
    // without a shared table.
    tables_.resize(maxTable_ + 1);
    ImageDesc fields{.codecType = "jpeg"_cc,
                     .vendorCode = kLibraryVendor,
                     .temporalQ = kNormalQuality,
                     .spatialQ = kNormalQuality,
                     .width = kTileSide,
                     .height = kTileSide,
                     .depth = 32};
    error_ = HostImgDescNew(fields, jpegDesc_.Out());
    if (error_ == kOk) error_ = HostCompOpenDefaultErr(kDecompressorType, "jpeg"_cc, decoder_.Out());
}

// Fetches a table on first use and copies it, since the property that holds the bytes is gone on
// return. An empty entry means not loaded yet, which is why an empty blob counts as missing. Table
// 2 is property 0x03020001.
Result TJPEGDECompressor::LoadTable(uint32_t table) {
    if (!tables_[table].empty()) return kOk;
    std::unique_ptr<TFPX_OLEProperty> property;
    if (!contents_->FindProperty(table << 16 | 0x03000001, &property)) return kMissing;
    const std::vector<uint8_t>* bytes = property->GetBlob();
    if (!bytes || bytes->empty()) return kMissing;
    tables_[table] = *bytes;
    return kOk;
}

// Tells the decoder, through extensions of the image description, which colour format goes in and
// which comes out. The old pair is removed first so that they do not pile up; on the first call
// there is none, hence the ignored results. The last values are stored after both additions
// succeed, so a failure is tried again with the next tile.
Result TJPEGDECompressor::Describe(uint32_t inpx, PixelFormat dspx) {
    if (inpx == lastInpx_ && dspx == lastDspx_) return kOk;
    Ignore(HostImgDescRemoveExtension(jpegDesc_, kInputPixels));
    Ignore(HostImgDescRemoveExtension(jpegDesc_, kDisplayPixels));
    TRY(AddWordExtension(jpegDesc_, kInputPixels, inpx));
    TRY(AddWordExtension(jpegDesc_, kDisplayPixels, dspx));
    lastInpx_ = inpx;
    lastDspx_ = dspx;
    return kOk;
}

// A decoder failure is reported through failed with kOk as the result, so that the caller can go
// on with the other tiles. Other errors come back as the result.
Result TJPEGDECompressor::DecodeTile(uint32_t inpx, uint32_t table, Bytes tile, FPXRegionRecord& record,
                                     bool* failed) {
    if (!jpegDesc_ || !decoder_) return kBadParameter;
    Bytes data = tile;
    if (table != 0 && table <= maxTable_) {
        TRY(LoadTable(table));
        // The decoder keeps the tables it was last given, so they are put in front of a tile only
        // when the number changes. With a 500-byte table and two 3000-byte tiles that use it, the
        // first call sends 3500 bytes and the second 3000.
        if (table != currentTable_) {
            joined_.assign(tables_[table].begin(), tables_[table].end());
            joined_.insert(joined_.end(), tile.begin(), tile.end());
            data = joined_;
            currentTable_ = table;
        }
    }
    TRY(Describe(inpx, record.WorkingFormat()));

    const int pixelBytes = record.bitsPerPixel / 8;
    // The decoder draws a whole tile here even if the band shows part of it. At 64 pixels a side
    // and 32 bits, that is 16384 bytes in rows of 256.
    decoded_.resize(size_t{kTileSide} * kTileSide * pixelBytes);
    params_.dataPtr = data.data();
    params_.bufferBytes = static_cast<int32_t>(data.size());
    params_.imageSerial = ++tilesSinceReset_;
    params_.bandFlags = kTileBandFlags;
    params_.dstPixMap = record.dstPixMap;
    params_.dstPixMap.pixelBase = decoded_.data();
    params_.dstPixMap.rowBytes = static_cast<int32_t>(kTileSide * pixelBytes);
    params_.dstPixMap.frameRect = HostRect::OfSize(kTileSide, kTileSide);
    params_.dstPixMap.pixelSize = record.bitsPerPixel;
    // The decoder is prepared once and then reused. If preparing fails, the count goes back to 0
    // so that the next tile prepares again.
    if (tilesSinceReset_ == 1) {
        params_.sequenceId = 0;
        params_.imageDesc = jpegDesc_;
        params_.firstRow = 0;
        params_.endRow = kTileSide;
        params_.bandFlags |= kQualityGiven;
        params_.capabilities = &caps_;
        params_.sourceArea = params_.bandRect = HostRect::OfSize(kTileSide, kTileSide);
        params_.matrix = &identity_;
        params_.accuracy = kNormalQuality;
        params_.decodeOptions = kKeepColorSpace;
        if (Call(decoder_, codec::PrepareDecompress, &params_) != kOk) {
            tilesSinceReset_ = 0;
            currentTable_ = -1;
            *failed = true;
            return kOk;
        }
    }
    params_.bandFlags = kTileBandFlags | kQualityGiven;
    if (Call(decoder_, codec::BandDecompress, &params_) != kOk) {
        // After a failure it is unknown which tables the decoder holds; -1 matches no table, so
        // the next tile that names one sends it again.
        currentTable_ = -1;
        *failed = true;
        return kOk;
    }
    CopyPart(decoded_.data(), pixelBytes, TargetOf(record));
    return kOk;
}

TSubImageObject::TSubImageObject(TFPX_OLEStorage* source, uint32_t level, const ResolutionInfo& info)
    : info_(info) {
    if (!source) {
        error_ = kBadParameter;
        return;
    }
    std::array<uint32_t, 9> fields{};
    bool isRead = source->OpenStorage(FPXNameResolution(level), &resolution_) &&
                  resolution_->OpenStream(FPXNameSubimageHeader(0), &header_) &&
                  resolution_->OpenStream(FPXNameSubimageData(0), &data_) && header_->SeekTo(0, 0);
    // Once a step has failed, the remaining reads are skipped, and nothing is used from a header
    // that was read in part.
    for (uint32_t& field : fields) isRead = isRead && header_->ReadU32(&field);
    if (!isRead) {
        error_ = kMissing;
        return;
    }
    const auto [headerLength, width, height, tileCount, tileWidth, tileHeight, channels, tableOffset,
                entryLength] = fields;
    if (tileWidth != kTileSide || tileHeight != kTileSide) {
        error_ = kBadTileSize;
        return;
    }
    if (entryLength != kTileEntrySize) {
        error_ = kWrongSize;
        return;
    }
    // Rounded up, so a partial tile at the edge counts: a width of 100 with 64-pixel tiles gives 2
    // per row.
    tilesPerRow_ = (width + kTileSide - 1) / kTileSide;
    tileRows_ = (height + kTileSide - 1) / kTileSide;
    tileCount_ = tilesPerRow_ == 0 || tileRows_ == 0 ? 0 : tileCount;
    tableOffset_ = tableOffset;
}

// Must succeed before ReadTileRange, since ReadTile refuses to work without the table. Later calls
// return at once.
Result TSubImageObject::LoadTileTable() {
    if (tableLoaded_) return kOk;
    const uint64_t bytes = uint64_t{tileCount_} * kTileEntrySize;
    if (bytes >= 0x80000000) return kOutOfMemory;
    // Checked before the allocation, so a wrong tile count cannot ask for more memory than the
    // stream could fill.
    if (uint64_t{tableOffset_} + bytes + TFPX_OLEStream::kBase > header_->StreamSize()) return kMissing;
    std::vector<uint8_t> table(bytes);
    if (tileCount_ > 0 && (!header_->SeekTo(tableOffset_, 0) || !header_->ReadBytes(table))) return kMissing;
    ByteReader reader(table, std::endian::little);
    tileTable_.resize(tileCount_);
    // Braced values are evaluated from left to right, so the four reads follow the order of the
    // words in the file.
    for (TileEntry& entry : tileTable_) entry = {reader.U32(), reader.U32(), reader.U32(), reader.U32()};
    tableLoaded_ = true;
    return kOk;
}

Result TSubImageObject::ReadTileRange(FPXRegionRecord& record, const std::optional<Colour3>& constant) {
    bool failed = false;
    const int pixelBytes = record.bitsPerPixel / 8;
    for (int row = record.firstTileRow; row < record.endTileRow; ++row) {
        for (int column = record.firstTileColumn; column < record.endTileColumn; ++column) {
            const int top = (row - record.firstTileRow) * int{kTileSide};
            const int left = (column - record.firstTileColumn) * int{kTileSide};
            const HostRect& band = record.bandRect;
            // Tiles wholly outside the band are skipped before the check against the image, so a
            // range may run past the image as long as the excess is not visible.
            if (top >= band.bottom || left >= band.right) continue;
            record.tileClip = HostRect::Of(std::max<int>(top, band.top), std::max<int>(left, band.left),
                                           std::min<int>(top + kTileSide, band.bottom),
                                           std::min<int>(left + kTileSide, band.right));
            if (record.tileClip.IsEmpty()) continue;
            if (row < 0 || column < 0 || uint32_t(row) >= tileRows_ || uint32_t(column) >= tilesPerRow_) {
                return kWrongSize;
            }
            // In a band 150 pixels wide, the tile at left 128 is clipped to 22 columns, which
            // leaves 42 to skip.
            record.tileSkipColumns = static_cast<int16_t>(kTileSide - record.tileClip.Width());
            record.tileDest = record.bandBase + size_t(pixelBytes) * left + size_t(top) * record.rowBytes;
            TRY(ReadTile(uint32_t(row) * tilesPerRow_ + uint32_t(column), record, constant, &failed));
        }
    }
    return failed ? kJPEGFailed : kOk;
}

Result TSubImageObject::ReadTile(uint32_t number, FPXRegionRecord& record,
                                 const std::optional<Colour3>& constant, bool* failed) {
    if (!tableLoaded_ || number >= tileCount_) return kWrongSize;
    const uint32_t mode = info_.mode.pixelMode;
    // These modes have no opacity to read from the tile, so the constant replaces it without
    // touching the data stream.
    if (constant && OneOf(mode, kModeYCC, kModeRGB)) {
        FillConstant(*constant, TargetOf(record));
        return kOk;
    }
    const TileEntry& entry = tileTable_[number];
    if (entry.size > 0x7FFFFFFF) return kOutOfMemory;
    // An entry without data is valid only as a single colour at offset 0; the colour is in the
    // subtype.
    if (entry.size == 0) {
        if (entry.type != kSingleColour || entry.offset != 0) return kBadParameter;
        return DrawSingleColour(entry.subtype, record, constant);
    }
    // Summed in 64 bits so that a large offset cannot wrap, and checked before the buffer grows to
    // the entry's size.
    if (uint64_t{entry.offset} + entry.size + TFPX_OLEStream::kBase > data_->StreamSize()) return kMissing;
    tileBuffer_.resize(entry.size);
    if (!data_->SeekTo(entry.offset, 0)) return kMissing;
    {
        const UncachedScope uncached;
        if (!data_->ReadBytes(tileBuffer_)) return kMissing;
    }
    switch (entry.type) {
        case kRaw: return DrawRaw(tileBuffer_, record, constant);
        case kSingleColour: return DrawSingleColour(entry.subtype, record, constant);
        case kJPEG: {
            if (!jpegDecoder_) return kJPEGFailed;
            // The subtype's top byte is the table number and the next one the colour conversion.
            // 0x02010000 means table 2 and conversion 1, so an RGB tile is handed to the decoder
            // as YCC.
            const uint32_t conversion = entry.subtype >> 16 & 0xFF;
            uint32_t inpx = mode;
            if (conversion == 1) {
                if (!OneOf(mode, kModeRGB, kModeRGBA)) return kJPEGFailed;
                inpx = mode == kModeRGB ? kModeYCC : kModeYCCA;
            } else if (conversion != 0) {
                return kJPEGFailed;
            }
            TRY(jpegDecoder_->DecodeTile(inpx, entry.subtype >> 24, tileBuffer_, record, failed));
            // Plain YCC and RGB have returned above, so this draws over a tile that had to be
            // decoded first.
            if (constant) FillConstant(*constant, TargetOf(record));
            return kOk;
        }
        default: return kBadCompression;
    }
}

Result TSubImageObject::DrawRaw(Bytes tile, const FPXRegionRecord& record,
                                const std::optional<Colour3>& constant) const {
    const uint32_t bits = info_.mode.bitsPerPixel;
    if (!OneOf(bits, 8, 24, 32)) return kBadParameter;
    // Rows are read at full tile width whatever the clip, so a whole tile must be there: 12288
    // bytes for 64 by 64 pixels at 24 bits.
    if (tile.size() < size_t{kTileSide} * kTileSide * bits / 8) return kWrongSize;
    const TileTarget target = TargetOf(record);
    const bool to32 = record.bitsPerPixel == 32;
    switch (info_.mode.pixelMode) {
        case kModeYCC:
        case kModeRGB:
            if (!to32 || bits != 24) return kBadParameter;
            CopyRgb24(tile.data(), target);
            return kOk;
        case kModeYCCA:
        case kModeRGBA:
            if (!to32 || bits != 32) return kBadParameter;
            // The tile's bytes are still passed along, because the opacity comes from them while
            // the colour comes from the constant.
            if (constant) {
                const bool isYcc = info_.mode.pixelMode == kModeYCCA;
                FillConstantWithOpacity(isYcc ? YccConstant(*constant) : RgbConstant(*constant), tile.data(),
                                        target);
            } else {
                CopyFourChannel(tile.data(), target);
            }
            return kOk;
        case kModeGrey:
            if (bits != 8) return kBadParameter;
            if (record.WorkingFormat() == 32 && to32) CopyGreyTo32(tile.data(), target);
            if (record.WorkingFormat() == 8 && !to32) CopyGreyTo8(tile.data(), target);
            return kOk;
        default: return kUnsupportedColour;
    }
}

Result TSubImageObject::DrawSingleColour(uint32_t subtype, const FPXRegionRecord& record,
                                         const std::optional<Colour3>& constant) const {
    // Channels lie in the subtype from the low byte up: 0x00332211 gives 0x11, 0x22, 0x33, and an
    // RGB pixel of 255, 0x11, 0x22, 0x33 with opacity first.
    const std::array<uint8_t, 4> c{uint8_t(subtype), uint8_t(subtype >> 8), uint8_t(subtype >> 16),
                                   uint8_t(subtype >> 24)};
    const uint32_t mode = info_.mode.pixelMode;
    const TileTarget target = TargetOf(record);
    // Grey drawn as 8-bit grey, where 0 is white.
    if (mode == kModeGrey && record.bitsPerPixel == 8) {
        for (int y = 0; y < target.height; ++y)
            std::fill_n(target.dest + y * target.rowBytes, target.width, 255 - c[0]);
        return kOk;
    }
    if (record.bitsPerPixel != 32) return kBadParameter;
    std::array<uint8_t, 4> pixel;
    switch (mode) {
        case kModeYCC:
        case kModeRGB: pixel = {255, c[0], c[1], c[2]}; break;
        case kModeYCCA:
        case kModeRGBA: pixel = {c[3], c[0], c[1], c[2]}; break;
        case kModeGrey: pixel = {255, c[0], c[0], c[0]}; break;
        case kModeAlpha: pixel = {c[0], 0, 0, 0}; break;
        default: return kUnsupportedColour;
    }
    if (constant && OneOf(mode, kModeYCCA, kModeRGBA)) {
        const std::array<int, 3> value = mode == kModeYCCA ? YccConstant(*constant) : RgbConstant(*constant);
        // Index 0 is skipped to keep the tile's own opacity. The clamp stops a value outside 0 to
        // 255 from wrapping when it is narrowed to a byte.
        for (int i = 0; i < 3; ++i) pixel[1 + i] = static_cast<uint8_t>(std::clamp(value[i], 0, 255));
    }
    FillPixel(pixel, target);
    return kOk;
}

}  // namespace zv::flashpix
