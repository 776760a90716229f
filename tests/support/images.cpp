/*
 * Makes test images, moves them through the host's pixel maps and codecs, and compares the
 * results. Image serves as the common form: OffscreenOf and ImageOf convert to and from host
 * formats by way of a 32-bit offscreen, so a comparison need not know the format under test.
 * Functions that return a Result pass failures on for a test to inspect, while Drawn and Exported
 * throw through Must.
 */
#include "tests/support/images.h"

#include <random>

#include "frame/bytes/endian.h"
#include "frame/pixel_rows.h"

namespace zv::test {

void PrintTo(const Image& image, std::ostream* out) {
    *out << image.width << "x" << image.height << std::hex;
    // Shows at most 16 pixels, to keep failure messages readable for large images.
    for (size_t i = 0; i < std::min<size_t>(image.pixels.size(), 16); ++i) *out << " " << image.pixels[i];
    *out << std::dec;
}

Image Opaque(Image image) {
    for (uint32_t& pixel : image.pixels) pixel |= 0xFF000000;
    return image;
}

Data RandomBytes(size_t size, uint32_t seed) {
    std::minstd_rand random(seed);
    Data bytes(size);
    // The standard fixes the sequence of minstd_rand, so a seed gives the same bytes on each
    // platform.
    for (uint8_t& byte : bytes) byte = random() >> 8;
    return bytes;
}

Image Gradient(int width, int height) {
    return MakeImage(width, height, [&](int x, int y) {
        // Dividing by the full width keeps red below 255: at a width of 4 it runs 0, 63, 127, 191.
        return Pixel(255 * x / width, 255 * y / height, 255 - 255 * (x + y) / (width + height));
    });
}

Image GreyRamp(int width, int height) {
    return MakeImage(width, height, [&](int x, int) {
        // Dividing by width - 1 lets the last column reach 255: at a width of 5 the values are 0,
        // 63, 127, 191, 255. The max avoids dividing by zero for a single column.
        const uint32_t value = 255 * x / std::max(width - 1, 1);
        return Pixel(value, value, value);
    });
}

// Compares the mean of each block per colour channel, so errors of opposite sign cancel:
// differences of 4, -4, 2 and -2 average to 0. Opacity is not compared, partial blocks at the
// right and bottom are skipped, and the image got may be larger than the one wanted.
testing::AssertionResult SameTones(const Image& got, const Image& wanted, int block, double tolerance) {
    if (got.width < wanted.width || got.height < wanted.height)
        return testing::AssertionFailure() << "too small";
    for (int top = 0; top + block <= wanted.height; top += block) {
        for (int left = 0; left + block <= wanted.width; left += block) {
            for (int shift = 0; shift < 24; shift += 8) {
                double difference = 0;
                for (int y = top; y < top + block; ++y) {
                    for (int x = left; x < left + block; ++x)
                        difference += uint8_t(got.At(x, y) >> shift) - uint8_t(wanted.At(x, y) >> shift);
                }
                difference /= block * block;
                if (std::abs(difference) <= tolerance) continue;
                return testing::AssertionFailure()
                       << "the block at (" << left << ", " << top << ") is off by " << difference;
            }
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult SameImage(const Image& got, const Image& wanted, int tolerance) {
    if (got.width != wanted.width || got.height != wanted.height) {
        return testing::AssertionFailure() << "the size is " << got.width << "x" << got.height << ", not "
                                           << wanted.width << "x" << wanted.height;
    }
    // Unlike SameTones, this checks single pixels and includes the opacity, the byte at shift 24.
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (std::abs(uint8_t(got.pixels[i] >> shift) - uint8_t(wanted.pixels[i] >> shift)) <= tolerance)
                continue;
            return testing::AssertionFailure(testing::Message()
                                             << "pixel (" << i % got.width << ", " << i / got.width << ") is "
                                             << std::hex << got.pixels[i] << ", not " << wanted.pixels[i]);
        }
    }
    return testing::AssertionSuccess();
}

OwnedOffscreen NewOffscreen(PixelFormat format, int width, int height) {
    OwnedOffscreen offscreen;
    Must(HostImgNewOffscreen(offscreen.Out(), format, HostRect::OfSize(width, height)));
    return offscreen;
}

OwnedOffscreen NoiseOffscreen(PixelFormat format, int width, int height) {
    OwnedOffscreen offscreen = NewOffscreen(format, width, height);
    const PixMap& map = offscreen->pixMap;
    // Fills whole rows, including any padding beyond the visible pixels.
    std::ranges::copy(RandomBytes(size_t(map.rowBytes) * height), map.pixelBase);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = RowsOf(map)[y];
        const size_t size = PackedRowBytes(width, map.pixelSize);
        // Gives odd rows a run of one byte through their middle half, bytes 4 to 11 of a 16-byte
        // row, so that the data mixes noise and repetition.
        if (y % 2 == 1) std::fill(row + size / 4, row + size * 3 / 4, row[0]);
        // Sets the first byte of each four-byte pixel in the 24 format. It comes after the run,
        // which would otherwise overwrite it.
        for (int x = 0; format == 24 && x < width; ++x) row[4 * x] = 255;
    }
    return offscreen;
}

OwnedOffscreen OffscreenOf(const Image& image, PixelFormat format) {
    const OwnedOffscreen argb = NewOffscreen(32, image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        // Stores big-endian, so the bytes lie in memory as alpha, red, green, blue whatever the
        // machine's order; ImageOf loads them the same way.
        for (int x = 0; x < image.width; ++x) StoreBig(RowsOf(argb->pixMap)[y] + 4 * x, image.At(x, y));
    }
    OwnedOffscreen offscreen = NewOffscreen(format, image.width, image.height);
    Must(HostDrawCopyPixels(argb->pixMap, offscreen->pixMap, argb->portRect, argb->portRect));
    return offscreen;
}

Image ImageOf(const PixMap& map) {
    const OwnedOffscreen argb = NewOffscreen(32, map.frameRect.Width(), map.frameRect.Height());
    Must(HostDrawCopyPixels(map, argb->pixMap, map.frameRect, argb->portRect));
    const PixelRows rows = RowsOf(argb->pixMap);
    return MakeImage(map.frameRect.Width(), map.frameRect.Height(),
                     [&](int x, int y) { return LoadBig<uint32_t>(rows[y] + 4 * x); });
}

// Leaves out the padding at the end of rows, so maps with different rowBytes can be compared byte
// by byte.
Data RowBytesOf(const PixMap& map) {
    Data bytes;
    for (int y = 0; y < map.frameRect.Height(); ++y) {
        const uint8_t* row = RowsOf(map)[y];
        bytes.insert(bytes.end(), row, row + PackedRowBytes(map.frameRect.Width(), map.pixelSize));
    }
    return bytes;
}

Importer::Importer(FourCC subtype, Bytes file)
    : data(HandleOf(file)), instance(Open(kImporterType, subtype)) {
    OwnedHandle reference;
    Must(HostDataRefFromHandle(data, reference.Out()));
    Must(Call(instance, importer::SetDataRef, reference, kHandleRef));
}

OwnedDesc Importer::Desc() const {
    OwnedDesc desc;
    Must(Call(instance, importer::GetImageDesc, desc.Out()));
    return desc;
}

Result Importer::Draw(OwnedOffscreen& offscreen, PixelFormat format) const {
    HostRect bounds;
    TRY(Call(instance, importer::GetDrawBounds, &bounds));
    TRY(HostImgNewOffscreen(offscreen.Out(), format, bounds));
    // The importer is given no destination: it draws into the current port, which the scope makes
    // this offscreen until the function returns.
    const PortScope scope(offscreen);
    // Erasing gives pixels that the importer does not touch a known value; kCMYK offscreens go
    // without it.
    if (format != kCMYK) TRY(HostDrawEraseRect(bounds));
    return Call(instance, importer::Draw);
}

Result Importer::Draw(Image* out) const {
    OwnedOffscreen offscreen;
    TRY(Draw(offscreen, 32));
    *out = ImageOf(offscreen->pixMap);
    return kOk;
}

Image Importer::Drawn() const {
    Image image;
    Must(Draw(&image));
    return image;
}

Result Decompress(ImageDescHandle desc, Bytes data, Image* out) {
    OwnedOffscreen offscreen;
    TRY(HostImgNewOffscreen(offscreen.Out(), 32, desc->Bounds()));
    TRY(HostImgDecompressEx({.desc = desc, .data = data, .destination = &offscreen->pixMap}));
    *out = ImageOf(offscreen->pixMap);
    return kOk;
}

// Tries 24 descriptions, four sizes by six depths, against the same data. Success is accepted as
// well as the three listed errors, since a description may happen to suit the data; any other
// result fails the test.
void ExpectLyingDescriptionsEndCleanly(FourCC codecType, Bytes data) {
    for (const auto& [width, height] : {std::pair{1, 1}, {576, 720}, {3000, 7}, {7, 3000}}) {
        for (const int16_t depth : {1, 8, 16, 24, 32, 40}) {
            const OwnedDesc desc = NewDesc({.codecType = codecType,
                                            .codecVersion = 1,
                                            .width = int16_t(width),
                                            .height = int16_t(height),
                                            .depth = depth});
            ForEachDelivery([&, width = width, height = height] {
                Image image;
                const Result result = Decompress(desc, data, &image);
                EXPECT_TRUE(OneOf(result, kOk, kBadImageData, kBadParameter, kUnsupportedDepth))
                    << width << "x" << height << " at " << depth << ": " << testing::PrintToString(result);
            });
        }
    }
}

// The output handle starts as an empty block and has to be set before the export runs. The file is
// assigned after success alone, so a failed export leaves the caller's data as it was.
Result RunExport(ComponentInstance writer, Data* file) {
    OwnedHandle output;
    TRY(HostMemNewBlock(0, output.Out()));
    TRY(Call(writer, exporter::SetOutputHandle, output));
    TRY(Call(writer, exporter::RunExport, nullptr));
    *file = DataOf(output);
    return kOk;
}

Data Exported(ComponentInstance writer) {
    Data file;
    Must(RunExport(writer, &file));
    return file;
}

Data Exported(ComponentInstance writer, Port offscreen) {
    Must(Call(writer, exporter::SetInputOffscreen, offscreen));
    return Exported(writer);
}

}  // namespace zv::test
