/*
 * Checks the "PNTG" exporter, importer and decompressor, whose files hold a 512-byte header and a
 * fixed page of 576 by 720 black and white pixels, packed row by row. Page builds such a file by
 * hand, and the tests vary its last row to reach the places where a run meets the end of a row or
 * of the data. EndingLoader feeds the same bytes through a loading procedure, to tell the end of
 * the data from a failure to load it.
 */
#include "frame/host/codec.h"
#include "tests/support/file_builder.h"
#include "tests/support/images.h"

namespace zv::test {
namespace {

constexpr uint32_t kBlack = Pixel(0, 0, 0);
constexpr uint32_t kWhite = Pixel(255, 255, 255);

// A page of white rows, each packed as one repeat of 72 zeros, with `last` in place of the last row.
Data Page(const Data& last = {0xB9, 0}) {
    // In a repeat, the count byte stands for 257 minus its value: 257 - 0xB9 = 72 bytes, or 576
    // pixels. The loop writes 719 rows and `last` must supply the 720th.
    FileBuilder file;
    file.Zeros(512);
    for (int y = 0; y < 719; ++y) file.U8(0xB9).U8(0);
    return file.Append(last).Build();
}

class Brusklet : public HostTest {
protected:
    OwnedInstance writer = Open(kExporterType, "PNTG"_cc);
};

TEST_F(Brusklet, AnInputLiesAtTheTopLeftOfAWhitePageAndIsCutToIt) {
    // The first size leaves a white margin on the right and below; the second exceeds the page
    // both ways and is cut.
    for (const auto& [width, height] : {std::pair{100, 100}, {800, 900}}) {
        const OwnedOffscreen source = NoiseOffscreen(1, width, height);
        const Data file = Exported(writer, source);
        const Image input = ImageOf(source->pixMap);
        const Image wanted = MakeImage(576, 720, [&, width = width, height = height](int x, int y) {
            return x < width && y < height ? input.At(x, y) : kWhite;
        });
        const Importer importer("PNTG"_cc, file);
        ForEachDelivery([&, width = width] { EXPECT_TRUE(SameImage(importer.Drawn(), wanted)) << width; });
    }
    const Data blank = Exported(writer, NewOffscreen(1, 8, 8));
    // Comparing whole files also fixes the header as zeros and the packing as one run for each
    // row, never one across two rows.
    EXPECT_EQ(blank, Page());
}

TEST_F(Brusklet, EveryFileIsTheSamePageWhateverItsHeader) {
    Data file = Page({0x01, 0xFF, 0x80, 0xBB, 0});
    // The header is filled with nonsense, so a reader that took anything from it would go wrong
    // below.
    std::fill_n(file.begin(), 512, 0xA5);
    const Importer importer("PNTG"_cc, file);
    const OwnedDesc desc = importer.Desc();
    EXPECT_EQ(desc->width, 576);
    EXPECT_EQ(desc->height, 720);
    EXPECT_EQ(desc->depth, 1);
    uint32_t offset = 0, size = 0;
    ASSERT_OK(Call(importer, importer::GetDataOffsetAndSize, &offset, &size));
    EXPECT_EQ(offset, 512u);
    EXPECT_EQ(size, file.size() - 512);

    const Image drawn = importer.Drawn();
    // Two literal bytes, 0xFF and 0x80, then a repeat of 70 zero bytes.
    for (int x = 0; x < 576; ++x) EXPECT_EQ(drawn.At(x, 719), x <= 8 ? kBlack : kWhite) << x;
    EXPECT_EQ(drawn.At(575, 718), kWhite);
}

TEST_F(Brusklet, RowsMayNotOverrunTheirBytesNorTheData) {
    // 257 - 0x80 = 129, so the row would get 130 bytes where 72 fit.
    const Data overruns = Page({0x00, 0xFF, 0x80, 0});  // 1 byte, then a repeat of 129
    // The 71 bytes would fit the row, so here it is the end of the data that must stop the
    // decoder.
    const Data cutShort = Page({0x46, 0});              // 71 literal bytes owed, one there
    ForEachDelivery([&] {
        for (const Data* file : {&overruns, &cutShort}) {
            Image image;
            EXPECT_EQ(Importer("PNTG"_cc, *file).Draw(&image), kBadImageData);
        }
    });

    const Data page = Page();
    // The page size is fixed, so a description with half the height is refused although the data
    // holds more than enough rows.
    const OwnedDesc wrong = NewDesc({.codecType = "PNTG"_cc, .width = 576, .height = 360, .depth = 1});
    Image image;
    EXPECT_EQ(Decompress(wrong, Bytes(page).subspan(512), &image), kBadImageData);
    uint32_t offset = 0;
    // One byte less than the header.
    EXPECT_EQ(
        Call(Importer("PNTG"_cc, Bytes(page).first(511)), importer::GetDataOffsetAndSize, &offset, nullptr),
        kBadImageData);
}

// All of the data lies in memory; the procedure answers `ending` to every request that reaches its end.
struct EndingLoader {
    // Moves nothing and leaves `*at` alone, which must point into `data` for the subtraction to
    // give an offset. A null `at` asks for no bytes and succeeds.
    static Result Procedure(const uint8_t** at, int32_t bytes, void* refCon) {
        const auto& self = *static_cast<EndingLoader*>(refCon);
        if (!at) return kOk;
        return size_t(*at - self.data.data()) + bytes >= self.data.size() ? self.ending : kOk;
    }

    Bytes data;
    Result ending;
};

TEST_F(Brusklet, TheEndOfTheDataFromTheLoadingProcedureEndsNoBand) {
    const Data file = Page({0x01, 0xFF, 0x80, 0xBB, 0});
    const Bytes data = Bytes(file).subspan(512);
    const OwnedDesc desc = Importer("PNTG"_cc, file).Desc();
    // The description must tell the full size, because the call below passes no bytes of its own.
    desc->dataSize = static_cast<int32_t>(data.size());
    for (const Result ending : {kEndOfData, kDataProcFailed}) {
        EndingLoader loader{data, ending};
        const OwnedOffscreen drawn = NewOffscreen(32, 576, 720);
        const Result result = HostImgDecompressEx({.desc = desc,
                                                   .data = data.first(0),
                                                   .dataLoad = {EndingLoader::Procedure, &loader},
                                                   .destination = &drawn->pixMap});
        // Only kEndOfData counts as success with a complete image; another error must come back
        // unchanged.
        if (ending != kEndOfData) {
            EXPECT_EQ(result, ending);
            continue;
        }
        ASSERT_OK(result);
        const Image image = ImageOf(drawn->pixMap);
        for (int x = 0; x < 576; ++x) EXPECT_EQ(image.At(x, 719), x <= 8 ? kBlack : kWhite) << x;
        EXPECT_EQ(image.At(0, 0), kWhite);
    }
}

TEST_F(Brusklet, DescriptionsThatLieAboutTheDataAreRefusedOrDrawnWithinIt) {
    // DataOf copies the bytes while the temporary page still exists; a plain Bytes would be left
    // pointing into a destroyed one.
    const Data data = DataOf(Bytes(Page()).subspan(512));
    ExpectLyingDescriptionsEndCleanly("PNTG"_cc, data);
}

}  // namespace
}  // namespace zv::test
