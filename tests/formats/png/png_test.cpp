/*
 * Exports noise and other images as PNG and checks the files in two ways: an independent reader
 * must give back the same pixels, and the chunks are taken apart to check their order and
 * contents. The fixture holds an exporter and, apart from it, a compressor that some tests call
 * directly. Settings last in an instance from one export to the next, so a test's later steps
 * build on its earlier ones. Dialog tests queue their clicks and choices before the call that runs
 * the dialog.
 */
#include "frame/bytes/reader.h"
#include "frame/settings.h"
#include "tests/support/file_builder.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

using testing::ElementsAre;

struct Chunk {
    std::string type;
    Data data;
};

std::vector<Chunk> ChunksOf(const Data& file) {
    std::vector<Chunk> chunks;
    ByteReader reader(file);
    // Skips the 8 bytes of the signature once, and after each chunk its 4-byte checksum, which is
    // not verified here.
    for (reader.Skip(8); !reader.AtEnd(); reader.Skip(4)) {
        const uint32_t size = reader.U32();
        chunks.push_back({std::string(TextOf(reader.Take(4))), DataOf(reader.Take(size))});
    }
    return chunks;
}

// A space follows each type, the last one too, so expected texts end in a space.
std::string ChunkTypes(const Data& file) {
    std::string types;
    for (const Chunk& chunk : ChunksOf(file)) types += chunk.type + " ";
    return types;
}

class PNG : public HostTest {
protected:
    // Changes one atom in the current settings and stores them whole, so the other settings stay
    // as they were.
    void SetFilter(uint32_t filter) {
        OwnedContainer settings;
        Must(Call(writer, exporter::GetSettings, settings.Out()));
        Must(AtomNode(settings).Child(kVideoAtom).SetU32("pngf"_cc, filter));
        Must(Call(writer, exporter::SetSettings, settings));
    }

    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    OwnedInstance writer = Open(kExporterType, "PNGf"_cc);
    OwnedInstance compressor = Open(kCompressorType, "png "_cc);
};

TEST_F(PNG, EveryDepthAndFilterReadsBackExactly) {
    // 33, 34, 36 and 40 are the grey forms of 1, 2, 4 and 8 bits.
    for (const PixelFormat depth : {1, 2, 4, 8, 16, 24, 32, 33, 34, 36, 40}) {
        // At 1 bit, a row of 37 pixels ends within a byte. An interlaced image of 2 by 2 has
        // pixels only in passes 1, 6 and 7, so the writer must leave out the four empty ones.
        for (const auto& [width, height] : {std::pair{37, 21}, {2, 2}}) {
            const OwnedOffscreen source = NoiseOffscreen(depth, width, height);
            for (const uint32_t filter : {0u, 1u, 2u, 3u, 4u, "aflt"_cc}) {
                SetFilter(filter);
                // Filters 0, 2 and 4 are written interlaced, 1 and 3 not, which mixes both layouts
                // into the run without doubling it.
                ASSERT_OK(Call(writer, exporter::SetInterlace, filter % 2 == 0));
                EXPECT_TRUE(SameImage(ReadPNG(Exported(writer, source)), ImageOf(source->pixMap)))
                    << "depth " << depth << ", filter " << filter;
            }
        }
    }
}

TEST_F(PNG, SixteenBitSamplesStayWhole) {
    for (const PixelFormat format : {kGrey16, kAlphaGrey16, kRGB48, kARGB64}) {
        const OwnedOffscreen source = NoiseOffscreen(format, 9, 7);
        ASSERT_OK(Call(writer, exporter::SetPixelDepth, DepthOfFormat(format)));
        Data samples;
        ReadPNG(Exported(writer, source), &samples);
        Data wanted = RowBytesOf(source->pixMap);
        const int size = source->pixMap.pixelSize / 8;
        for (auto pixel = wanted.begin(); DepthOfFormat(format) == 32 && pixel != wanted.end();
             pixel += size) {
            // The pixel map has the two alpha bytes first and PNG has them last: AARRGGBB becomes
            // RRGGBBAA. The loop's condition ends it at once for formats whose depth is not 32.
            std::rotate(pixel, pixel + 2, pixel + size);
        }
        EXPECT_EQ(samples, wanted);
    }
}

TEST_F(PNG, WritesItsChunksInOrder) {
    EXPECT_EQ(ChunkTypes(Exported(writer, NoiseOffscreen(40, 4, 2))), "IHDR gAMA pHYs tEXt tIME IDAT IEND ");
    // Pixels of 16 bits have fewer than 8 significant bits in a component, which sBIT records.
    EXPECT_EQ(ChunkTypes(Exported(writer, NoiseOffscreen(16, 4, 2))),
              "IHDR gAMA sBIT pHYs tEXt tIME IDAT IEND ");

    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(MakeProfile(500))));
    ASSERT_OK(Call(writer, exporter::SetResolution, 72 << 16, 300 << 16));
    // The profile is left out for grey pixels, yet it is kept and goes with the indexed image
    // exported next.
    EXPECT_EQ(ChunkTypes(Exported(writer, NoiseOffscreen(40, 4, 2))).find("iCCP"), std::string::npos);
    // The noise hardly compresses: 120 rows of 121 bytes are 14520, more than one IDAT of 8192
    // bytes and less than two.
    const Data file = Exported(writer, NoiseOffscreen(8, 120, 120));
    ASSERT_EQ(ChunkTypes(file), "IHDR gAMA iCCP PLTE pHYs tEXt tIME IDAT IDAT IEND ");
    const std::vector<Chunk> chunks = ChunksOf(file);
    EXPECT_TRUE(TextOf(chunks[2].data).starts_with("Profile"));
    // Resolution is stored in pixels per metre: 72 / 0.0254 is 2834.6, rounded to 2835, and 300 /
    // 0.0254 gives 11811. The last byte, 1, names the metre.
    EXPECT_EQ(chunks[4].data, FileBuilder().U32(2835).U32(11811).U8(1).Build());
    // The keyword "Software" and the zero byte after it take the first 9 bytes.
    EXPECT_EQ(TextOf(chunks[5].data).substr(9), "Zarvenite 1.0 (Win32)");
    EXPECT_EQ(chunks[7].data.size(), 8192u);
}

// One compressor instance, as a client may keep it: each image says how many of its bits are significant.
TEST_F(PNG, EachImageDecidesItsSignificantBits) {
    const auto compressed = [&](PixelFormat format) {
        const OwnedOffscreen source = NoiseOffscreen(format, 5, 3);
        const CompressRequest request{.source = &source->pixMap,
                                      .sourceRect = source->portRect,
                                      .depth = 24,
                                      .codecType = "png "_cc,
                                      .codec = compressor};
        uint32_t size = 0;
        Must(HostImgMaxCompressedSize(request, &size));
        Data file(size);
        const OwnedDesc desc = NewDesc({});
        Must(HostImgCompressEx(request, desc, file));
        // The buffer has the maximum size, so it is cut to what was written; otherwise the chunk
        // walk would run on into unused bytes.
        file.resize(desc->dataSize);
        return ChunkTypes(file);
    };
    EXPECT_EQ(compressed(16), "IHDR gAMA sBIT pHYs tEXt tIME IDAT IEND ");
    // The instance has just written sBIT for 16-bit pixels and must not carry it over to this
    // image.
    EXPECT_EQ(compressed(32), "IHDR gAMA pHYs tEXt tIME IDAT IEND ");
    EXPECT_EQ(compressed(kLittle565), "IHDR gAMA sBIT pHYs tEXt tIME IDAT IEND ");
}

TEST_F(PNG, NamesTheProfileByItsDescription) {
    FileBuilder profile;
    // The header, the tag count and one tag entry take 128 + 4 + 12 = 144 bytes, the offset at
    // which the description starts.
    profile.Append(Bytes(MakeProfile(132)).first(128)).U32(1).Text("desc").U32(144).U32(0);
    // The description claims 1000 characters but only 108 follow, so reading must stop at the
    // profile's end.
    profile.Text("desc").U32(0).U32(1000).Text(" A\tname ").Text(std::string(100, 'x'));
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(profile.Build())));
    const Data chunk = ChunksOf(Exported(writer, NoiseOffscreen(24, 1, 1)))[2].data;
    // A PNG keyword has at most 79 characters: the 7 of "A name " leave room for 72. The leading
    // space is dropped and the tab becomes a space. The comparison ends at the zero byte behind
    // the name.
    EXPECT_EQ(reinterpret_cast<const char*>(chunk.data()), "A name " + std::string(72, 'x'));
}

TEST_F(PNG, TheMaximumSizeCoversANarrowNoisyImage) {
    const OwnedOffscreen small = NoiseOffscreen(1, 4, 100);
    uint32_t size = 0;
    ASSERT_OK(Call(compressor, codec::MaxCompressedSize, &small->pixMap, &small->portRect, 1, 0, &size));
    EXPECT_EQ(size, 100u + 1 + 938 + 2080);

    const OwnedOffscreen narrow = NewOffscreen(40, 8, 30000);
    std::ranges::copy(RandomBytes(size_t{30000} * narrow->pixMap.rowBytes), narrow->pixMap.pixelBase);
    // Each row of each pass costs a filter byte. At 8 pixels wide, interlacing turns 30000 rows
    // into 56250, so an estimate from the plain row count would be too small.
    ASSERT_OK(Call(writer, exporter::SetInterlace, 1));
    EXPECT_TRUE(SameImage(ReadPNG(Exported(writer, narrow)), ImageOf(narrow->pixMap)));
}

TEST_F(PNG, StreamsThroughTheUnloadingProcedureButNeverPassesItsBuffer) {
    const OwnedOffscreen source = NoiseOffscreen(32, 30, 30);
    CompressRequest request{
        .source = &source->pixMap, .sourceRect = source->portRect, .codecType = "png "_cc};
    const OwnedDesc desc = NewDesc({});
    // Far too small for 30 * 30 * 4 = 3600 bytes of noise, so compression without a flush
    // procedure has to fail rather than write past the end.
    Data buffer(100);
    EXPECT_EQ(HostImgCompressEx(request, desc, buffer), kCodecFailed);

    const OwnedHandle file = HandleOf({});
    request.dataFlush = {[](const uint8_t* bytes, int32_t count, void* to) {
                             return HostMemAppendBytes(static_cast<Handle>(to), {bytes, size_t(count)});
                         },
                         file};
    ASSERT_OK(HostImgCompressEx(request, desc, buffer));
    // The size in the description is the total that went through the procedure, not what last
    // stood in the buffer.
    EXPECT_EQ(size_t(desc->dataSize), HostMemBlockSize(file));
    EXPECT_TRUE(SameImage(ReadPNG(ContentsOf(file)), ImageOf(source->pixMap)));
    // Without a handle the append fails, and that failure must end the compression with its own
    // result code.
    request.dataFlush.refCon = nullptr;
    EXPECT_EQ(HostImgCompressEx(request, desc, buffer), kDataProcFailed);
}

TEST_F(PNG, TheExportersDialogStoresOnlyOnOkAndInvalidSettingsChangeNothing) {
    const std::string defaults = "Depth: Best Depth\rNot interlaced\rFilter: Best\r";
    EXPECT_EQ(Call(writer, exporter::SetInterlace, 2), kBadParameter);
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 16), kBadParameter);
    // An unknown filter in the settings is passed over without an error, whereas the two direct
    // setters above report theirs.
    SetFilter(7);
    // Cancel comes first: the second round starts by checking for the defaults, which proves that
    // the cancelled choices were not stored.
    for (const int16_t button : {kCancelItem, kOkItem}) {
        EXPECT_EQ(Text(), defaults);
        Choose(3, 8);
        Click(4);
        Choose(6, 7);
        Click(button);
        EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr),
                  button == kOkItem ? kOk : kUserCancelled);
    }
    const std::string chosen = "Depth: 256 Greys\rInterlaced\rFilter: Paeth\r";
    EXPECT_EQ(Text(), chosen);

    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    EXPECT_FALSE(AtomNode(settings).Child(kVideoAtom).Child(kResolutionAtom));
    // A new exporter given the saved settings must describe itself alike, so the container holds
    // the complete choice.
    writer = Open(kExporterType, "PNGf"_cc);
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    EXPECT_EQ(Text(), chosen);
}

TEST_F(PNG, TheCallersFilterSeesWhatTheStandardOneLeaves) {
    std::vector<int16_t> seen;
    // Captures nothing, so that it converts to a plain function pointer; the list travels through
    // refCon instead.
    const auto swallow = [](Dialog, const DialogEvent* event, int16_t*, void* refCon) {
        static_cast<std::vector<int16_t>*>(refCon)->push_back(event->item);
        return true;
    };
    Click(4);
    HostDlgPostEvent({.kind = DialogEvent::Kind::kReturnKey});
    EXPECT_OK(Call(writer, exporter::SettingsDialog, swallow, &seen));
    // The Return key is handled before the caller's filter, so only the click arrives there. The
    // filter claims it, and the check box stays off although the dialog ends with OK.
    EXPECT_THAT(seen, ElementsAre(4));
    EXPECT_THAT(Text(), testing::HasSubstr("Not interlaced"));
}

TEST_F(PNG, TheCompressorsDialogSavesOnOkAndForgetsOnCancel) {
    const OwnedHandle settings = HandleOf({});
    Click(3);
    Choose(4, 8);
    Click(kOkItem);
    ASSERT_OK(Call(compressor, codec::SettingsDialog, settings, nullptr, nullptr));

    compressor = Open(kCompressorType, "png "_cc);
    // No OK is queued this time. The call succeeds all the same, the new instance stays at its
    // defaults, and the handle keeps what the first dialog saved, as LoadSettings shows below.
    EXPECT_OK(Call(compressor, codec::SettingsDialog, settings, nullptr, nullptr));
    EXPECT_EQ(SettingsTextOf(compressor, codec::SettingsText), "Not interlaced\rFilter: Best\r");
    ASSERT_OK(Call(compressor, codec::LoadSettings, settings));
    EXPECT_EQ(SettingsTextOf(compressor, codec::SettingsText), "Interlaced\rFilter: Adaptive\r");

    OwnedResourceFile file;
    OwnedHandle items;
    ASSERT_OK(HostCompOpenResFileErr(compressor, file.Out()));
    // A panel without width cannot hold the items, and the compressor then answers as if it did
    // not have the call.
    const SettingsPanelSize any, narrow{.width = 0};
    EXPECT_OK(Call(compressor, codec::GetSettingsPanelItems, items.Out(), &any));
    EXPECT_EQ(Call(compressor, codec::GetSettingsPanelItems, items.Out(), &narrow), kBadSelector);
}

}  // namespace
}  // namespace zv::test
