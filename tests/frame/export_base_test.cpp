// The base exporter, under the PNG exporter and under a format and a codec that only record what they are
// asked.
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "tests/support/file_builder.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

// The controls and the record of the two fake components. Their bodies are plain functions, so
// they share this global; the fixture's constructor resets it before each test.
struct Script {
    bool noRecompress = true;
    bool usesCompressor = false;
    uint32_t quality = 1024;
    uint32_t targetSize = 0;
    std::vector<uint32_t> qualitiesTried;
} script;

// The single byte written shows which way the base exporter chose: 'P' for passing data through,
// 'S' for writing a standalone file.
template <char letter>
Result WriteLetter(TargetedStorage& self) {
    return WriteOutput(self, Data{letter});
}

// Asks self.target and not itself, so the component on top of the stack gives the answer.
Result CanPassThrough(TargetedStorage& self, bool* answer) {
    return Call(self.target, exporter::InputIsCompressedData, answer);
}

Result GetNoRecompress(TargetedStorage&, bool& answer) {
    answer = script.noRecompress;
    return kOk;
}

Result UseCompressor(TargetedStorage& self, bool* yes, AtomContainer* out) {
    // Refusing the selector tells the base that this format has no compressor to use, and the
    // export falls back to WriteStandalone.
    if (!script.usesCompressor) return kBadSelector;
    // The callback edits the settings before compression starts: it names the recording codec with
    // the scripted quality, and adds the target size beside it.
    return UseCompressorWith(self, yes, out, [](AtomContainer settings) {
        AtomNode video;
        TRY(AtomNode(settings).FindOrAddChild(kVideoAtom, &video));
        TRY(WriteSpatialSettings(video, {"test"_cc, kNoComponent, 0, script.quality}));
        return video.SetU32(kTargetSizeAtom, script.targetSize);
    });
}

Result MaxCompressedSize(ComponentStorageHeader&, const PixMap*, const HostRect*, DepthCode, uint32_t,
                         uint32_t& size) {
    // Must be at least the largest band written below. The highest quality used is 2000, which
    // makes 2100 bytes.
    return AnswerSize(5000, size);
}

// The data is as many bytes as the quality says, and 100.
Result BandCompress(ComponentStorageHeader&, BandEncodeParams& params) {
    // Records one entry per attempt, so the length of the list is the number of tries.
    script.qualitiesTried.push_back(params.spatialQuality);
    std::fill_n(params.dataPtr, params.spatialQuality + 100, 0);
    FinishCompressedBand(params, params.spatialQuality + 100);
    return kOk;
}

// clang-format off
using RecordingFormat = FormatTable<ExporterStorage, 1,
    On<exporter::CanPassThrough, CanPassThrough>,
    On<exporter::PassThrough, WriteLetter<'P'>>,
    On<exporter::UseCompressor, UseCompressor>,
    On<exporter::WriteStandalone, WriteLetter<'S'>>,
    On<exporter::GetNoRecompress, GetNoRecompress>>;

using RecordingCodec = SelectorTable<ComponentStorageHeader, 1,
    On<codec::CodecInfo, SelectorNoOp>,
    On<codec::MaxCompressedSize, MaxCompressedSize>,
    On<codec::PrepareCompress, SelectorNoOp>,
    On<codec::BandCompress, BandCompress>>;
// clang-format on

class ExportBase : public HostTest {
protected:
    static void SetUpTestSuite() {
        HostCompRegister({"test"_cc, "frmt"_cc}, "RecordingFormat", RecordingFormat::Dispatch);
        HostCompRegister({kCompressorType, "test"_cc}, "RecordingCodec", RecordingCodec::Dispatch);
    }
    ExportBase() { script = {}; }

    FileSpec Spec(const std::string& name) {
        FileSpec file;
        Must(HostFileSpecFromPath(TempPath(name), &file));
        return file;
    }

    OwnedInstance png = Open(kExporterType, "PNGf"_cc);
    OwnedInstance recorder = Open("test"_cc, "frmt"_cc);
    // Must stay above image and raw: members are initialized in order of declaration, and both
    // read these pixels.
    OwnedOffscreen pixels = NoiseOffscreen(24, 120, 100);
    Image image = ImageOf(pixels->pixMap);
    Data raw = RowBytesOf(pixels->pixMap);
    OwnedDesc rawDesc = NewDesc({.codecType = "raw "_cc, .width = 120, .height = 100, .depth = 32});
};

// A picture with its frame away from the origin, at 144 dpi, of unpacked 32-bit pixels.
Data PictureOf(const PixMap& map) {
    // The order is top, left, bottom, right, so a 120 by 100 map gets the frame 10, 20, 110, 140.
    // Code that takes the frame's corner for the origin would shift the pixels.
    const HostRect frame = HostRect::Of(10, 20, 10 + map.frameRect.bottom, 20 + map.frameRect.right);
    FileBuilder picture;
    picture.U16(0)
        .Rect(frame)
        .U32(0x001102FF)
        .U32(0x0C00FFFE)
        .U16(0)
        .U32(144 << 16)
        .U32(144 << 16)
        .Rect(frame)
        .U32(0);
    // Row bytes are 4 * 120 = 480, with the high bit set to mark a pixel map rather than a bitmap.
    picture.U16(0x9A)
        .U32(0xFF)
        .U16(0x8000 | 4 * frame.Width())
        .Rect(frame)
        .U16(0)
        .U16(1)
        .Zeros(14)
        .U16(32)
        .U16(3);
    // Source and destination are the same rectangle, so the pixels are drawn without scaling.
    return picture.Zeros(14).Rect(frame).Rect(frame).U16(0).Append(RowBytesOf(map)).U16(0xFF).Build();
}

TEST_F(ExportBase, EveryKindOfInputGivesTheSamePixels) {
    // The margins of 5 and 7 bytes make a reader that ignores the offset produce shifted pixels.
    const Data padded = FileBuilder().Zeros(5).Append(raw).Zeros(7).Build();
    const OwnedHandle handle = HandleOf(padded);
    const OwnedHandle picture = HandleOf(PictureOf(pixels->pixMap));
    const FileSpec file = Spec("raw");
    WriteFile(file.path.data(), padded);

    // The lambdas capture by reference, so the padded data, handles and file spec above must live
    // until the loop ends.
    const std::function<Result()> setters[] = {
        [&] { return Call(png, exporter::SetInputOffscreen, pixels); },
        [&] { return Call(png, exporter::SetInputPixmap, &pixels->pixMap); },
        [&] { return Call(png, exporter::SetInputPicture, picture); },
        [&] { return Call(png, exporter::SetInputPtr, padded.data(), padded.size(), rawDesc); },
        [&] { return Call(png, exporter::SetInputHandle, handle, rawDesc); },
        [&] { return Call(png, exporter::SetInputFile, &file, rawDesc); },
    };
    for (const auto& set : setters) {
        SCOPED_TRACE(&set - setters);
        ASSERT_OK(set());
        // Selects the raw bytes between the margins. The first three inputs are pictures and not
        // data, and must give the same pixels despite these values.
        ASSERT_OK(Call(png, exporter::SetInputOffsetAndLimit, 5, 5 + raw.size()));
        EXPECT_TRUE(SameImage(ReadPNG(Exported(png)), image));

        const OwnedOffscreen part = NewOffscreen(32, 8, 6);
        const HostRect from = HostRect::Of(50, 30, 54, 34), to = HostRect::Of(2, 4, 6, 8);
        ASSERT_OK(Call(png, exporter::DrawInput, part, kNoDevice, &from, &to));
        // Destination pixel (4, 2) comes from source (30, 50), hence the shifts of 26 and 48.
        // Pixels outside the destination rectangle must stay 0.
        EXPECT_TRUE(SameImage(ImageOf(part->pixMap), MakeImage(8, 6, [&](int x, int y) {
                                  return x >= 4 && y >= 2 ? image.At(x + 26, y + 48) : 0;
                              })));
    }
}

TEST_F(ExportBase, AnImporterIsDrawnAndGetsItsStateBack) {
    const Data jpeg = WriteJPEG(Gradient(40, 30));
    const Importer source("JPEG"_cc, jpeg);
    ASSERT_OK(Call(png, exporter::SetInputImporter, source));
    const OwnedOffscreen half = NewOffscreen(32, 20, 15);
    // Drawing at half size needs other settings in the importer than the caller's. The export that
    // follows must come out at full size, which shows that they were put back.
    ASSERT_OK(Call(png, exporter::DrawInput, half, kNoDevice, nullptr, &half->portRect));
    EXPECT_TRUE(SameImage(ImageOf(half->pixMap), Gradient(20, 15), 12));
    EXPECT_TRUE(SameImage(ReadPNG(Exported(png)), ReadJPEG(jpeg)));
}

TEST_F(ExportBase, DescribesAPictureAndRefusesOneWithoutAFrame) {
    const OwnedHandle picture = HandleOf(PictureOf(pixels->pixMap));
    ASSERT_OK(Call(png, exporter::SetInputPicture, picture));
    OwnedDesc desc;
    ASSERT_OK(Call(png, exporter::GetInputImageDesc, desc.Out()));
    EXPECT_EQ(desc->codecType, "pcvs"_cc);
    // The bounds start at the origin although the picture's frame does not; only its size is kept.
    EXPECT_EQ(desc->Bounds(), HostRect::OfSize(120, 100));
    EXPECT_EQ(desc->horizRes, 144 << 16);
    // A picture begins with a 2-byte size and an 8-byte frame, so 9 bytes fall one short of a
    // whole frame.
    ASSERT_OK(HostMemSetBlockSize(picture, 9));
    EXPECT_EQ(Call(png, exporter::GetInputImageDesc, desc.Out()), kBadImageData);
}

TEST_F(ExportBase, AConstantAlphaMakesTheDepth24) {
    PixelFormat depth = 0;
    ASSERT_OK(Call(png, exporter::SetInputPtr, raw.data(), raw.size(), rawDesc));
    for (const PixelFormat wanted : {24, 32}) {
        ASSERT_OK(Call(png, exporter::GetSourceDepth, &depth));
        EXPECT_EQ(depth, wanted);
        // Changes the alpha of the last pixel, so the scan has to reach the very end to find that
        // alpha varies. The exporter reads raw in place and sees the change without a new
        // SetInputPtr.
        raw.end()[-4] = 254;
    }
}

TEST_F(ExportBase, ReadsInputDataWithinItsOffsetAndLimit) {
    ASSERT_OK(Call(png, exporter::SetInputPtr, raw.data(), 1000, rawDesc));
    ASSERT_OK(Call(png, exporter::SetInputOffsetAndLimit, 100, 600));
    uint32_t size = 0;
    Data buffer(8);
    ASSERT_OK(Call(png, exporter::GetInputDataSize, &size));
    EXPECT_EQ(size, 500u);
    // Offsets count from the start of the range: 498 is byte 598 of the input, and the limit of
    // 600 leaves two bytes. The rest of the buffer is zeroed and the call reports kEndOfData.
    EXPECT_EQ(Call(png, exporter::ReadInputData, buffer.data(), 498, 8), kEndOfData);
    EXPECT_EQ(buffer, Data({raw[598], raw[599], 0, 0, 0, 0, 0, 0}));
    // In 32 bits 0xFFFFFFFC + 8 wraps to 4, which would pass a plain comparison with the size.
    EXPECT_EQ(Call(png, exporter::ReadInputData, buffer.data(), 0xFFFFFFFC, 8), kEndOfData);

    ASSERT_OK(Call(png, exporter::SetInputOffsetAndLimit, 2000, kNoLimit));
    ASSERT_OK(Call(png, exporter::GetInputDataSize, &size));
    // The offset of 2000 lies past the 1000 bytes; the size must be 0 and not a wrapped
    // difference.
    EXPECT_EQ(size, 0u);
}

TEST_F(ExportBase, WritesAtItsOffsetAndWithinItsLimit) {
    const FileSpec file = Spec("out");
    ASSERT_OK(Call(recorder, exporter::SetInputOffscreen, pixels));
    // The input is set but no output yet, so there is nowhere to write.
    EXPECT_EQ(Call(recorder, exporter::RunExport, nullptr), kBadParameter);
    ASSERT_OK(Call(recorder, exporter::SetOutputFile, &file));
    // The letter replaces the byte at offset 2. Without truncation the old "de" stays behind it;
    // with it the file ends after the letter.
    for (const auto& [truncate, wanted] : {std::pair{false, "abSde"}, {true, "abS"}}) {
        WriteFile(file.path.data(), BytesOf("abcde"));
        uint32_t written = 0;
        ASSERT_OK(Call(recorder, exporter::SetOutputOffsetAndLimit, 2, 1, truncate));
        ASSERT_OK(Call(recorder, exporter::RunExport, &written));
        EXPECT_EQ(written, 1u);
        EXPECT_EQ(TextOf(ReadFile(file.path.data())), wanted);
    }

    uint8_t byte = 0;
    // Positions are relative to the output offset, so 0 is the 'S' at byte 2 of the file.
    EXPECT_OK(Call(recorder, exporter::ReadOutputData, &byte, 0, 1));
    EXPECT_EQ(byte, 'S');
    EXPECT_EQ(Call(recorder, exporter::ReadOutputData, &byte, 0xFFFFFFFF, 1), kPastOutputLimit);
    // The letter already fills the limit of 1, so one more byte does not fit.
    EXPECT_EQ(Call(recorder, exporter::WriteOutputData, &byte, 1), kPastOutputLimit);
    // The position itself is accepted; it is the write that fails, and 0xFFFFFFFF + 1 must not
    // wrap to 0 and pass.
    ASSERT_OK(Call(recorder, exporter::SetOutputPosition, 0xFFFFFFFF));
    EXPECT_EQ(Call(recorder, exporter::WriteOutputData, &byte, 1), kPastOutputLimit);
}

TEST_F(ExportBase, AFailedCloseIsTheResult) {
    Data file;
    ASSERT_OK(Call(recorder, exporter::SetInputOffscreen, pixels));
    // The format writes once and succeeds. The failure comes in a later write, and its error must
    // replace the earlier kOk.
    HostTestControls().failedWrite.Arm(2);
    EXPECT_EQ(RunExport(recorder, &file), kIOFailed);
}

TEST_F(ExportBase, FillsAMissingTypeFromTheFormat) {
    FourCC type = 0, creator = 0;
    ASSERT_OK(Call(png, exporter::SetOutputTypeAndCreator, 0, "mine"_cc));
    ASSERT_OK(Call(png, exporter::GetOutputTypeAndCreator, &type, &creator));
    EXPECT_EQ(type, "PNGf"_cc);
    EXPECT_EQ(creator, "mine"_cc);
}

TEST_F(ExportBase, PassesThroughOnlyWhatAnImporterWouldDrawUnchanged) {
    const Importer source("JPEG"_cc, WriteJPEG(Gradient(40, 30)));
    ASSERT_OK(Call(recorder, exporter::SetInputImporter, source));
    EXPECT_EQ(Exported(recorder), Data{'P'});

    OwnedRegion clip;
    // One column narrower than the 40-pixel image, so the clip would cut something off and the
    // compressed data no longer matches what is drawn.
    ASSERT_OK(HostDrawRectRegion(HostRect::OfSize(39, 30), clip.Out()));
    ASSERT_OK(Call(source, importer::SetClipRegion, clip));
    EXPECT_EQ(Exported(recorder), Data{'S'});
    ASSERT_OK(Call(source, importer::SetClipRegion, nullptr));

    HostMatrix matrix;
    // A pure move leaves the pixels unchanged, so it still passes through while the format asks
    // for no recompression. Scaling below does not, even with that answer.
    HostMatrixTranslate(&matrix, 5 << 16, 0);
    ASSERT_OK(Call(source, importer::SetMatrix, &matrix));
    EXPECT_EQ(Exported(recorder), Data{'P'});
    script.noRecompress = false;
    EXPECT_EQ(Exported(recorder), Data{'S'});
    script.noRecompress = true;
    HostMatrixScale(&matrix, 2 << 16, 2 << 16);
    ASSERT_OK(Call(source, importer::SetMatrix, &matrix));
    EXPECT_EQ(Exported(recorder), Data{'S'});
}

TEST_F(ExportBase, LowersTheQualityTowardsATargetSize) {
    struct Case {
        uint32_t quality, targetSize;
        size_t tries, size;
    };
    // Quality falls by 32 per try: 1024, 992, 960 gives 1060 bytes, within 1070. From 2000 it
    // gives up after 32 steps at 976, still over the target; 20 has no room for a step, and a
    // target of 0 means a single try.
    for (const Case& test :
         {Case{1024, 0, 1, 1124}, {1024, 1070, 3, 1060}, {2000, 1, 33, 1076}, {20, 1, 1, 120}}) {
        // Assigning the whole script also empties qualitiesTried, so the tries are counted per
        // case.
        script = {.usesCompressor = true,
                  .quality = test.quality,
                  .targetSize = test.targetSize,
                  .qualitiesTried = {}};
        EXPECT_EQ(Exported(recorder, pixels).size(), test.size);
        EXPECT_EQ(script.qualitiesTried.size(), test.tries);
    }
}

// The pass-through copy buffer halves while memory is short, but not below 1024 bytes, nor below a smaller
// input's size; at that floor it tries again.
TEST_F(ExportBase, TheCopyBufferHalvesDownToItsFloor) {
    struct Case {
        size_t wanted, room, size;  // room: the bytes that can be had; size 0: none
    };
    // With room for 20000 bytes, 70000 goes to 35000 and then 17500, which fits. With 1023 even
    // the floor of 1024 is too much, and a request for 300 is not halved at all.
    for (const Case& test : {Case{70000, kUnlimitedMemory, 70000},
                             {70000, 20000, 17500},
                             {70000, 1023, 0},
                             {300, 400, 300},
                             {300, 200, 0}}) {
        HostArray<uint8_t> buffer;
        // The limit covers the total in use, so the room is added to what is already live.
        HostTestControls().memoryLimit =
            test.room == kUnlimitedMemory ? test.room : HostLiveCounts().bytes + test.room;
        const Result result = AllocateCopyBuffer(test.wanted, buffer);
        // Lifted before the checks, so the shortage applies to this one call.
        HostTestControls().memoryLimit = kUnlimitedMemory;
        EXPECT_EQ(result, test.size ? kOk : kOutOfMemory) << test.wanted << " in " << test.room;
        EXPECT_EQ(buffer.size(), test.size);
    }
    HostArray<uint8_t> buffer;
    // Fails one allocation. The first attempt is already at the floor, so success has to come from
    // a second attempt at the same size.
    HostTestControls().failedAllocation.Arm(1);
    ASSERT_OK(AllocateCopyBuffer(1024, buffer));
    EXPECT_EQ(buffer.size(), 1024u);
}

}  // namespace
}  // namespace zv::test
