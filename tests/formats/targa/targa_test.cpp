/*
 * Builds Targa files in memory and checks how the importer, decompressor, compressor and exporter
 * settings handle them. TargaHeader writes the 18-byte little-endian header, and tests append
 * pixels from SixPixels or packets made by hand, to be compared with kSix or a picture derived
 * from it. The fixture's exporter keeps its settings between calls, so the order of calls within a
 * test matters.
 */
#include "frame/host/codec.h"
#include "frame/settings.h"
#include "tests/support/file_builder.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

// Bits of the header's descriptor byte. With both clear, rows run bottom to top and pixels left to
// right.
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kMirrored = 0x10;

struct TargaFields {
    uint8_t type = 2;
    uint8_t depth = 24;
    uint8_t descriptor = kTopDown;
    uint16_t width = 3;
    uint16_t height = 2;
    uint8_t mapType = 0;
    uint16_t mapLength = 0;
    uint8_t mapBits = 0;
    uint8_t idLength = 0;
};

FileBuilder TargaHeader(const TargaFields& f) {
    FileBuilder file(std::endian::little);
    // Each header gives 7 as the index of its first map entry. The indexed test still expects
    // pixel values 0 and 1 to pick entries 0 and 1, so this number must not be subtracted.
    file.U8(f.idLength).U8(f.mapType).U8(f.type).U16(7).U16(f.mapLength).U8(f.mapBits).U32(0);
    file.U16(f.width).U16(f.height).U8(f.depth).U8(f.descriptor).Zeros(f.idLength);
    return file;
}

// Six distinct pixels, top row first: (1,2,3) (4,5,6) (7,8,9) / (10,11,12) (13,14,15) (16,17,18).
const Image kSix = MakeImage(3, 2, [](int x, int y) {
    const uint32_t first = 1 + 9 * y + 3 * x;
    return Pixel(first, first + 1, first + 2);
});

// The rows in blue, green, red order, from the top or the bottom, each left to right or right to left.
Data SixPixels(bool isTopDown, bool isMirrored) {
    Data pixels;
    for (int row = 0; row < 2; ++row) {
        const int y = isTopDown ? row : 1 - row;
        for (int column = 0; column < 3; ++column) {
            const uint32_t pixel = kSix.At(isMirrored ? 2 - column : column, y);
            pixels.insert(pixels.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)});
        }
    }
    return pixels;
}

class Targa : public HostTest {
protected:
    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    OwnedInstance writer = Open(kExporterType, "TPIC"_cc);
};

TEST_F(Targa, EveryDepthReadsBackThroughTheImporter) {
    for (const PixelFormat depth : {8, 16, 24, 32, 40}) {
        const OwnedOffscreen source = NoiseOffscreen(depth, 300, 7);
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, depth));
        const Data file = Exported(writer, source);
        // Byte 2 is the image type: 9 for packed indices, 10 for packed colour and 11 for packed
        // grey, which the host calls depth 40.
        EXPECT_EQ(file[2], depth == 8 ? 9 : depth == 40 ? 11 : 10);
        const Importer importer("TPIC"_cc, file);
        EXPECT_EQ(importer.Desc()->depth, depth);
        const Image wanted = depth == 32 ? ImageOf(source->pixMap) : Opaque(ImageOf(source->pixMap));
        ForEachDelivery([&] { EXPECT_TRUE(SameImage(importer.Drawn(), wanted)) << "depth " << depth; });
    }
}

TEST_F(Targa, RowOrderMirroringAndPacketsThatCrossRowsDecodeAlike) {
    const Data file = TargaHeader({}).Append(SixPixels(true, false)).Build();
    const Data bottomUp = TargaHeader({.descriptor = 0}).Append(SixPixels(false, false)).Build();
    // The top-down bit is clear here as well, so the rows are reversed along with the columns.
    const Data mirrored = TargaHeader({.descriptor = kMirrored}).Append(SixPixels(false, true)).Build();
    // A literal packet of 4 pixels, then one of 2 that repeats its pixel.
    const Data pixels = SixPixels(true, false);
    FileBuilder packed = TargaHeader({.type = 10, .width = 3, .height = 2});
    // Count byte 3 means four literal pixels, 12 bytes, which fill the first row of three and
    // begin the second. 0x81 draws the next pixel twice; bytes 12 to 14 are (13,14,15), so the
    // picture ends in two equal pixels.
    packed.U8(3).Append(Bytes(pixels).first(12)).U8(0x81).Append(Bytes(pixels).subspan(12, 3));
    const Image twoEqual = MakeImage(3, 2, [](int x, int y) { return kSix.At(y == 1 && x == 2 ? 1 : x, y); });

    ForEachDelivery([&] {
        for (const Data* data : {&file, &bottomUp, &mirrored}) {
            EXPECT_EQ(Importer("TPIC"_cc, *data).Drawn(), kSix);
        }
        EXPECT_EQ(Importer("TPIC"_cc, packed.Build()).Drawn(), twoEqual);
    });
}

TEST_F(Targa, GreyMapsAndAlphaFollowTheHeader) {
    // Grey without a map is the host's inverted grey; 32 bits keep their alpha.
    const Importer grey("TPIC"_cc,
                        TargaHeader({.type = 3, .depth = 8, .width = 2, .height = 1}).U8(0).U8(200).Build());
    EXPECT_EQ(grey.Desc()->depth, 40);
    EXPECT_EQ(grey.Drawn(), (Image{2, 1, {Pixel(0, 0, 0), Pixel(200, 200, 200)}}));
    const Importer alpha("TPIC"_cc,
                         TargaHeader({.depth = 32, .width = 1, .height = 1}).U32(0x80102030).Build());
    // In little-endian order the value becomes 0x30, 0x20, 0x10, 0x80: blue, green, red, alpha.
    // The alpha is kept although the descriptor's count of alpha bits is zero.
    EXPECT_EQ(alpha.Drawn().pixels[0], Pixel(0x10, 0x20, 0x30, 0x80));

    // A map is read even when the map type says there is none. 15- and 16-bit entries are both two bytes,
    // 5-5-5, and the pixels begin after them.
    for (const uint8_t bits : {15, 16}) {
        FileBuilder indexed =
            TargaHeader({.type = 1, .depth = 8, .width = 2, .height = 1, .mapLength = 2, .mapBits = bits});
        // Entry 0 is full red and entry 1 full blue, so pixels 1 and 0 draw blue, then red. A
        // reader that skipped the map or mistook its entry size would draw something else.
        indexed.U16(0x7C00).U16(0x001F).U8(1).U8(0);
        const Importer mapped("TPIC"_cc, indexed.Build());
        EXPECT_EQ(mapped.Desc()->depth, 8);
        ForEachDelivery([&] {
            EXPECT_EQ(mapped.Drawn(), (Image{2, 1, {Pixel(0, 0, 255), Pixel(255, 0, 0)}})) << int(bits);
        });
    }
}

TEST_F(Targa, TheImporterRefusesHeadersItCannotDescribe) {
    const std::pair<TargaFields, Result> cases[] = {
        {{.type = 0}, kBadParameter},
        {{.type = 4}, kBadParameter},
        {{.depth = 15}, kBadParameter},
        {{.mapType = 2}, kBadParameter},
        {{.type = 3, .depth = 16}, kBadParameter},
        {{.type = 11, .depth = 16}, kBadParameter},
        // Indices of more than a byte have no form in the host.
        {{.type = 1, .depth = 16, .mapType = 1, .mapLength = 4, .mapBits = 24}, kBadParameter},
        {{.type = 9, .depth = 24, .mapType = 1, .mapLength = 4, .mapBits = 24}, kBadParameter},
        {{.width = 32768}, kBadImageData},
        {{.type = 1, .depth = 8, .mapLength = 257, .mapBits = 24}, kNotAvailable},
    };
    for (const auto& [fields, wanted] : cases) {
        // The zeros leave room for a map and pixels, so a refusal stems from the header and not
        // from a short file. Even the map of 257 three-byte entries, one more than a byte can
        // index, needs just 771 bytes.
        const Importer importer("TPIC"_cc, TargaHeader(fields).Zeros(2000).Build());
        OwnedDesc desc;
        EXPECT_EQ(Call(importer, importer::GetImageDesc, desc.Out()), wanted) << int(fields.type);
    }
}

TEST_F(Targa, TheDecompressorTrustsNeitherItsDescriptionNorItsData) {
    const Data file = TargaHeader({}).Append(SixPixels(true, false)).Build();
    const OwnedDesc desc = NewDesc({.codecType = "tga "_cc, .width = 3, .height = 2, .depth = 24});
    ForEachDelivery([&] {
        Image image;
        EXPECT_EQ(Decompress(desc, Bytes(file).first(file.size() - 1), &image), kBadImageData);
        const Data longId = TargaHeader({.idLength = 0}).Build();
        Data skipsPast = longId;
        // Byte 0 is the length of the ID field. The pixels would start at 18 + 200 = 218, past the
        // end of this 18-byte file.
        skipsPast[0] = 200;
        EXPECT_EQ(Decompress(desc, skipsPast, &image), kBadImageData);
        // 0xFF is a run of 128 pixels where the image needs six. The surplus is dropped and the
        // drawing succeeds, but cut to 18 bytes the file has no packet left and is refused.
        const Data runsOn = TargaHeader({.type = 10}).U8(0xFF).Append(Bytes(file).subspan(18, 3)).Build();
        EXPECT_EQ(Decompress(desc, Bytes(runsOn).first(18), &image), kBadImageData);
        ASSERT_OK(Decompress(desc, runsOn, &image));
        EXPECT_EQ(image.pixels[5], kSix.pixels[0]);
    });
    const OwnedDesc unknown = NewDesc({.codecType = "tga "_cc, .width = 3, .height = 2, .depth = 1});
    Image image;
    EXPECT_EQ(Decompress(unknown, file, &image), kUnsupportedDepth);
}

TEST_F(Targa, TheCompressorCutsRowsIntoRunsOfThreeOrMore) {
    const OwnedInstance codec = Open(kCompressorType, "tga "_cc);
    const OwnedOffscreen any = NewOffscreen(40, 100, 100);
    uint32_t size = 0;
    ASSERT_OK(Call(codec, codec::MaxCompressedSize, &any->pixMap, &any->portRect, 24, 0, &size));
    EXPECT_EQ(size, 31324u);
    EXPECT_EQ(Call(codec, codec::MaxCompressedSize, &any->pixMap, &any->portRect, 12, 0, &size),
              kBadParameter);

    const auto packed = [&](std::vector<uint8_t> row) {
        const OwnedOffscreen source = NewOffscreen(40, int(row.size()), 1);
        std::ranges::copy(row, source->pixMap.pixelBase);
        Must(Call(writer, exporter::SetPixelDepth, 40));
        const Data file = Exported(writer, source);
        return Data(file.begin() + 18, file.end());
    };
    // Counts are stored less one, with the top bit set for a repeat, and grey is inverted: five 7s
    // become 0x84 and 0xF8.
    EXPECT_EQ(packed({7, 7, 7, 7, 7}), (Data{0x84, 0xF8}));
    EXPECT_EQ(packed({7, 7, 9}), (Data{2, 0xF8, 0xF8, 0xF6}));
    // A packet holds at most 128 pixels, so 300 split into 128, 128 and 44.
    EXPECT_EQ(packed(Data(300, 0)), (Data{0xFF, 0xFF, 0xFF, 0xFF, 0x80 | 43, 0xFF}));
}

TEST_F(Targa, TheDialogStoresTheDepthOnlyOnOkAndSettingsRefuseStrangeDepths) {
    for (const int16_t button : {kCancelItem, kOkItem}) {
        // The second pass reads the text that the cancelled dialog left, which proves that
        // cancelling stored nothing. The clicks are given before the call because the dialog runs
        // inside it.
        EXPECT_EQ(Text(), "Depth: Best Depth\r");
        Choose(3, 5);
        Click(3);
        Click(button);
        EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr),
                  button == kOkItem ? kOk : kUserCancelled);
    }
    EXPECT_EQ(Text(), "Depth: Thousands of Colours\r");
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 12), kBadParameter);

    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    const AtomNode video = AtomNode(settings).Child(kVideoAtom);
    SpatialSettings spatial;
    ASSERT_OK(ReadSpatialSettings(video, &spatial));
    EXPECT_EQ(spatial.codecType, "tga "_cc);
    // SetPixelDepth reports a depth of 12 as an error, whereas SetSettings accepts the container
    // and keeps the earlier depth.
    spatial.depth = 12;
    ASSERT_OK(WriteSpatialSettings(video, spatial));
    EXPECT_OK(Call(writer, exporter::SetSettings, settings));
    EXPECT_EQ(Text(), "Depth: Thousands of Colours\r");
}

TEST_F(Targa, DescriptionsThatLieAboutTheDataAreRefusedOrDrawnWithinIt) {
    const Data data = DataOf(TargaHeader({.type = 10}).Append(RandomBytes(3000)).Build());
    ExpectLyingDescriptionsEndCleanly("tga "_cc, data);
}

}  // namespace
}  // namespace zv::test
