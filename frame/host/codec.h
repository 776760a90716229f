// Image codecs: the records that the host hands them, and their selectors.
#pragma once

#include "frame/host/dialogs.h"
#include "frame/host/drawing.h"
#include "frame/host/image_desc.h"
#include "frame/host/math.h"

namespace zv {

inline constexpr FourCC kCompressorType = "imco"_cc;
inline constexpr FourCC kDecompressorType = "imdc"_cc;

enum class ProgressMessage : int16_t { kBegin, kUpdate, kEnd };

// A failure in answer to kUpdate stops the work.
using ProgressHook = CallbackPair<Result (*)(ProgressMessage message, Fixed fraction, void* refCon)>;

// Makes `bytes` bytes, at most kMaxLoadBytes, readable from where `*data` points, and may move them and the
// pointer to do so. With a null `data` it skips that far, also backwards, from where the last request
// pointed, and the next request gets a fresh pointer; a skip of 0 goes back to the start.
using DataLoadHook = CallbackPair<Result (*)(const uint8_t** data, int32_t bytes, void* refCon)>;
inline constexpr int32_t kMaxLoadBytes = 32768;

// Takes a filled output buffer. With a null `buffer` it moves the output position by `bytes` instead.
using DataFlushHook = CallbackPair<Result (*)(const uint8_t* buffer, int32_t bytes, void* refCon)>;

using CompletionHook = CallbackPair<void (*)(Result result, uint32_t flags, void* refCon)>;

struct CodecInfoRecord {
    CodecName name{};
    int16_t version = 0;  // goes into the descriptions of what the codec compresses
    int16_t revision = 0;
    FourCC vendorCode = 0;
    std::array<DepthCode, 16> depths{};  // those it takes, ended by 0
};
static_assert(sizeof(CodecInfoRecord) == 72);

// capsFlags. The host acts on the first two; the others are for the record.
inline constexpr uint32_t kCapsScales = 0x1;
inline constexpr uint32_t kCapsBlends = 0x10;
inline constexpr uint32_t kCapsRequestsBuffer = 0x40;
inline constexpr uint32_t kCapsClipsToRect = 0x100;
inline constexpr uint32_t kCapsRemapsColors = 0x200;
inline constexpr uint32_t kCapsConvertsColorSpace = 0x800;
inline constexpr uint32_t kCapsReadsDestination = 0x400000;
inline constexpr uint32_t kCapsWholeImageOnly = 0x800000;
inline constexpr uint32_t kCapsRevisitsRows = 0x8000000;

struct CodecCapsRecord {
    uint32_t capsFlags = 0;
    DepthCode wantedPixelSize = 0;
    int16_t padWidth = 0;
    int16_t padHeight = 0;
    int16_t bandRowsMin = 0;
    int16_t bandRowsStep = 0;
};

// bandFlags.
inline constexpr uint32_t kFirstBand = 0x1;
inline constexpr uint32_t kLastBand = 0x2;
inline constexpr uint32_t kQualityGiven = 0x4;
inline constexpr uint32_t kClipGiven = 0x40;
inline constexpr uint32_t kClipWithheld = 0x1000;

struct BandEncodeParams {
    uint32_t sequenceId = 0;
    ImageDescHandle imageDesc{};
    uint8_t* dataPtr = nullptr;
    int32_t bufferBytes = 0;
    int32_t firstRow = 0;
    int32_t endRow = 0;
    uint32_t bandFlags = 0;
    CodecCapsRecord* capabilities = nullptr;
    ProgressHook progressHook{};
    DataFlushHook dataFlushHook{};
    PixMap srcPixMap{};
    uint32_t spatialQuality = 0;
    uint32_t bandResultWord = 0;
    uint32_t encodeWidth = 0;
    uint32_t encodeHeight = 0;
    PixelFormat encodePixelFormat = 0;  // when PrepareCompress sets it, it goes before wantedPixelSize
};

// In decodeOptions; the other bits are the GraphicsMode of a blend, or 0.
inline constexpr uint16_t kKeepColorSpace = 0x40;

// The host keeps one record through all bands of an image, so what a codec leaves in it stays.
struct BandDecodeParams {
    uint32_t sequenceId = 0;
    ImageDescHandle imageDesc{};  // with a dataLoadHook, its dataSize is the true size of the data
    const uint8_t* dataPtr = nullptr;
    int32_t bufferBytes = 0;  // readable at dataPtr
    uint32_t imageSerial = 0;
    int32_t firstRow = 0;
    int32_t endRow = 0;
    uint32_t bandFlags = 0;
    CodecCapsRecord* capabilities = nullptr;
    ProgressHook progressHook{};
    CompletionHook completionHook{};
    DataLoadHook dataLoadHook{};
    Port dstPort = nullptr;  // its rectangle is the whole output of the codec, padding included
    PixMap dstPixMap{};
    Region clipRegion = nullptr;
    HostRect sourceArea{};
    const HostMatrix* matrix = nullptr;
    uint32_t accuracy = 0;
    uint16_t decodeOptions = 0;
    MatrixKind matrixKind = MatrixKind::kIdentity;
    HostRect bandRect{};
    Handle colorSpaceInfo = nullptr;  // the codec's own: the PixelFormats it can write, ended by 0
    uint32_t requestedBufferWidth = 0;
    uint32_t requestedBufferHeight = 0;
    HostRect requestedRect{};  // the part of the requested buffer that shows sourceArea
};

// What the base decompressor gives a sub-codec for one band.
struct BandDrawRecord {
    uint8_t* destBase = nullptr;
    int32_t destRowBytes = 0;
    const uint8_t* dataPtr = nullptr;
    DataLoadHook dataLoadHook{};
    void* privateRecord = nullptr;  // zeros, of the size that the sub-codec asked for
    uint32_t isSelfContained = 0;   // the band needs no earlier image
};

struct SubCodecRecordInfo {
    uint32_t privateRecordSize = 0;
    bool canRunAhead = false;
};

struct SettingsPanelSize {
    int16_t height = -1;
    int16_t width = -1;  // -1: any
};

// Reports a finished band to whoever waits for it.
inline constexpr uint32_t kSourceAndDestinationDone = 3;
void HostImgDecompressDone(uint32_t sequenceId, Result result, uint32_t flags, const CompletionHook& hook);

namespace codec {
inline constexpr Selector<0, CodecInfoRecord*> CodecInfo;
// (source, bounds, depth, out spatial quality, out temporal quality, out time)
inline constexpr Selector<1, const PixMap*, const HostRect*, DepthCode, uint32_t*, uint32_t*, uint32_t*>
    CompressionTimeAndQuality;
// (source, bounds, depth, quality, out size)
inline constexpr Selector<2, const PixMap*, const HostRect*, DepthCode, uint32_t, uint32_t*>
    MaxCompressedSize;
inline constexpr Selector<3, BandEncodeParams*> PrepareCompress;
inline constexpr Selector<4, BandEncodeParams*> BandCompress;
inline constexpr Selector<5, BandDecodeParams*> PrepareDecompress;
inline constexpr Selector<6, BandDecodeParams*> BandDecompress;
inline constexpr Selector<7, uint32_t> StatusCheck;
// (description, data, bytes at data, loading procedure or null, out size)
inline constexpr Selector<8, ImageDescHandle, const uint8_t*, int32_t, const DataLoadHook*, uint32_t*>
    CompressedImageSize;
inline constexpr Selector<9> UnsupportedQuery9;
inline constexpr Selector<10> UnsupportedQuery10;
inline constexpr Selector<11, Handle, const HostRect*, ModalFilterProc> SettingsDialog;
inline constexpr Selector<12, Handle> SaveSettings;
inline constexpr Selector<13, Handle> LoadSettings;
inline constexpr Selector<16, ImageDescHandle, bool*> CompareDescriptions;
inline constexpr Selector<18, void*> FreeImageBuffer;
inline constexpr Selector<20, BandDecodeParams*> NewImageBuffer;
inline constexpr Selector<26, Handle*> SettingsText;

// A panel's items follow the item `first` of the caller's dialog. The caller opens the codec's resource file.
inline constexpr Selector<46, Handle*, const SettingsPanelSize*> GetSettingsPanelItems;
inline constexpr Selector<47, Dialog, int16_t> InstallSettingsPanel;
inline constexpr Selector<48, Dialog, int16_t, const DialogEvent*, int16_t*, bool*> SettingsPanelEvent;
inline constexpr Selector<49, Dialog, int16_t, int16_t> SettingsPanelItemHit;
inline constexpr Selector<50, Dialog, int16_t> RemoveSettingsPanel;
inline constexpr Selector<51, bool*> SettingsPanelValid;

inline constexpr Selector<256, uint16_t> SetWriteFileHeader;             // the BMP compressor only
inline constexpr Selector<260, ImageDescHandle, Handle*> MakeTIFFBlock;  // the TIFF codec only

// What the base decompressor asks of its target.
inline constexpr Selector<512, BandDecodeParams*> Preflight;
inline constexpr Selector<513, SubCodecRecordInfo*> GetDecompressRecordSize;
inline constexpr Selector<514, BandDecodeParams*, BandDrawRecord*, uint32_t> BeginBand;
inline constexpr Selector<515, BandDrawRecord*> DrawBand;
inline constexpr Selector<516, BandDrawRecord*, Result, uint32_t> EndBand;  // also after a failed BeginBand
inline constexpr Selector<517> SubCodecNotice1;
inline constexpr Selector<518> SubCodecNotice2;
}  // namespace codec

// The data compressor, 'dcom'/'zlib'. It advances the stream's two spans past what it has used.
struct DeflateStream {
    Bytes input;
    MutableBytes output;
};

namespace data_compressor {
inline constexpr Selector<7, DeflateStream*, bool, bool*> CompressChunk;  // (stream, finish, out done)
}

}  // namespace zv
