#include "frame/bytes/reader.h"
#include "frame/host/data.h"
#include "frame/host/pictures.h"
#include "frame/settings.h"
#include "tests/support/images.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

constexpr size_t kFileHeader = 512;

// What playing a picture hands to the comment procedure.
std::vector<Data> comments;
Result KeepComment(int16_t kind, Bytes data) {
    if (kind == 224) comments.push_back(DataOf(data));
    return kOk;
}

// The data of the profile comments in the picture of a file, as playing it hands them out.
std::vector<Data> CommentsOf(const Data& file, const HostRect& frame) {
    const OwnedHandle picture = HandleOf(Bytes(file).subspan(kFileHeader));
    OwnedOffscreen into = NewOffscreen(32, frame.Width(), frame.Height());
    DrawingProcs procs;
    HostDrawStandardProcs(&procs);
    procs.comment = KeepComment;
    HostDrawSetProcs(into, &procs);
    comments.clear();
    {
        const PortScope scope(into);
        Must(HostDrawPlayPicture(picture, frame));
    }
    HostDrawSetProcs(into, nullptr);
    return std::move(comments);
}

// The picture of a file, played by the host into a 32-bit offscreen of its frame.
Image Played(const Data& file) {
    const OwnedHandle picture = HandleOf(Bytes(file).subspan(kFileHeader));
    ByteReader header(ContentsOf(picture));
    header.Skip(2);
    const HostRect frame = header.Rect();
    OwnedOffscreen offscreen = NewOffscreen(32, frame.Width(), frame.Height());
    const PortScope scope(offscreen);
    Must(HostDrawPlayPicture(picture, frame.AtOrigin()));
    return ImageOf(offscreen->pixMap);
}

class PICT : public HostTest {
protected:
    void UseCodec(FourCC codecType) {
        OwnedContainer settings;
        AtomNode video;
        Must(Call(writer, exporter::GetSettings, settings.Out()));
        Must(FindVideoSettings(settings, &video));
        Must(WriteSpatialSettings(video, {.codecType = codecType, .spatialQuality = kLosslessQuality}));
        Must(Call(writer, exporter::SetSettings, settings));
    }

    OwnedInstance writer = Open(kExporterType, "PICT"_cc);
};

TEST_F(PICT, PixelsPlayBackFromTheFile) {
    const OwnedOffscreen source = NoiseOffscreen(24, 640, 480);
    const Data file = Exported(writer, source);
    ASSERT_GT(file.size(), kFileHeader + 10);
    EXPECT_EQ(Data(file.begin(), file.begin() + kFileHeader), Data(kFileHeader));
    EXPECT_EQ(Data(file.begin() + kFileHeader, file.begin() + kFileHeader + 10),
              (Data{0, 0, 0, 0, 0, 0, 0x01, 0xE0, 0x02, 0x80}));
    EXPECT_EQ(Played(file), ImageOf(source->pixMap));
}

// A row of a pixel map holds at most 0x3FFE bytes: 4095 pixels of 32 bits.
TEST_F(PICT, WidePixelsGoInStripsSideBySide) {
    const OwnedOffscreen source = NoiseOffscreen(32, 9000, 3);
    EXPECT_EQ(Played(Exported(writer, source)), ImageOf(source->pixMap));
}

// Readers count a packed row in a word past 250 bytes of the pixel map's row, or past 200 bytes of its
// components. Every row of direct pixels must be one that both read alike, whatever the width.
TEST_F(PICT, EveryPackedRowIsCountedAlikeByEitherRule) {
    const Data directBits{0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF};
    for (const PixelFormat format : {24u, 32u}) {
        for (const int width : {50, 51, 55, 62, 63, 66, 67, 4095 + 60}) {
            SCOPED_TRACE(testing::Message() << "depth " << format << ", width " << width);
            const OwnedOffscreen source = NoiseOffscreen(format, width, 3);
            const Data file = Exported(writer, source);
            int strips = 0;
            for (auto at = file.begin();
                 (at = std::search(at, file.end(), directBits.begin(), directBits.end())) != file.end();
                 at += directBits.size()) {
                ByteReader fields(Bytes(file).subspan(at - file.begin() + directBits.size()));
                const int rowBytes = fields.U16() & 0x3FFF;
                const HostRect bounds = fields.Rect();
                fields.Skip(2 + 2 + 4 + 4 + 4 + 2 + 2);
                const int components = fields.U16();
                const bool asWordByRow = rowBytes > 250,
                           asWordByComponents = components * bounds.Width() > 200;
                EXPECT_EQ(asWordByRow, asWordByComponents) << "a strip " << bounds.Width() << " wide";
                ++strips;
            }
            EXPECT_GT(strips, 0);
            EXPECT_EQ(Played(file), ImageOf(source->pixMap));
        }
    }
}

TEST_F(PICT, CompressedImagesAreRecordedWithTheirData) {
    const Image gradient = Gradient(37, 21);
    const OwnedOffscreen source = OffscreenOf(gradient, 32);
    UseCodec("jpeg"_cc);
    const Data file = Exported(writer, source);
    // Opcode 0x8200, then the description of a JPEG image 68 bytes on.
    const Data opcodeBytes{0x82, 0x00};
    const auto opcode = std::search(file.begin(), file.end(), opcodeBytes.begin(), opcodeBytes.end());
    ASSERT_NE(opcode, file.end());
    const size_t at = opcode - file.begin() + 2 + 4 + 68;
    EXPECT_EQ(TextOf(Bytes(file).subspan(at + 4, 4)), "jpeg");
    EXPECT_TRUE(SameImage(Played(file), gradient, 8));
}

// A file input comes to the picture through the data-loading procedure, in pieces.
TEST_F(PICT, CompressedDataIsRecordedAsItIsAlsoWhenItIsLoadedInPieces) {
    const Image image = ImageOf(NoiseOffscreen(24, 240, 160)->pixMap);
    const Data jpeg = WriteJPEG(image);
    ASSERT_GT(jpeg.size(), 2u * 32768);
    FileSpec input;
    ASSERT_OK(HostFileSpecFromPath(TempPath("in.jpg"), &input));
    WriteFile(input.path.data(), jpeg);
    const OwnedDesc desc = NewDesc({.codecType = "jpeg"_cc, .width = 240, .height = 160, .depth = 24});
    ASSERT_OK(Call(writer, exporter::SetInputFile, &input, desc.Get()));
    const Data file = Exported(writer);
    EXPECT_NE(std::search(file.begin(), file.end(), jpeg.begin(), jpeg.end()), file.end());
    EXPECT_TRUE(SameImage(Played(file), ReadJPEG(jpeg)));
}

TEST_F(PICT, SettingsKeepTheCompressionAndTheFlag) {
    OwnedContainer settings;
    AtomNode video;
    ASSERT_OK(Call(writer, exporter::GetSettings, settings.Out()));
    ASSERT_OK(FindVideoSettings(settings, &video));
    SpatialSettings spatial;
    ASSERT_OK(ReadSpatialSettings(video, &spatial));
    EXPECT_EQ(spatial.codecType, "raw "_cc);
    EXPECT_EQ(spatial.spatialQuality, kNormalQuality);
    EXPECT_EQ(video.U8("dntr"_cc), 1);
    EXPECT_FALSE(video.Child(kResolutionAtom));

    ASSERT_OK(video.SetU8("dntr"_cc, 0));
    ASSERT_OK(Call(writer, exporter::SetSettings, settings));
    bool noRecompress = true;
    ASSERT_OK(Call(writer, exporter::GetNoRecompress, &noRecompress));
    EXPECT_FALSE(noRecompress);
    ASSERT_OK(Call(writer, exporter::SetResolution, 150 << 16, 150 << 16));
    OwnedContainer again;
    ASSERT_OK(Call(writer, exporter::GetSettings, again.Out()));
    ASSERT_OK(FindVideoSettings(again, &video));
    std::optional<Resolution> resolution;
    ASSERT_OK(ReadResolutionSettings(video, &resolution));
    EXPECT_EQ(resolution->horizontal, 150 << 16);
    EXPECT_EQ(SettingsTextOf(writer, exporter::SettingsText).find("Compressor: "), 0u);
}

TEST_F(PICT, AProfileGoesInPiecesOfCommentsWhenItFitsThePixels) {
    const OwnedOffscreen source = NoiseOffscreen(32, 8, 8);
    const Data profile = MakeProfile(70000);
    const OwnedHandle held = HandleOf(profile);
    ASSERT_OK(Call(writer, exporter::SetColorProfile, held.Get()));
    const std::vector<Data> pieces = CommentsOf(Exported(writer, source), HostRect::OfSize(8, 8));
    ASSERT_EQ(pieces.size(), 4u);
    const std::vector<size_t> sizes{32767, 32767, 4478, 4};
    Data joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].size(), sizes[i]);
        EXPECT_EQ(LoadBig<uint32_t>(pieces[i].data()), i == 0 ? 0u : i == 3 ? 2u : 1u);
        joined.insert(joined.end(), pieces[i].begin() + 4, pieces[i].end());
    }
    EXPECT_EQ(joined, profile);

    // A grey profile does not go with colour pixels.
    const OwnedHandle grey = HandleOf(MakeProfile(3144, "GRAY"_cc));
    ASSERT_OK(Call(writer, exporter::SetColorProfile, grey.Get()));
    EXPECT_TRUE(CommentsOf(Exported(writer, source), HostRect::OfSize(8, 8)).empty());
}

// What is written after a failed write is lost, so nothing more is written, and the failure is the result
// although the picture itself was recorded.
TEST_F(PICT, AFailedWriteEndsTheFileAndIsTheResult) {
    const OwnedOffscreen source = NoiseOffscreen(32, 8, 8);
    const OwnedHandle output = HandleOf({});
    ASSERT_OK(Call(writer, exporter::SetInputOffscreen, source.Get()));
    ASSERT_OK(Call(writer, exporter::SetOutputHandle, output.Get()));
    // The compressed data goes to a handle of the exporter's, then come the 512 bytes and the header.
    HostTestControls().failedWrite.Arm(3);
    EXPECT_EQ(Call(writer, exporter::RunExport, nullptr), kIOFailed);
    EXPECT_EQ(DataOf(output), Data(kFileHeader));
}

// The check box is there only for an input that can pass through; while it is on, the compression options
// are not.
TEST_F(PICT, TheDialogChoosesBetweenPassingThroughAndTheCompressionOptions) {
    const auto quality = [&] {
        OwnedContainer settings;
        SpatialSettings spatial;
        Must(Call(writer, exporter::GetSettings, settings.Out()));
        Must(ReadSpatialSettings(AtomNode(settings).Child(kVideoAtom), &spatial));
        return spatial.spatialQuality;
    };
    const auto noRecompress = [&] {
        bool flag = false;
        Must(Call(writer, exporter::GetNoRecompress, &flag));
        return flag;
    };
    const OwnedOffscreen pixels = NoiseOffscreen(32, 8, 8);
    ASSERT_OK(Call(writer, exporter::SetInputOffscreen, pixels.Get()));
    for (const int16_t button : {kCancelItem, kOkItem}) {
        Click(3);  // not to be had for pixels
        Click(4);
        Choose(5, 700);  // the compression dialog's quality
        Click(kOkItem);
        Click(button);
        EXPECT_EQ(Call(writer, exporter::SettingsDialog, nullptr, nullptr),
                  button == kOkItem ? kOk : kUserCancelled);
        EXPECT_EQ(quality(), button == kOkItem ? 700u : kNormalQuality);
        EXPECT_EQ(noRecompress(), button != kOkItem);
    }

    const Importer jpeg("JPEG"_cc, WriteJPEG(Gradient(16, 16)));
    ASSERT_OK(Call(writer, exporter::SetInputImporter, jpeg.instance.Get()));
    Click(3);
    Click(4);  // off while the box is on
    Choose(5, 100);
    Click(kOkItem);
    ASSERT_OK(Call(writer, exporter::SettingsDialog, nullptr, nullptr));
    EXPECT_TRUE(noRecompress());
    EXPECT_EQ(quality(), 700u);
    EXPECT_EQ(SettingsTextOf(writer, exporter::SettingsText), "Don't recompress\r");
}

TEST_F(PICT, AFailingCompressionLeavesTheOutputAsItWas) {
    const OwnedOffscreen source = NoiseOffscreen(32, 8, 8);
    UseCodec("none"_cc);
    OwnedHandle output;
    Must(HostMemNewBlock(0, output.Out()));
    Must(Call(writer, exporter::SetOutputHandle, output.Get()));
    Must(Call(writer, exporter::SetInputOffscreen, source.Get()));
    EXPECT_EQ(Call(writer, exporter::RunExport, nullptr), kNoCodec);
    Handle kept = nullptr;
    ASSERT_OK(Call(writer, exporter::GetOutputHandle, &kept));
    EXPECT_EQ(kept, output.Get());
    uint32_t position = 1;
    ASSERT_OK(Call(writer, exporter::GetOutputPosition, &position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(DataOf(output).empty());
}

}  // namespace
}  // namespace zv::test
