// The TIFF writer (TIFF 6.0): a pixel map becomes a complete file, or the directories alone become the
// structure that an Exif segment carries.
#pragma once

#include <optional>

#include "frame/bytes/output_sink.h"
#include "frame/host/codec.h"
#include "frame/host/user_data.h"
#include "frame/pixel_rows.h"
#include "tiff/directories.h"
#include "tiff/settings.h"

namespace zv::tiff {

// What the writer reads of the codec's settings. The handles and the list stay the codec's.
struct WriterSettings {
    uint32_t compression = kPackBitsCompression;
    bool isBigEndian = true;
    Handle profile = nullptr;
    UserData metadata = nullptr;
    uint32_t metadataBytes = 0;  // of the flattened list
    bool writesExif = false;
    Handle rgbThumbnail = nullptr;  // rows of RGB bytes, as rgbThumbnailInfo says
    TIFFThumbnailInfo rgbThumbnailInfo{};
    Handle jpegThumbnail = nullptr;  // a JPEG interchange stream, written only with Exif
    uint32_t sizeEstimate = 0;       // of the room needed beyond the pixel data
};

// The most that the strips of an image can take: PackBits adds a byte for every 128, and one more a row.
uint64_t TIFFWorstStripBytes(uint32_t bitsPerPixel, uint32_t width, uint32_t height);

// Order of header, directories and strips in the output.
enum class TIFFLayoutMode {
    kIFDsFirst,      // uncompressed: every strip's size is known beforehand
    kMeasureFirst,   // PackBits in one band through a data-unloading procedure: encoded twice, written in
                     // order
    kIFDsAfterData,  // PackBits otherwise: the strips first, then the header and directories before them
};

// The state of one compression, and the row buffers, which last from one compression to the next.
class TIFFWriter {
public:
    Result PrepareCompress(BandEncodeParams& params) const;
    Result BandCompress(const WriterSettings& settings, BandEncodeParams& params);
    // A TIFF structure without image data; the description gives only the resolution.
    Result MakeTIFFBlock(const WriterSettings& settings, ImageDescHandle desc, Handle& out);

private:
    struct Image {
        PixelFormat format = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t bitsPerPixel = 0;
        uint32_t samplesPerPixel = 0;
        uint32_t bitsPerSample = 0;
        uint32_t photometric = 0;
        uint32_t compression = kNoCompression;
        uint32_t rowsPerStrip = 0;
        uint32_t stripCount = 0;
        uint32_t stripRowBytes = 0;
        bool hasAlpha = false;
        bool isAssociated = false;  // the alpha is written associated: the colours premultiplied by it
    };

    Result BuildIFDs(const WriterSettings& settings, ImageDescHandle desc, PixelFormat format,
                     bool hasUnloader, bool moreBandsFollow, bool isStructureOnly);
    Result PrepareImage(const WriterSettings& settings, const ImageDesc& desc, PixelFormat format);
    Result AddMainEntries(const WriterSettings& settings, ImageDescHandle desc, bool isStructureOnly);
    Result AddMetadataEntries(const WriterSettings& settings);
    Result AddThumbnailDirectory(const WriterSettings& settings, const ImageDesc& desc);

    Result WriteBand(const WriterSettings& settings, OutputSink& sink, BandEncodeParams& params);
    Result WriteStrips(const WriterSettings& settings, OutputSink* sink, ConstPixelRows rows,
                       uint32_t firstRow, uint32_t endRow, bool records);
    void ConvertRow(const WriterSettings& settings, const uint8_t* source);
    void PrecomputeStrips();
    void Release();

    Image image_;
    TIFFLayoutMode layoutMode_ = TIFFLayoutMode::kIFDsFirst;
    Directories directories_;
    size_t mainIFD_ = 0;
    std::optional<size_t> thumbnailIFD_;
    std::optional<OutputSink> sink_;  // from the first band to the last
    HostArray<uint8_t> rowBuffer_;
    HostArray<uint8_t> packBuffer_;
};

}  // namespace zv::tiff
