/*
 * Checks the JPEG exporter on both of its paths: compressing an image, and passing finished JPEG
 * data through while replacing some of its segments. SegmentsOf splits a stream into its marker
 * segments and MarkersOf turns them into a line of hex codes, so a test can state the expected
 * order as one string. WithSegments and WriteJPEG make the inputs, and ReadJPEG decodes the
 * results. The fixture's PassThrough sets up the input and returns the exporter's result, which
 * lets the refusal tests share it with the others.
 */
#include <cstdio>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/settings.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

struct Segment {
    uint8_t marker = 0;
    Data payload;  // without the length; a scan's entropy-coded data follows its header
};

// The segments of a JPEG stream up to its end (T.81, annex B).
std::vector<Segment> SegmentsOf(const Data& file) {
    // Stops quietly at a byte that is not 0xFF where a marker is due and returns what it has, so a
    // damaged file shows as a list without D9 at its end.
    std::vector<Segment> segments;
    ByteReader reader(file);
    reader.Skip(2);
    while (!reader.AtEnd() && !reader.Overran()) {
        if (reader.U8() != 0xFF) return segments;
        const uint8_t marker = reader.U8();
        if (marker == 0xD9) {
            segments.push_back({marker, {}});
            break;
        }
        const uint16_t length = reader.U16();
        // The length counts its own two bytes, which the payload leaves out.
        segments.push_back({marker, DataOf(reader.Take(length - 2))});
        // The coded data behind a scan header has no length, so it is stepped over byte by byte up
        // to the next real marker. 0xFF followed by 0 is a data byte, and D0 to D7 are restart
        // markers inside the scan; neither ends it. The bytes passed over are not stored.
        while (marker == 0xDA && !reader.AtEnd()) {
            const Bytes rest = reader.Rest();
            if (rest[0] == 0xFF && rest.size() > 1 && rest[1] != 0 && (rest[1] < 0xD0 || rest[1] > 0xD7))
                break;
            reader.Skip(1);
        }
    }
    return segments;
}

std::string MarkersOf(const Data& file) {
    std::string markers;
    // Room for two hex digits, the space and the terminating zero.
    char text[4];
    for (const Segment& segment : SegmentsOf(file)) {
        std::snprintf(text, sizeof text, "%02X ", segment.marker);
        markers += text;
    }
    return markers;
}

bool StartsWith(const Data& payload, std::string_view prefix) {
    // The size is compared first, so that std::equal cannot run past a short payload.
    return payload.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), payload.begin());
}

// Puts segments behind the start of image.
Data WithSegments(const Data& file, std::initializer_list<std::pair<uint8_t, std::string_view>> segments) {
    Data result(file.begin(), file.begin() + 2);
    for (const auto& [marker, payload] : segments) {
        // The big-endian length includes itself: "a comment" has 9 characters and gets 0, 11. A
        // payload may have at most 65533 bytes to fit.
        result.insert(result.end(),
                      {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)});
        result.insert(result.end(), payload.begin(), payload.end());
    }
    result.insert(result.end(), file.begin() + 2, file.end());
    return result;
}

class JFIF : public HostTest {
protected:
    // Exports JPEG data as compressed input, which passes through.
    Result PassThrough(const Data& jpeg, Data* out, int width = 40, int height = 30) {
        // The exporter is handed the bare handles, so these owners must live until RunExport has
        // returned. The default size matches the 40 by 30 gradient that the tests pass in. The
        // setting stays on in `writer` afterwards.
        const OwnedHandle data = HandleOf(jpeg);
        const OwnedDesc desc = NewDesc(
            {.codecType = "jpeg"_cc, .width = int16_t(width), .height = int16_t(height), .depth = 24});
        TRY(Call(writer, exporter::SetInputHandle, data.Get(), desc.Get()));
        TRY(Call(writer, exporter::SetNoRecompress, true));
        return RunExport(writer, out);
    }

    Data PassedThrough(const Data& jpeg) {
        Data out;
        Must(PassThrough(jpeg, &out));
        return out;
    }

    void SetAtom(FourCC type, Data data) {
        // Reads the settings, replaces one atom below the video atom and stores them all again, so
        // the other values go back as they were. This reaches settings without going through a
        // dedicated call.
        OwnedContainer settings;
        Must(Call(writer, exporter::GetSettings, settings.Out()));
        Must(AtomNode(settings).Child(kVideoAtom).SetData(type, data));
        Must(Call(writer, exporter::SetSettings, settings));
    }

    std::string Text() { return SettingsTextOf(writer, exporter::SettingsText); }

    OwnedInstance writer = Open(kExporterType, "JPEG"_cc);
};

TEST_F(JFIF, TheHostsCompressorWritesWhatAnIndependentReaderReads) {
    const Image image = Gradient(64, 48);
    ASSERT_OK(Call(writer, exporter::SetQuality, 1024));
    // JPEG is lossy, so the comparison allows a tolerance of 6 even at this quality.
    EXPECT_TRUE(SameImage(ReadJPEG(Exported(writer, OffscreenOf(image, 24))), image, 6));

    const OwnedOffscreen grey = OffscreenOf(image, 40);
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 40));
    const Data file = Exported(writer, grey);
    // Compared with the grey pixmap and not with `image`, whose colours were already lost when the
    // offscreen was made.
    EXPECT_TRUE(SameImage(ReadJPEG(file), ImageOf(grey->pixMap), 6));
    EXPECT_THAT(MarkersOf(file), testing::StartsWith("E0 "));
}

TEST_F(JFIF, TheCompressorEmbedsTheProfileAndTheExifBlockWithItsThumbnail) {
    // More than one segment can hold, so the profile has to be split.
    const Data profile = MakeProfile(70000);
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(profile).Get()));
    ASSERT_OK(Call(writer, exporter::SetExif, true));
    ASSERT_OK(Call(writer, exporter::SetThumbnail, true, 0, 0));
    const Data file = Exported(writer, OffscreenOf(Gradient(300, 200), 24));

    const std::vector<Segment> segments = SegmentsOf(file);
    ASSERT_EQ(segments.front().marker, 0xE1);
    ASSERT_TRUE(StartsWith(segments.front().payload, std::string_view("Exif\0\0", 6)));
    Data embedded;
    for (const Segment& segment : segments) {
        if (segment.marker == 0xE2)
            embedded.insert(embedded.end(), segment.payload.begin() + 14, segment.payload.end());
        // With Exif on, the block takes the place of the JFIF segment.
        EXPECT_NE(segment.marker, 0xE0);
    }
    EXPECT_EQ(embedded, profile);

    // The thumbnail is the JPEG stream that the block's second directory points to.
    const Data block(segments.front().payload.begin() + 6, segments.front().payload.end());
    ByteReader reader(block);
    // Skips the byte order mark and the number after it, to reach the offset of the first
    // directory. That directory is a count, entries of 12 bytes each, and the offset of the
    // second.
    reader.SeekTo(4);
    reader.SeekTo(reader.U32());
    reader.Skip(reader.U16() * 12);
    reader.SeekTo(reader.U32());
    uint32_t offset = 0;
    uint32_t length = 0;
    for (uint16_t count = reader.U16(); count > 0; --count) {
        const uint16_t tag = reader.U16();
        // Passes over the entry's type (2 bytes) and count (4), to reach its value.
        reader.Skip(6);
        const uint32_t value = reader.U32();
        if (tag == 513) offset = value;
        if (tag == 514) length = value;
    }
    // Added in 64 bits so that the sum cannot wrap. The test must stop here on failure, since
    // subspan needs a range within the block.
    ASSERT_LE(uint64_t{offset} + length, block.size());
    const Image thumbnail = ReadJPEG(Bytes(block).subspan(offset, length));
    // The zeros given to SetThumbnail lead to a width of 160, and the height keeps the
    // proportions: 200 * 160 / 300 = 106.7, cut to 106.
    EXPECT_EQ(std::pair(thumbnail.width, thumbnail.height), std::pair(160, 106));
}

TEST_F(JFIF, PassThroughReplacesTheSegmentsOfItsOwnKinds) {
    const Image image = Gradient(40, 30);
    const Data input = WithSegments(WriteJPEG(image), {{0xE1, std::string_view("Exif\0\0MM", 8)},
                                                       {0xFE, "a comment"},
                                                       {0xED, "Photoshop 3.0"},
                                                       {0xEE, "Adobe\0\1\0\0\0\0\1"}});
    const Data profile = MakeProfile(70000);
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(profile).Get()));
    const Data out = PassedThrough(input);

    // The input's E1 and ED are gone, E0 and FE are the exporter's own, and EE is kept. The
    // profile's three E2 segments go behind the frame header, C0.
    EXPECT_EQ(MarkersOf(out), "E0 FE EE DB DB C0 E2 E2 E2 C4 C4 C4 C4 DA D9 ");
    const std::vector<Segment> segments = SegmentsOf(out);
    // Version 1.01, then unit 1 for dots per inch, 72 both ways, and no thumbnail.
    EXPECT_EQ(segments[0].payload, Data({'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72, 0, 72, 0, 0}));
    EXPECT_EQ(segments[1].payload, DataOf(BytesOf("QuarnMark\n")));
    for (const int i : {6, 7, 8}) {
        const Data& chunk = segments[i].payload;
        ASSERT_TRUE(StartsWith(chunk, std::string_view("ICC_PROFILE\0", 12)));
        // The pieces are numbered from 1, so segment 6 is piece 1. 70000 bytes split into 32000,
        // 32000 and 6000.
        EXPECT_EQ(chunk[12], i - 5);
        EXPECT_EQ(chunk[13], 3);
        EXPECT_EQ(chunk.size() - 14, i == 8 ? 6000u : 32000u);
    }
    // The decoded images must be equal without a tolerance, because nothing is compressed again.
    EXPECT_EQ(ReadJPEG(out), ReadJPEG(input));
}

TEST_F(JFIF, PassThroughWritesExifInTheChosenByteOrder) {
    SetAtom("tife"_cc, {1});
    ASSERT_OK(Call(writer, exporter::SetExif, true));
    const Data input = WriteJPEG(Gradient(40, 30));
    const Data out = PassedThrough(input);
    EXPECT_EQ(MarkersOf(out), "E1 FE DB DB C0 C4 C4 C4 C4 DA D9 ");
    // "II" marks the block as little-endian, and 42 ("*") follows with its low byte first.
    EXPECT_TRUE(StartsWith(SegmentsOf(out)[0].payload, std::string_view("Exif\0\0II*\0", 10)));
    EXPECT_EQ(ReadJPEG(out), ReadJPEG(input));
}

TEST_F(JFIF, KeptUserMarkersAreCopied) {
    SetAtom("cpum"_cc, {1});
    const Data input = WithSegments(WriteJPEG(Gradient(40, 30)), {{0xE1, std::string_view("Exif\0\0MM", 8)},
                                                                  {0xE1, "http://ns.example/xap/1.0/"},
                                                                  {0xED, "Photoshop 3.0"}});
    // Two E1 segments go in and one comes out, so the flag does not keep every application
    // segment. ED stays, which is dropped without the flag.
    EXPECT_EQ(MarkersOf(PassedThrough(input)), "E0 FE E1 ED DB DB C0 C4 C4 C4 C4 DA D9 ");
}

TEST_F(JFIF, EveryCodingPassesThroughUnchanged) {
    const Image image = Gradient(40, 30);
    for (const JPEGCoding coding :
         {JPEGCoding{}, JPEGCoding{.progressive = true}, JPEGCoding{.arithmetic = true},
          JPEGCoding{.restartRows = 1}, JPEGCoding{.progressive = true, .arithmetic = true}}) {
        const Data input = WriteJPEG(image, coding);
        const Data out = PassedThrough(input);
        EXPECT_EQ(ReadJPEG(out), ReadJPEG(input))
            << coding.progressive << coding.arithmetic << coding.restartRows;
        // C9 and CA are the frame markers of arithmetic coding, sequential and progressive. One of
        // them must appear just when the input used that coding, or the data was coded anew.
        EXPECT_EQ(
            MarkersOf(out).find("C9") != std::string::npos || MarkersOf(out).find("CA") != std::string::npos,
            coding.arithmetic);
    }
}

TEST_F(JFIF, ABrokenStreamIsRefused) {
    const Data good = WriteJPEG(Gradient(40, 30));
    const auto withMarkers = [&](int count, uint8_t marker) {
        Data file(good.begin(), good.begin() + 2);
        // Each added segment is empty: its length of 2 covers only the length itself.
        for (int i = 0; i < count; ++i) file.insert(file.end(), {0xFF, marker, 0, 2});
        file.insert(file.end(), good.begin() + 2, good.end());
        return file;
    };
    Data twoFrames = good;
    const std::vector<Segment> segments = SegmentsOf(good);
    const auto frame = std::ranges::find(segments, 0xC0, &Segment::marker);
    // Both inserts go in front of the final two bytes, the end marker, so the payload lands behind
    // the header that was put there first.
    twoFrames.insert(twoFrames.end() - 2, {0xFF, 0xC0, uint8_t(0), uint8_t(frame->payload.size() + 2)});
    twoFrames.insert(twoFrames.end() - 2, frame->payload.begin(), frame->payload.end());

    Data shortLength = withMarkers(1, 0xFE);
    // Bytes 0 to 3 are the start marker and FE, so byte 5 is the low half of the length. A length
    // of 1 is less than the field's own two bytes.
    shortLength[5] = 1;

    for (const auto& [name, file] : std::initializer_list<std::pair<std::string, Data>>{
             {"no end", Data(good.begin(), good.end() - 2)},
             {"cut in a scan", Data(good.begin(), good.end() - 40)},
             {"two frames", twoFrames},
             {"a short length", shortLength},
             {"a restart marker between segments", withMarkers(1, 0xD3)},
             {"10000 segments", withMarkers(10000, 0xFE)},
             {"no start", Data(good.begin() + 2, good.end())}}) {
        Data out;
        EXPECT_EQ(PassThrough(file, &out), kBadImageData) << name;
    }
    Data out;
    // The limit on segments lies above 9990 added ones, which still pass. This also shows that the
    // same exporter works on after the refusals above.
    EXPECT_OK(PassThrough(withMarkers(9990, 0xFE), &out));
}

TEST_F(JFIF, AProfileOfMoreThan255SegmentsIsRefused) {
    // One byte more than 255 full pieces would need a 256th, and the piece number has a single
    // byte. The profile itself is accepted here; the export is what fails.
    ASSERT_OK(Call(writer, exporter::SetColorProfile, HandleOf(MakeProfile(255 * 32000 + 1)).Get()));
    Data out;
    EXPECT_EQ(PassThrough(WriteJPEG(Gradient(40, 30)), &out), kBadParameter);
}

TEST_F(JFIF, SettingsAndTheirText) {
    OwnedContainer settings;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    const AtomNode video = AtomNode(settings).Child(kVideoAtom);
    EXPECT_EQ(video.U8("dntr"_cc), 0);
    SpatialSettings spatial;
    ASSERT_OK(ReadSpatialSettings(video, &spatial));
    EXPECT_EQ(std::tuple(spatial.codecType, spatial.depth, spatial.spatialQuality),
              std::tuple("jpeg"_cc, 0, 512u));
    // These atoms are absent, not zero, while nothing has set them.
    EXPECT_FALSE(video.Data("reso"_cc) || video.Data("dasz"_cc) || video.Data("cpum"_cc) ||
                 video.Data("jpzv"_cc));
    EXPECT_EQ(video.U8("exif"_cc), 0);
    EXPECT_EQ(video.U8("tife"_cc), 0);
    EXPECT_EQ(DataOf(*video.Data("thum"_cc)), Data(12));
    EXPECT_EQ(Text(), "Depth: Best Depth\rQuality: Normal\rData size limit: 0\r");

    uint32_t depth = 0;
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 32));
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    // 32 is taken but stored as 24, while 8 is refused outright.
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(Call(writer, exporter::SetPixelDepth, 8), kBadParameter);
    ASSERT_OK(Call(writer, exporter::SetExif, true));
    ASSERT_OK(Call(writer, exporter::SetPixelDepth, 40));
    ASSERT_OK(Call(writer, exporter::GetPixelDepth, &depth));
    // With Exif on, a grey depth of 40 is accepted yet reads back as 24.
    EXPECT_EQ(depth, 24u);

    // The compressor's own block is kept, and handed back.
    SetAtom("jpzv"_cc, {1, 2, 3});
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    EXPECT_EQ(DataOf(*AtomNode(settings).Child(kVideoAtom).Data("jpzv"_cc)), Data({1, 2, 3}));

    ASSERT_OK(Call(writer, exporter::SetNoRecompress, true));
    // Depth, quality and size limit have no effect on data that is passed through, so the text
    // leaves them out.
    EXPECT_EQ(Text(), "Keeps the compressed data\r");
}

TEST_F(JFIF, TheDialogStoresOnOk) {
    Choose(4, 3);
    Choose(5, 1000);
    Type(7, "5000");
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    EXPECT_EQ(Text(), "Depth: 256 Greys\rQuality: Best\rData size limit: 5000\r");
    // Cancelling after a stored change shows that the earlier choices survive, not just the
    // defaults.
    Choose(4, 4);
    Click(kCancelItem);
    EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr), kUserCancelled);
    EXPECT_EQ(Text(), "Depth: 256 Greys\rQuality: Best\rData size limit: 5000\r");
}

}  // namespace
}  // namespace zv::test
