// Writes an image as a PNG file (ISO/IEC 15948).
#pragma once

#include "formats/png/options.h"
#include "formats/png/rows.h"
#include "frame/bytes/output_sink.h"
#include "frame/pixel_rows.h"

namespace zv::png {

struct Image {
    ImageDescHandle desc{};
    ConstPixelRows rows{};
    PixelFormat format = 0;          // 24 for 32-bit pixels whose alpha is left out
    PixelFormat originalFormat = 0;  // before the host converted them
    Handle profile = nullptr;
};

Result WriteFile(OutputSink& sink, const Image& image, const Options& options);

// Of the IDAT chunks and IEND, for pixels that do not compress at all.
uint64_t WorstImageDataSize(const HostRect& bounds, size_t bitsPerPixel, bool isInterlaced);

// chunks.cpp
inline constexpr size_t kChunkOverhead = 12;
Result WriteChunk(OutputSink& sink, FourCC type, Bytes data, Bytes moreData = {});
// The chunks before the image data, and a bound on their size.
Result WriteHeaderChunks(OutputSink& sink, const Image& image, const Layout& layout, const Options& options);
uint64_t EstimateHeaderSize(Handle profile, PixelFormat format);

}  // namespace zv::png
