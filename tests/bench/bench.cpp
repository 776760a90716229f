// Megapixels a second of every codec that both compresses and decompresses, at 1, 4 and 16 megapixels, so
// that anyone can see that the cost grows in proportion to the image. Run it through scripts/bench.
#include <chrono>
#include <cstdio>
#include <string>

#include "frame/host/imaging.h"
#include "frame/pixel_rows.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

constexpr FourCC kCompressorType = "imco"_cc;
constexpr FourCC kDecompressorType = "imdc"_cc;

// A photograph's worth of detail: smooth areas with noise in the low bits, so that no codec meets only runs
// or only noise.
OwnedOffscreen Photo(int width, int height) {
    OwnedOffscreen offscreen = NewOffscreen(32, width, height);
    // One line's worth of noise serves the whole image. Line y starts 7 * y bytes into it and
    // wraps at its end, so neighbouring lines do not repeat each other.
    const Data noise = RandomBytes(size_t(width) * 4);
    const PixelRows rows = RowsOf(offscreen->pixMap);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows[y];
        for (int x = 0; x < width; ++x) {
            const uint8_t grain = noise[(x + 7 * y) % noise.size()] & 7;
            row[4 * x] = 255;
            row[4 * x + 1] = uint8_t((x * 255 / width + grain));
            row[4 * x + 2] = uint8_t((y * 255 / height + grain));
            row[4 * x + 3] = uint8_t(((x + y) * 127 / (width + height) + 64 + grain));
        }
    }
    return offscreen;
}

// Wall time on a clock that cannot go backwards. A failure comes back as -1, so that the time a
// codec took to fail is not shown as a speed.
template <class Work>
double SecondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    const Result result = work();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return result == kOk ? taken.count() : -1;
}

std::string Rate(double megapixels, double seconds) {
    // The -1 of SecondsOf prints as a dash.
    if (seconds < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", megapixels / seconds);
    return text;
}

bool HasComponent(FourCC type, FourCC subtype) {
    return HostCompFindNext(kNoComponent, {type, subtype}) != kNoComponent;
}

void Measure(FourCC codecType, const std::string& name, bool decompresses) {
    std::printf("%-6s", name.c_str());
    for (const int megapixels : {1, 4, 16}) {
        // The images are square: at 4 megapixels the width is 2048 and the height 4 * 1048576 /
        // 2048 = 2048.
        const int width = 1024 * (megapixels == 4 ? 2 : megapixels == 16 ? 4 : 1);
        const OwnedOffscreen source = Photo(width, megapixels * 1024 * 1024 / width);
        const CompressRequest request{
            .source = &source->pixMap, .sourceRect = source->portRect, .codecType = codecType};
        uint32_t size = 0;
        OwnedDesc desc = NewDesc({});
        HostArray<uint8_t> buffer;
        // The buffer is allocated outside the timing, at the largest size that the codec may need.
        // A size that fails is reported and the next one still runs.
        if (HostImgMaxCompressedSize(request, &size) != kOk || buffer.Allocate(size) != kOk) {
            std::printf("  %2d MP: cannot size", megapixels);
            continue;
        }
        const double compress = SecondsOf([&] { return HostImgCompressEx(request, desc, buffer.Span()); });
        const OwnedOffscreen destination =
            NewOffscreen(32, source->portRect.Width(), source->portRect.Height());
        // Without a decompressor there is nothing to time, and after a failed compression there is
        // no data to read. Both give -1, hence a dash.
        const double decompress = !decompresses || compress < 0 ? -1 : SecondsOf([&] {
            return HostImgDecompressEx({.desc = desc,
                                        .data = buffer.Span().first(desc->dataSize),
                                        .destination = &destination->pixMap});
        });
        std::printf("  %2d MP: out %8s in %8s", megapixels, Rate(megapixels, compress).c_str(),
                    Rate(megapixels, decompress).c_str());
    }
    std::printf("\n");
}

}  // namespace
}  // namespace zv::test

int main() {
    using namespace zv;
    test::LoadLibrary();
    std::printf("megapixels a second of compressing (out) and decompressing (in) a 32-bit image\n");
    // The component found last is where the next search starts, so the condition itself advances
    // the loop until kNoComponent comes back.
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, {test::kCompressorType})) != kNoComponent;) {
        ComponentInfo info;
        if (HostCompGetInfo(component, &info) != kOk) continue;
        std::string name;
        // The four characters of the subtype, from the highest byte down.
        for (int shift = 24; shift >= 0; shift -= 8) name += char(info.kind.subtype >> shift);
        test::Measure(info.kind.subtype, "'" + name + "'",
                      test::HasComponent(test::kDecompressorType, info.kind.subtype));
    }
}
