// The image data: rows converted to TIFF's samples, in strips of about 8 KB, uncompressed or PackBits
// (TIFF 6.0, section 9), in one of three orders of header, directories and strips.
#include <cstring>

#include "frame/bytes/packbits.h"
#include "frame/codec_support.h"
#include "frame/pixel_convert.h"
#include "tiff/writer.h"

namespace zv::tiff {
namespace {

// Carries a picture from the codec's band calls to the output as TIFF strips. BandCompress keeps
// one sink alive from the first band to the last, WriteBand has the directories built on the first
// band and decides when they are written, and WriteStrips sends the rows through ConvertRow and,
// if asked, PackBits. The bands share image_, rowBuffer_ and directories_, so the first band must
// come before the others. directories_.dataEnd is the running file position of the next strip.
constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;

// The host has 16-bit samples big-endian, and its alpha first.
void CopySamples(const uint8_t* source, uint8_t* row, size_t bytes, bool isLittleEndian) {
    std::memcpy(row, source, bytes);
    if (!isLittleEndian) return;
    for (size_t at = 0; at + 1 < bytes; at += 2) std::swap(row[at], row[at + 1]);
}

// Of 16-bit samples; the colours premultiplied when they are to be associated with the alpha.
void MoveAlphaLast(const uint8_t* source, uint8_t* row, size_t pixels, size_t colours, bool isAssociated,
                   bool isLittleEndian) {
    const size_t pixelSize = 2 * (colours + 1);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* pixel = source + i * pixelSize;
        // The bytes AARRGGBB become RRGGBBAA, still big-endian; the two buffers must not overlap.
        std::rotate_copy(pixel, pixel + 2, pixel + pixelSize, row + i * pixelSize);
    }
    // Premultiplying comes before the byte swap, on samples still in the host's order.
    if (isAssociated)
        PremultiplyPixels(row, pixels, {.colours = colours, .sampleBytes = 2, .isAlphaFirst = false});
    CopySamples(row, row, pixels * pixelSize, isLittleEndian);
}

}  // namespace

// Leaves the row in rowBuffer_, where the next call overwrites it. Byte order matters only to the
// 16-bit formats.
void TIFFWriter::ConvertRow(const WriterSettings& settings, const uint8_t* source) {
    uint8_t* row = rowBuffer_.data();
    const bool isLittle = !settings.isBigEndian;
    const bool isAssociated = image_.isAssociated;
    switch (image_.format) {
        case 24: PackRGB(source, row, image_.width); break;
        case 32:
            PackRGBA(source, row, image_.width);
            if (isAssociated) PremultiplyPixels(row, image_.width, {.isAlphaFirst = false});
            break;
        case kARGB64: MoveAlphaLast(source, row, image_.width, 3, isAssociated, isLittle); break;
        case kAlphaGrey16: MoveAlphaLast(source, row, image_.width, 1, isAssociated, isLittle); break;
        case kGrey16:
        case kRGB48: CopySamples(source, row, image_.stripRowBytes, isLittle); break;
        default: std::memcpy(row, source, image_.stripRowBytes); break;
    }
}

void TIFFWriter::PrecomputeStrips() {
    uint32_t offset = directories_.DataStart();
    for (uint32_t strip = 0; strip < image_.stripCount; ++strip) {
        // The last strip may be short: 100 rows at 27 a strip make strips of 27, 27, 27 and 19
        // rows.
        const uint32_t rows = std::min(image_.rowsPerStrip, image_.height - strip * image_.rowsPerStrip);
        const uint32_t size = rows * image_.stripRowBytes;
        Ignore(directories_.SetEntryData(mainIFD_, kStripOffsets, strip, &offset, 1));
        Ignore(directories_.SetEntryData(mainIFD_, kStripByteCounts, strip, &size, 1));
        offset += size;
    }
}

// Without a sink only counts. With `records` the strips' places go into the directory.
Result TIFFWriter::WriteStrips(const WriterSettings& settings, OutputSink* sink, ConstPixelRows rows,
                               uint32_t firstRow, uint32_t endRow, bool records) {
    // Strips are numbered by division, so a band must start on a strip boundary: at 27 rows a
    // strip, row 54 starts strip 2 and row 50 is refused.
    if (firstRow % image_.rowsPerStrip != 0) return kBadParameter;
    if (!OneOf(image_.compression, kNoCompression, kPackBitsCompression)) return kBadParameter;
    for (uint32_t row = firstRow, strip = firstRow / image_.rowsPerStrip; row < endRow; ++strip) {
        const uint32_t stripEnd = std::min(endRow, row + image_.rowsPerStrip);
        uint64_t count = 0;
        for (; row < stripEnd; ++row) {
            ConvertRow(settings, rows[row]);
            Bytes bytes = rowBuffer_.Span().first(image_.stripRowBytes);
            // Each row is packed by itself, as TIFF lets no run cross a row.
            if (image_.compression == kPackBitsCompression) bytes = PackBits(bytes, packBuffer_.Span());
            if (sink) TRY(sink->Write(bytes));
            count += bytes.size();
        }
        if (count > kMaxBlockSize - directories_.dataEnd) return kCodecFailed;
        if (records) {
            // dataEnd is still the start of this strip here; it moves on only after both entries
            // are set.
            TRY(directories_.SetEntryData(mainIFD_, kStripOffsets, strip, &directories_.dataEnd, 1));
            const auto size = static_cast<uint32_t>(count);
            TRY(directories_.SetEntryData(mainIFD_, kStripByteCounts, strip, &size, 1));
        }
        directories_.dataEnd += count;
    }
    return kOk;
}

Result TIFFWriter::PrepareCompress(BandEncodeParams& params) const {
    TRY(PixelFormatBitDepth(params.imageDesc->depth, params.srcPixMap.Format(),
                            &params.capabilities->wantedPixelSize, &params.encodePixelFormat, nullptr));
    AskForOneBand(*params.capabilities, *params.imageDesc);
    return kOk;
}

Result TIFFWriter::WriteBand(const WriterSettings& settings, OutputSink& sink, BandEncodeParams& params) {
    const ImageDesc& desc = *params.imageDesc;
    PixelFormat format = params.srcPixMap.Format();
    // A 32-bit source of an RGB image is written without its alpha, an 8-bit one of a grey image as grey.
    for (const auto& [source, depth] :
         {std::pair<PixelFormat, DepthCode>{32, 24}, {8, 40}, {4, 36}, {2, 34}}) {
        // No depth in the list is also a source, so at most one pair applies: an 8-bit source with
        // depth 40 becomes 40.
        if (format == source && desc.depth == depth) format = depth;
    }
    ConstPixelRows rows;
    TRY(GetSourceRows(params, &rows));
    if (params.firstRow < 0 || params.endRow < params.firstRow || params.endRow > desc.height)
        return kBadParameter;
    const std::endian order = settings.isBigEndian ? std::endian::big : std::endian::little;

    if (params.bandFlags & kFirstBand) {
        params.imageDesc->dataSize = 0;
        TRY(BuildIFDs(settings, params.imageDesc, format, bool(params.dataFlushHook),
                      !(params.bandFlags & kLastBand), false));
        if (layoutMode_ == TIFFLayoutMode::kIFDsFirst) {
            PrecomputeStrips();
            TRY(directories_.WriteHeaderAndIFDs(sink, order));
        } else if (layoutMode_ == TIFFLayoutMode::kIFDsAfterData) {
            TRY(sink.WriteZeros(directories_.DataStart()));  // the header and directories go here at the end
        }
    }
    // The conversion and rowBuffer_ were set up for the first band's format, so a later band
    // cannot change it.
    if (format != image_.format) return kBadParameter;

    // The rows are converted and packed twice: once to learn the strips' places for the
    // directories, then again for the output.
    if (layoutMode_ == TIFFLayoutMode::kMeasureFirst) {
        TRY(WriteStrips(settings, nullptr, rows, params.firstRow, params.endRow, true));
        TRY(directories_.WriteHeaderAndIFDs(sink, order));
        // Back to the start, or the size check in the second pass would count the strips twice.
        directories_.dataEnd = directories_.DataStart();
    }
    TRY(WriteStrips(settings, &sink, rows, params.firstRow, params.endRow,
                    layoutMode_ == TIFFLayoutMode::kIFDsAfterData));
    if (!(params.bandFlags & kLastBand)) return kOk;

    if (layoutMode_ == TIFFLayoutMode::kIFDsAfterData) {
        // The front must still have the size of the zeros written on the first band, or it would
        // not end where the strips begin.
        HostArray<uint8_t> front;
        TRY(front.Allocate(directories_.DataStart()));
        OutputSink frontSink(front.Span());
        TRY(directories_.WriteHeaderAndIFDs(frontSink, order));
        TRY(sink.Patch(0, front.Span()));
    }
    TRY(sink.Flush());
    return kOk;
}

Result TIFFWriter::BandCompress(const WriterSettings& settings, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    if (params.bandFlags & kFirstBand) {
        Release();
        sink_.emplace(params);
    }
    // Without a sink no first band has come, or the picture has already ended or failed.
    if (!sink_) return kBadParameter;
    const Result result = WriteBand(settings, *sink_, params);
    if (result == kOk && !(params.bandFlags & kLastBand)) return kOk;
    // Taken before Release destroys the sink; the result is returned only after that, so a failure
    // frees the state too.
    const size_t size = sink_->Size();
    Release();
    TRY(result);
    FinishCompressedBand(params, size);
    return kOk;
}

// Rows are packed singly, so the bound is taken per row; 10 pixels of 1 bit round up to 2 bytes.
uint64_t TIFFWorstStripBytes(uint32_t bitsPerPixel, uint32_t width, uint32_t height) {
    return PackBitsBound((uint64_t{bitsPerPixel} * width + 7) >> 3) * height;
}

}  // namespace zv::tiff
