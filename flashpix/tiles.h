// Resolution levels: a storage per level with a header stream (the size and a table of 64x64 tiles) and a
// data stream. A tile is raw, one colour, or JPEG data, perhaps behind tables kept in the Image Contents.
#pragma once

#include "flashpix/colour.h"
#include "flashpix/property_set.h"

namespace zv::flashpix {

inline constexpr uint32_t kTileSide = 64;

struct ResolutionInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelModeRecord mode;
};

// Decodes JPEG tiles through the host's JPEG decompressor, which gets 'inpx' (how to read the tile's
// channels) and 'dspx' (the working format to write) with the tile's description.
class TJPEGDECompressor {
public:
    // Reads the number of tables; error() tells whether it could be made.
    explicit TJPEGDECompressor(TFPX_OLEPropertySet* contents);

    Result error() const { return error_; }
    void Reset() {
        tilesSinceReset_ = 0;
        currentTable_ = -1;
    }
    // Draws the tile's part in `tileClip`. A tile that the decoder refuses is left undrawn and counted in
    // `failed`.
    Result DecodeTile(uint32_t inpx, uint32_t table, Bytes tile, FPXRegionRecord& record, bool* failed);

private:
    Result LoadTable(uint32_t table);
    Result Describe(uint32_t inpx, PixelFormat dspx);

    Result error_ = kOk;
    TFPX_OLEPropertySet* contents_;
    uint32_t maxTable_ = 0;
    std::vector<std::vector<uint8_t>> tables_;  // empty until loaded
    int64_t currentTable_ = -1;
    OwnedDesc jpegDesc_;
    OwnedInstance decoder_;
    uint32_t tilesSinceReset_ = 0;
    HostMatrix identity_;
    CodecCapsRecord caps_;
    BandDecodeParams params_;
    uint32_t lastInpx_ = 0;
    PixelFormat lastDspx_ = 0;
    std::vector<uint8_t> joined_;
    std::vector<uint8_t> decoded_;  // one tile, whole, before its part is copied
};

class TSubImageObject {
public:
    TSubImageObject(TFPX_OLEStorage* source, uint32_t level, const ResolutionInfo& info);

    Result error() const { return error_; }
    Result LoadTileTable();
    void SetJpegDecoder(TJPEGDECompressor* decoder) { jpegDecoder_ = decoder; }

    // Every tile of the record's range that meets its band. A JPEG tile that fails leaves a hole, and the
    // read goes on to answer kJPEGFailed at the end.
    Result ReadTileRange(FPXRegionRecord& record, const std::optional<Colour3>& constant);

private:
    Result ReadTile(uint32_t number, FPXRegionRecord& record, const std::optional<Colour3>& constant,
                    bool* failed);
    Result DrawRaw(Bytes tile, const FPXRegionRecord& record, const std::optional<Colour3>& constant) const;
    Result DrawSingleColour(uint32_t subtype, const FPXRegionRecord& record,
                            const std::optional<Colour3>& constant) const;

    struct TileEntry {
        uint32_t offset;
        uint32_t size;
        uint32_t type;
        uint32_t subtype;
    };

    Result error_ = kOk;
    uint32_t tileCount_ = 0;
    uint32_t tableOffset_ = 0;
    uint32_t tileRows_ = 0;
    uint32_t tilesPerRow_ = 0;
    ResolutionInfo info_;
    std::vector<TileEntry> tileTable_;
    bool tableLoaded_ = false;
    std::unique_ptr<TFPX_OLEStorage> resolution_;
    std::unique_ptr<TFPX_OLEStream> header_;
    std::unique_ptr<TFPX_OLEStream> data_;
    TJPEGDECompressor* jpegDecoder_ = nullptr;
    std::vector<uint8_t> tileBuffer_;
};

}  // namespace zv::flashpix
