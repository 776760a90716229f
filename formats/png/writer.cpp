/*
 * Writes the signature, the header chunks, the image data and IEND, in that order. For the image
 * data each row of each pass is gathered if the pass skips columns, converted to PNG samples
 * inside the filter's buffer, filtered, and passed to one deflater, whose output leaves as IDAT
 * chunks. WorstImageDataSize walks the same passes to bound the size without any pixels.
 */
#include "formats/png/writer.h"

#include "formats/png/deflate.h"
#include "formats/png/filters.h"

namespace zv::png {
namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kImageChunkSize = 8192;

struct Pass {
    int firstColumn, firstRow, columnStep, rowStep;

    // Rounds up, and gives 0 for an image that ends before the first column: with first column 4
    // and step 8, width 5 gives 8 / 8 = 1 and width 4 gives 7 / 8 = 0.
    size_t Columns(int width) const { return (width - firstColumn + columnStep - 1) / columnStep; }
    size_t Rows(int height) const { return (height - firstRow + rowStep - 1) / rowStep; }
};

std::span<const Pass> PassesOf(bool isInterlaced) {
    static constexpr Pass kWhole[] = {{0, 0, 1, 1}};
    static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    return isInterlaced ? std::span<const Pass>(kAdam7) : kWhole;
}

uint32_t ResolveFilter(uint32_t setting, const Layout& layout) {
    if (setting != kBestFilter) return setting;
    return layout.colorType == ColorType::kPalette || layout.bitDepth < 8 ? 0 : kAdaptiveFilter;
}

Result WriteImageData(OutputSink& sink, const Image& image, const Layout& layout, const Options& options) {
    const auto writeChunk = [&](Bytes data) { return WriteChunk(sink, "IDAT"_cc, data); };
    Deflater<kImageChunkSize, decltype(writeChunk)> deflater(writeChunk);
    TRY(deflater.Open());

    const int width = image.desc->width;
    const size_t sourceBits = HostImgPixelFormatDepth(layout.source);
    RowFilter filter(ResolveFilter(options.filter, layout), layout.BitsPerPixel());
    HostArray<uint8_t> gathered;
    // Both buffers are sized for a full row, which is as wide as a pass can get.
    TRY(filter.Allocate(PackedRowBytes(width, layout.BitsPerPixel())));
    TRY(gathered.Allocate(PackedRowBytes(width, sourceBits)));

    for (const Pass& pass : PassesOf(options.interlace != 0)) {
        const size_t columns = pass.Columns(width);
        const size_t rowBytes = PackedRowBytes(columns, layout.BitsPerPixel());
        // PNG leaves out a pass without columns altogether, filter type bytes included. A pass
        // without rows needs no test, as its loop does not run.
        if (columns == 0) continue;
        filter.BeginPass(rowBytes);
        for (int y = pass.firstRow; y < image.desc->height; y += pass.rowStep) {
            const uint8_t* pixels = image.rows[y];
            if (pass.columnStep != 1) {
                GatherPixels(pixels, sourceBits, pass.firstColumn, pass.columnStep, columns, gathered.data());
                pixels = gathered.data();
            }
            layout.convert(pixels, filter.NextRow(), rowBytes);
            TRY(deflater.Write(filter.Filter()));
        }
    }
    // The stream ends only after the last pass, because PNG keeps all passes in a single zlib
    // stream.
    return deflater.Finish();
}

}  // namespace

Result WriteFile(OutputSink& sink, const Image& image, const Options& options) {
    // Looked up before the first write, so an unsupported format leaves the sink untouched.
    const Layout* layout = FindLayout(image.format);
    if (!layout) return kUnsupportedDepth;
    TRY(sink.Write(kSignature));
    TRY(WriteHeaderChunks(sink, image, *layout, options));
    TRY(WriteImageData(sink, image, *layout, options));
    return WriteChunk(sink, "IEND"_cc, {});
}

uint64_t WorstImageDataSize(const HostRect& bounds, size_t bitsPerPixel, bool isInterlaced) {
    uint64_t filtered = 0;
    for (const Pass& pass : PassesOf(isInterlaced)) {
        const size_t columns = pass.Columns(bounds.Width());
        if (columns != 0)
            filtered += (1 + PackedRowBytes(columns, bitsPerPixel)) * pass.Rows(bounds.Height());
    }
    // Stored blocks cost 5 bytes each, and no deflater makes them shorter than 1000 bytes.
    const uint64_t deflated = filtered + filtered / 200 + 256;
    // Counts the signature too, and two chunks beyond the full ones, for a partial IDAT and IEND.
    // A 10 by 10 image of 24 bits, not interlaced, has 310 filtered bytes, 567 deflated, and 8 +
    // 567 + 2 * 12 = 599 in all.
    return kSignature.size() + deflated + (deflated / kImageChunkSize + 2) * kChunkOverhead;
}

}  // namespace zv::png
