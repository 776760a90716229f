/*
 * Converts rows of pixels between the file's layout and the host's, and packs and unpacks Targa's
 * run-length packets. For writing, PackRows picks the pixel size, and each row is converted first
 * and then cut into packets for the sink. For reading, RowUnpacker yields pixels still in the
 * file's form, and FileRowToHost is a separate step after it. The unpacker remembers a half-used
 * packet between calls, so one object must serve an image's rows in order.
 */
#include "formats/targa/pixels.h"

#include "frame/bytes/run_length.h"
#include "frame/pixel_convert.h"

namespace zv::targa {
namespace {

// The header byte keeps the count less one in its low seven bits, so 127 stands for 128 pixels.
constexpr size_t kLongestPacket = 128;
constexpr uint8_t kRunBit = 0x80;

// Pixels of several bytes compare as a whole.
template <size_t Size>
struct FilePixel {
    // Bytes alone need no padding or alignment, so a row of these can be filled and written as
    // plain file bytes.
    std::array<uint8_t, Size> bytes;
    bool operator==(const FilePixel&) const = default;
};

template <size_t Size>
using PixelOf = std::conditional_t<Size == 1, uint8_t, FilePixel<Size>>;

void SwapPairs(const uint8_t* from, uint8_t* to, size_t width) {
    // The host's 16-bit pixels are big-endian and the file's little-endian. The swap undoes
    // itself, so it serves both directions.
    for (size_t x = 0; x < width; ++x) StoreLittle(to + 2 * x, LoadBig<uint16_t>(from + 2 * x));
}

template <size_t Size>
Result PackRowsOf(OutputSink& sink, ConstPixelRows rows, size_t width, size_t height, DepthCode depth) {
    using Pixel = PixelOf<Size>;
    HostArray<Pixel> row;
    TRY(row.Allocate(width));
    const auto bytes = [](const auto* pixels) { return reinterpret_cast<const uint8_t*>(pixels); };
    for (size_t y = 0; y < height; ++y) {
        HostRowToFile(depth, rows[y], reinterpret_cast<uint8_t*>(row.data()), width);
        // The callbacks cannot return from this function, so the first failure is kept here, the
        // row's later packets are skipped, and the TRY after the loop passes it on.
        Result status = kOk;
        ForEachPacket(
            std::span<const Pixel>(row.Span()), kLongestPacket,
            [&](std::span<const Pixel> literals) {
                if (status != kOk) return;
                // 1 to 128 literals give 0 to 127, which leaves the run bit clear.
                const uint8_t header = literals.size() - 1;
                status = sink.Write({&header, 1});
                if (status == kOk) status = sink.Write({bytes(literals.data()), literals.size() * Size});
            },
            [&](const Pixel& pixel, size_t count) {
                if (status != kOk) return;
                // A run of 5 is written as 0x80 | 4 = 0x84, followed by the pixel once.
                const uint8_t header = kRunBit | (count - 1);
                status = sink.Write({&header, 1});
                if (status == kOk) status = sink.Write({bytes(&pixel), Size});
            });
        TRY(status);
    }
    return kOk;
}

}  // namespace

void FileRowToHost(DepthCode depth, const uint8_t* file, uint8_t* host, size_t width) {
    switch (depth) {
        case 8: std::copy_n(file, width, host); break;
        // Depth 40 counts grey the other way round from the file, so a 0 in the file becomes 255.
        case 40: InvertBytes(file, host, width); break;
        case 16: SwapPairs(file, host, width); break;
        case 24: UnpackBGR(file, host, width); break;
        case 32: UnpackBGRA(file, host, width); break;
        default: break;
    }
}

void HostRowToFile(DepthCode depth, const uint8_t* host, uint8_t* file, size_t width) {
    switch (depth) {
        case 8: std::copy_n(host, width, file); break;
        case 40: InvertBytes(host, file, width); break;
        case 16: SwapPairs(host, file, width); break;
        case 24: PackBGR(host, file, width); break;
        case 32: PackBGRA(host, file, width); break;
        default: break;
    }
}

void ReversePixels(uint8_t* row, size_t width, size_t pixelBytes) {
    // With a width of 0, width - 1 below would wrap round to a huge index.
    if (width < 2) return;
    for (size_t left = 0, right = width - 1; left < right; ++left, --right) {
        // Whole pixels change places, so the byte order within each one is kept. In a row of 5,
        // the middle pixel stays put.
        std::swap_ranges(row + left * pixelBytes, row + (left + 1) * pixelBytes, row + right * pixelBytes);
    }
}

Result PackRows(OutputSink& sink, ConstPixelRows rows, size_t width, size_t height, DepthCode depth) {
    switch (depth) {
        case 8:
        case 40: return PackRowsOf<1>(sink, rows, width, height, depth);
        case 16: return PackRowsOf<2>(sink, rows, width, height, depth);
        case 24: return PackRowsOf<3>(sink, rows, width, height, depth);
        case 32: return PackRowsOf<4>(sink, rows, width, height, depth);
        default: return kBadParameter;
    }
}

Result RowUnpacker::Unpack(DataSource& source, MutableBytes row) {
    uint8_t* out = row.data();
    uint8_t* const end = out + row.size();
    // The row must hold a whole number of pixels, since out moves by whole pixels and has to meet
    // end exactly.
    while (out != end) {
        if (left_ == 0) {
            Bytes header;
            TRY(source.Take(1, &header));
            left_ = (header[0] & ~kRunBit) + 1;
            isRun_ = header[0] & kRunBit;
            Bytes pixel;
            if (isRun_) TRY(source.Take(pixelBytes_, &pixel));
            // The run's pixel is copied because later calls may still need it. For literals the
            // span is empty and nothing is copied.
            std::copy_n(pixel.data(), std::min(pixel.size(), pixel_.size()), pixel_.data());
        }
        // A packet of 10 pixels with room for 4 gives 4 now and leaves 6 in left_ for the next
        // row.
        const size_t count = std::min(left_, size_t(end - out) / pixelBytes_);
        const size_t bytes = count * pixelBytes_;
        if (isRun_) {
            for (size_t at = 0; at < bytes; at += pixelBytes_)
                std::copy_n(pixel_.data(), pixelBytes_, out + at);
        } else {
            Bytes literals;
            TRY(source.Take(bytes, &literals));
            std::ranges::copy(literals, out);
        }
        out += bytes;
        left_ -= count;
    }
    return kOk;
}

}  // namespace zv::targa
