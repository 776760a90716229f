// Drives an exporter through the host: draws a small picture into an offscreen and writes it as a TIFF file.
//
//     build/release/bin/write_tiff example.tif
#include <cstdio>

#include "frame/host/exporter.h"
#include "frame/owners.h"
#include "frame/pixel_rows.h"
#include "host/client.h"

namespace {

using namespace zv;

// Colour bars above a grey ramp, 64 x 48.
void Paint(const PixMap& map) {
    constexpr uint32_t kBars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                  0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    const PixelRows rows = RowsOf(map);
    for (int y = 0; y < map.frameRect.Height(); ++y) {
        for (int x = 0; x < map.frameRect.Width(); ++x) {
            // Dividing by the width less one brings the last column to full white: 63 * 255 / 63
            // is 255.
            const uint32_t grey = x * 255 / (map.frameRect.Width() - 1);
            // Eight bars of eight pixels fill 64 columns, so the map must not be wider than that.
            // The factor repeats the grey in all three channels.
            const uint32_t rgb = y < 32 ? kBars[x / 8] : grey * 0x010101;
            uint8_t* pixel = rows[y] + 4 * x;  // alpha, red, green, blue
            pixel[0] = 255;
            // Storing into a byte keeps the low eight bits, so the shifts need no masks.
            pixel[1] = rgb >> 16;
            pixel[2] = rgb >> 8;
            pixel[3] = rgb;
        }
    }
}

// The input and output must be set before the export runs, and the first failure ends the
// sequence. The exporter is declared after the picture, so it is released while the picture still
// exists.
Result WriteTIFF(const char* path) {
    OwnedOffscreen picture;
    // Paint writes four bytes a pixel, which needs this depth of 32.
    TRY(HostImgNewOffscreen(picture.Out(), 32, HostRect::OfSize(64, 48)));
    Paint(picture->pixMap);

    OwnedInstance exporter;
    TRY(HostCompOpenDefaultErr(kExporterType, "TIFF"_cc, exporter.Out()));
    FileSpec file;
    TRY(HostFileSpecFromPath(path, &file));
    TRY(Call(exporter, exporter::SetInputOffscreen, picture.Get()));
    TRY(Call(exporter, exporter::SetOutputFile, &file));
    return Call(exporter, exporter::RunExport, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_tiff OUT.tif\n");
        return 2;
    }
    std::string problem;
    // Components can be opened once the library is loaded, so this precedes WriteTIFF.
    if (HostLoadLibrary(ZV_LIBRARY_PATH, &problem) != kOk) {
        std::fprintf(stderr, "write_tiff: %s\n", problem.c_str());
        return 1;
    }
    if (const Result result = WriteTIFF(argv[1]); result != kOk) {
        std::fprintf(stderr, "write_tiff: %s: failed with %d\n", argv[1], int32_t(result));
        return 1;
    }
    return 0;
}
