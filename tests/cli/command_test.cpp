#include "tests/support/command.h"

#include "tests/support/oracles.h"

namespace zv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Command : public CommandTest {
protected:
    Command() { Put("in.jpg", jpeg); }

    const Data jpeg = WriteJPEG(Gradient(64, 48));
};

TEST_F(Command, ConvertsSilently) {
    const Outcome outcome = Run("convert in.jpg out.PNG --interlace --filter paeth");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output + outcome.errors, "");
    EXPECT_TRUE(SameImage(ReadPNG(Get("out.PNG")), ReadJPEG(jpeg)));

    EXPECT_EQ(Run("convert in.jpg small.png --scale 0.5").status, 0);
    EXPECT_TRUE(SameImage(ReadPNG(Get("small.png")), Gradient(32, 24), 8));
}

TEST_F(Command, DescribesAFileAndListsTheComponents) {
    EXPECT_EQ(Run("info in.jpg").output,
              "codec: jpeg\nsize: 64x48\ndepth: 24\nresolution: 72x72\nimages: 1\n");
    EXPECT_THAT(Run("components").output, testing::ContainsRegex("ExportPNG +'grex' 'PNGf' 0x10017"));
    EXPECT_THAT(Run("--help").output, HasSubstr("convert"));
}

TEST_F(Command, WrongUsageIsStatusTwo) {
    for (const char* arguments :
         {"", "convert in.jpg", "convert in.jpg out.xyz", "convert in.jpg out.png --exif",
          "convert in.jpg out.png --depth 16", "convert in.jpg out.png --scale 0"}) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_NE(outcome.errors, "");
    }
    EXPECT_THAT(Files(), ElementsAre("in.jpg"));
}

TEST_F(Command, AFailureNamesTheFileAndHarmsNone) {
    Put("cut.jpg", Bytes(jpeg).first(jpeg.size() - 200));
    Put("words.jpg", BytesOf("no image here"));
    Put("out.png", BytesOf("old"));
    for (const std::string input : {"cut.jpg", "words.jpg", "absent.jpg"}) {
        const Outcome outcome = Run("convert " + input + " out.png");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("zvimage: " + input + "[^\n]*\\(-[0-9]+\\)\n"));
    }
    EXPECT_EQ(TextOf(Get("out.png")), "old");
    EXPECT_THAT(Files(), ElementsAre("cut.jpg", "in.jpg", "out.png", "words.jpg"));
}

// A pack with a grey Base/16 image, known by its extension in any case.
TEST_F(Command, ReadsAPhotoCDPackAtTheResolutionAndScaleAsked) {
    Data pack(384 * 2048);
    std::ranges::copy(std::string_view("PCD_IPI"), pack.begin() + 0x800);
    for (size_t at = 0x2000, pair = 0; pair < 64; ++pair, at += 3 * 192) {
        std::fill_n(pack.begin() + at, 2 * 192, 128);
        std::fill_n(pack.begin() + at + 2 * 192, 96, 156);
        std::fill_n(pack.begin() + at + 2 * 192 + 96, 96, 137);
    }
    Put("in.PCD", pack);
    EXPECT_EQ(Run("convert in.PCD out.png --image 1 --scale 2").status, 0);
    EXPECT_TRUE(SameImage(ReadPNG(Get("out.png")),
                          MakeImage(384, 256, [](int, int) { return Pixel(173, 174, 173); }), 1));
    const Outcome outcome = Run("convert in.PCD other.png --image 6");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("no image 6"));
}

// A track of more than 100 hours comes back with every stamp as it was, whatever the descriptor's time scale:
// hours from 100 on have a tens character past "9".
TEST_F(Command, TextKeepsEveryStampOfATrackOfAHundredHours) {
    const std::pair<int, std::vector<std::string>> cases[] = {
        {600, {"00:00:00.000", "00:00:01.001", "19:53:03.599", ":0:00:01.300"}},
        {7, {"00:00:00.0", "00:00:00.1", "19:53:03.6", "=4:17:36.3"}},
        {9973, {"00:00:00.0000", "00:00:00.0001", "59:39:09.9972", ":0:00:01.5000"}},
        {10000, {"00:00:00.0000", "00:00:00.0001", "59:39:09.9999", ":9:59:59.9999"}},
    };
    for (const auto& [scale, stamps] : cases) {
        std::string descriptor = "{timedText}{timeScale:" + std::to_string(scale) + "}\r\n";
        for (size_t i = 0; i < stamps.size(); ++i) {
            if (i > 0) descriptor += "line " + std::to_string(i) + "\r\n";
            descriptor += "[" + stamps[i] + "]\r\n";
        }
        Put("long.txt", BytesOf(descriptor));
        ASSERT_EQ(Run("text long.txt out.txt --stamps absolute").status, 0) << scale;
        const std::string written(TextOf(Get("out.txt")));
        std::vector<std::string> found;
        for (size_t at = written.find('['); at != std::string::npos; at = written.find('[', at + 1))
            found.push_back(written.substr(at + 1, written.find(']', at) - at - 1));
        EXPECT_EQ(found, stamps) << written;
    }
}

}  // namespace
}  // namespace zv::test
