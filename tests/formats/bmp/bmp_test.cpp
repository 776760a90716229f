/*
 * Checks BMP output by taking the bytes apart again. Sources go through the exporter, or through
 * Compressed straight to the "WRLE" compressor, and ReadBMP parses the result with its own layout
 * arithmetic, so a wrong offset, padding or row order in the writer shows up as a failed
 * expectation. The fixture opens one exporter for each test. The later tests turn to refusals, and
 * to how the header flag, depth, resolution and codec options reach a second instance through
 * saved settings.
 */
#include "frame/bytes/reader.h"
#include "frame/host/codec.h"
#include "frame/pixel_rows.h"
#include "frame/settings.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

// Holds the header fields as read, for the tests to judge. The palette stays empty when a pixel
// has more than 8 bits.
struct BMPFile {
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    uint16_t bits = 0;
    int32_t pixelsPerMetre = 0;
    std::vector<uint32_t> palette;
    Image image;
};

// Reads a bottom-up BMP without compression, as any viewer would.
BMPFile ReadBMP(const Data& file) {
    // The reads follow the file order, 14 bytes of file header and then 40 of information header,
    // so the Skip counts must add up or every later field shifts. A failed EXPECT does not stop
    // the parse.
    BMPFile bmp;
    ByteReader reader(file, std::endian::little);
    EXPECT_EQ(TextOf(reader.Take(2)), "BM");
    bmp.fileSize = reader.U32();
    reader.Skip(4);
    bmp.pixelOffset = reader.U32();
    EXPECT_EQ(reader.U32(), 40u);
    const int width = reader.I32(), height = reader.I32();
    EXPECT_EQ(reader.U16(), 1);
    bmp.bits = reader.U16();
    EXPECT_EQ(reader.U32(), 0u);
    reader.Skip(4);
    bmp.pixelsPerMetre = reader.I32();
    reader.Skip(12);
    // A palette has one entry for each value that a sample can take, 1 << 8 = 256 at 8 bits. The
    // depth test sits in the loop condition, so a 24-bit file reads none.
    for (size_t i = 0; bmp.bits <= 8 && i < size_t{1} << bmp.bits; ++i) {
        const Bytes entry = reader.Take(4);
        // An entry is stored as blue, green, red and a fourth byte, which is not looked at.
        bmp.palette.push_back(Pixel(entry[2], entry[1], entry[0]));
    }
    // The rows must begin right behind the headers and the palette, with no gap.
    EXPECT_EQ(reader.Position(), bmp.pixelOffset);
    // Rows are rounded up to whole 32-bit units: 9 pixels of 1 bit give 40 / 32 * 4 = 4 bytes, 3
    // pixels of 24 bits give 103 / 32 * 4 = 12.
    const size_t rowBytes = (size_t(width) * bmp.bits + 31) / 32 * 4;
    bmp.image = MakeImage(width, height, [&](int x, int y) {
        // The file stores the bottom row first, so y = 0 is found in the last stored row.
        const uint8_t* row = &file.at(bmp.pixelOffset + rowBytes * (height - 1 - y));
        if (bmp.bits == 24) return Pixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        return bmp.palette.at(GetPackedSample(row, x, bmp.bits));
    });
    // Headers and palette were read through the reader, so one check covers them. The pixels came
    // from `file` itself, whose exact size is checked next.
    EXPECT_FALSE(reader.Overran());
    EXPECT_EQ(file.size(), bmp.pixelOffset + rowBytes * height);
    return bmp;
}

class BMP : public HostTest {
protected:
    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    // The compressor's output for that source, with the description that it filled in.
    Data Compressed(const PixMap& source, OwnedDesc& desc, bool withHeaders) {
        // Talks to the compressor without the exporter, so that the header flag can be set either
        // way.
        const OwnedInstance codec = Open(kCompressorType, "WRLE"_cc);
        Must(Call(codec, codec::SetWriteFileHeader, uint16_t{withHeaders}));
        const CompressRequest request{
            .source = &source, .sourceRect = source.frameRect, .codecType = "WRLE"_cc, .codec = codec};
        uint32_t size = 0;
        Must(HostImgMaxCompressedSize(request, &size));
        // The buffer starts at the compressor's own upper bound and is cut to the size that the
        // description reports afterwards.
        Data buffer(size);
        desc = NewDesc({});
        Must(HostImgCompressEx(request, desc, buffer));
        buffer.resize(desc->dataSize);
        return buffer;
    }

    OwnedInstance writer = Open(kExporterType, "BMPf"_cc);
};

TEST_F(BMP, EveryDepthReadsBack) {
    for (const PixelFormat depth : {1, 4, 8, 24, 32, 33, 36, 40}) {
        // None of these widths fills its last 32-bit unit at any depth, so each file has padding:
        // 37 pixels of 1 bit need 5 bytes and take 8.
        for (const int width : {1, 3, 9, 37}) {
            const OwnedOffscreen source = NoiseOffscreen(depth, width, 5);
            ASSERT_OK(Call(writer, exporter::SetPixelDepth, depth));
            const BMPFile bmp = ReadBMP(Exported(writer, source));
            // Depths above 32 are greys with 32 added, so 36 is written with 4 bits. A depth of 32
            // is written with 24.
            EXPECT_EQ(bmp.bits, depth == 32 ? 24 : depth % 32 == 0 ? 8 : depth > 32 ? depth - 32 : depth);
            // This equals 72 pixels per inch: 72 / 0.0254 = 2834.6, rounded.
            EXPECT_EQ(bmp.pixelsPerMetre, 2835);
            // A 24-bit row has three bytes for a pixel and no room for alpha, so the source is
            // made opaque before it is compared.
            EXPECT_TRUE(SameImage(bmp.image, Opaque(ImageOf(source->pixMap))))
                << "depth " << depth << ", width " << width;
        }
    }
}

// Left automatic, a depth that BMP lacks becomes the nearest one above it.
TEST_F(BMP, AnAutomaticDepthBecomesOneThatBMPHolds) {
    for (const auto& [depth, bits] : {std::pair{16, 24}, {2, 4}, {34, 4}, {kRGB48, 24}, {kGrey16, 8}}) {
        const OwnedOffscreen source = NoiseOffscreen(depth, 7, 3);
        // Depth 0 leaves the choice to the exporter, which must then go by the source's pixel
        // format.
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, 0));
        const BMPFile bmp = ReadBMP(Exported(writer, source));
        EXPECT_EQ(bmp.bits, bits) << "depth " << depth;
        EXPECT_TRUE(SameImage(bmp.image, Opaque(ImageOf(source->pixMap)))) << "depth " << depth;
    }
}

TEST_F(BMP, WithoutHeadersTheCompressorWritesPaddedRowsBottomUp) {
    const OwnedOffscreen source = NoiseOffscreen(32, 3, 2);
    OwnedDesc desc;
    const Data rows = Compressed(source->pixMap, desc, false);
    // Three pixels take 9 bytes, padded to 12, and there are two rows. No header bytes are
    // included.
    ASSERT_EQ(rows.size(), 24u);
    for (int y = 0; y < 2; ++y) {
        // The first row written is the source's last.
        const uint8_t* pixels = RowsOf(source->pixMap)[1 - y];
        for (int x = 0; x < 3; ++x) {
            // A source pixel has four bytes with red at 1 and blue at 3; the output has three,
            // with blue first.
            EXPECT_EQ(rows[12 * y + 3 * x], pixels[4 * x + 3]);
            EXPECT_EQ(rows[12 * y + 3 * x + 2], pixels[4 * x + 1]);
        }
        EXPECT_EQ(rows[12 * y + 9] | rows[12 * y + 10] | rows[12 * y + 11], 0);
    }
    Bytes extension;
    ASSERT_OK(HostImgDescGetExtension(desc, "bmp "_cc, &extension));
    EXPECT_EQ(DataOf(extension), Data(4));
}

TEST_F(BMP, AShortColourTableIsFollowedByBlackEntries) {
    const OwnedOffscreen source = NoiseOffscreen(8, 9, 3);
    OwnedColorTable table;
    ASSERT_OK(HostDrawNewColorTable(16, table.Out()));
    // Components have 16 bits. Entry 15 gets red 15 << 12 | 0xFF = 0xF0FF, which must come out as
    // 0xF0.
    for (int i = 0; i < 16; ++i) table->entries[i].rgb = {uint16_t(i << 12 | 0xFF), 0x8000, 0xFFFF};
    for (int y = 0; y < 3; ++y) {
        // Masking keeps each pixel's index within the 16 entries.
        for (int x = 0; x < 9; ++x) RowsOf(source->pixMap)[y][x] &= 15;
    }
    source->pixMap.colorTable = table;
    OwnedDesc desc;
    const BMPFile bmp = ReadBMP(Compressed(source->pixMap, desc, true));
    // `table` is destroyed before `source`, so the pixmap must no longer point to it by then.
    source->pixMap.colorTable = nullptr;
    // The palette is written at its full length whatever the table holds: 14 + 40 + 256 * 4 =
    // 1078.
    EXPECT_EQ(bmp.pixelOffset, 1078u);
    EXPECT_EQ(bmp.fileSize, 1078u + 3 * 12);
    EXPECT_EQ(bmp.palette[15], Pixel(0xF0, 0x80, 0xFF));
    EXPECT_EQ(bmp.palette[16], Pixel(0, 0, 0));
    EXPECT_EQ(bmp.palette[255], Pixel(0, 0, 0));
}

TEST_F(BMP, TheCompressorRefusesWhatItCannotWriteAndIgnoresForeignSettings) {
    const OwnedInstance codec = Open(kCompressorType, "WRLE"_cc);
    const OwnedOffscreen wide = NoiseOffscreen(16, 9, 3);
    uint32_t size = 0;
    EXPECT_EQ(Call(codec, codec::MaxCompressedSize, &wide->pixMap, &wide->portRect, 16, 0, &size),
              kBadParameter);
    ASSERT_OK(Call(codec, codec::MaxCompressedSize, &wide->pixMap, &wide->portRect, 33, 0, &size));
    // The bound includes the headers: 54 bytes and two palette entries make 62, and 9 pixels of 1
    // bit take a 4-byte row.
    EXPECT_EQ(size, 62u + 4 * 3);
    const OwnedDesc desc = NewDesc({.width = 9, .height = 3, .depth = 16});
    CodecCapsRecord caps;
    BandEncodeParams params{.imageDesc = desc, .capabilities = &caps};
    // The same depth of 16 gives a different error here than from MaxCompressedSize.
    EXPECT_EQ(Call(codec, codec::PrepareCompress, &params), kUnsupportedDepth);

    const OwnedHandle saved = HandleOf({});
    ASSERT_OK(Call(codec, codec::SetWriteFileHeader, uint16_t{1}));
    ASSERT_OK(Call(codec, codec::SaveSettings, saved));
    const OwnedInstance other = Open(kCompressorType, "WRLE"_cc);
    // Ten bytes that are no settings of this codec are accepted without an error, and the real
    // ones still load after them.
    EXPECT_OK(Call(other, codec::LoadSettings, HandleOf(Data(10, 0xEE))));
    ASSERT_OK(Call(other, codec::LoadSettings, saved));
    OwnedDesc written;
    const OwnedOffscreen source = NoiseOffscreen(1, 9, 3);
    const CompressRequest request{
        .source = &source->pixMap, .sourceRect = source->portRect, .codecType = "WRLE"_cc, .codec = other};
    Data buffer(200);
    written = NewDesc({});
    ASSERT_OK(HostImgCompressEx(request, written, buffer));
    // `other` never had SetWriteFileHeader called on it, so the 62 header bytes show that the flag
    // came with the loaded settings.
    EXPECT_EQ(written->dataSize, 62 + 4 * 3);
    EXPECT_EQ(buffer[0], 'B');
    // The output needs 74 bytes, so a buffer of 70 must fail.
    EXPECT_EQ(HostImgCompressEx(request, written, MutableBytes(buffer).first(70)), kCodecFailed);
}

TEST_F(BMP, TheDialogStoresTheDepthOnlyOnOkAndTheSettingsCarryIt) {
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 2), kBadParameter);
    // Cancel comes first: the text check at the top of the second round then proves that the
    // cancelled choice was not stored. The choice and the click are set up before the call that
    // runs the dialog.
    for (const int16_t button : {kCancelItem, kOkItem}) {
        EXPECT_EQ(Text(), "Depth: Best Depth\r");
        Choose(3, 6);
        Click(button);
        EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr),
                  button == kOkItem ? kOk : kUserCancelled);
    }
    EXPECT_EQ(Text(), "Depth: 256 Greys\r");
    uint32_t depth = 0;
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    EXPECT_EQ(depth, 40u);
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 32));
    EXPECT_EQ(Text(), "Depth: Millions of Colours\r");

    // Resolutions are 16.16 fixed-point numbers. The two differ, so a swap on the way through the
    // settings would show in the vertical value.
    ASSERT_OK(Call(writer, exporter::SetResolution, 300 << 16, 150 << 16));
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    const OwnedInstance other = Open(kExporterType, "BMPf"_cc);
    ASSERT_OK(Call(other, exporter::SetSettings, settings));
    ASSERT_OK(Call(other, exporter::GetPixelDepth, &depth));
    EXPECT_EQ(depth, 32u);
    Fixed horizontal = 0, vertical = 0;
    ASSERT_OK(Call(other, exporter::GetResolution, &horizontal, &vertical));
    EXPECT_EQ(vertical, 150 << 16);

    bool yes = false;
    OwnedContainer wanted;
    ASSERT_OK(Call(other, exporter::UseCompressor, &yes, wanted.Out()));
    // The codec's options travel as one block inside the video atom, and that block is itself a
    // container of atoms, opened below from a handle of its own.
    const std::optional<Bytes> options = AtomNode(wanted).Child(kVideoAtom).Data(kCodecOptionsAtom);
    ASSERT_TRUE(options);
    const OwnedHandle copied = HandleOf(*options);
    EXPECT_EQ(AtomNode(copied).U8("bmeh"_cc), 1);
}

}  // namespace
}  // namespace zv::test
