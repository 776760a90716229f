// Images with known pixels, and the usual ways of getting them into and out of the components.
#pragma once

#include "tests/support/fixture.h"

namespace zv::test {

// Pixels as 0xAARRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    bool operator==(const Image&) const = default;
};
void PrintTo(const Image& image, std::ostream* out);

constexpr uint32_t Pixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

template <class PixelAt>
Image MakeImage(int width, int height, PixelAt pixelAt) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.pixels.push_back(pixelAt(x, y));
    }
    return image;
}

// The same pixels with alpha 255, as a file without alpha gives them back.
Image Opaque(Image image);

Data RandomBytes(size_t size, uint32_t seed = 1);
// Smooth and opaque, for lossy codecs.
Image Gradient(int width, int height);

// From black at the left to white at the right, opaque.
Image GreyRamp(int width, int height);

// No channel of any pixel differs by more than the tolerance.
testing::AssertionResult SameImage(const Image& got, const Image& wanted, int tolerance = 0);
// Over each square of `block` pixels of `wanted`, no channel's mean differs by more than the tolerance from
// that of the same pixels of `got`, which may be larger.
testing::AssertionResult SameTones(const Image& got, const Image& wanted, int block, double tolerance);

OwnedOffscreen NewOffscreen(PixelFormat format, int width, int height);
// Random pixels, with runs in every other row. Opaque at depth 24.
OwnedOffscreen NoiseOffscreen(PixelFormat format, int width, int height);
OwnedOffscreen OffscreenOf(const Image& image, PixelFormat format = 32);
Image ImageOf(const PixMap& map);
// The rows without their padding.
Data RowBytesOf(const PixMap& map);

// An importer that reads `file` from memory.
struct Importer {
    Importer(FourCC subtype, Bytes file);

    OwnedDesc Desc() const;
    // Into a white offscreen of the importer's draw bounds.
    Result Draw(OwnedOffscreen& offscreen, PixelFormat format) const;
    Result Draw(Image* out) const;
    Image Drawn() const;
    operator ComponentInstance() const { return instance; }

    OwnedHandle data;
    OwnedInstance instance;
};

// Decompresses into a 32-bit image.
Result Decompress(ImageDescHandle desc, Bytes data, Image* out);

// Runs `check` with the data in memory and through the loading procedure, in one band and in the smallest.
template <class Check>
void ForEachDelivery(Check check) {
    for (const bool loads : {false, true}) {
        for (const bool bands : {false, true}) {
            SCOPED_TRACE(std::string(loads ? "loaded" : "in memory") +
                         (bands ? ", smallest bands" : ", one band"));
            HostTestControls().forcesDataLoading = loads;
            HostTestControls().smallestBands = bands;
            check();
        }
    }
    ResetTestControls();
}

// Pairs the data with descriptions of the codec type at sizes and depths that it does not hold: each must end
// in pixels or in an error, in every delivery.
void ExpectLyingDescriptionsEndCleanly(FourCC codecType, Bytes data);

// Runs the export of whatever input the exporter has.
Result RunExport(ComponentInstance writer, Data* file);
Data Exported(ComponentInstance writer);
Data Exported(ComponentInstance writer, Port offscreen);

}  // namespace zv::test
