/*
 * Runs the zvimage command as a user would and checks its exit status, its messages and the files
 * it leaves. A test puts its input in a temporary folder through the fixture, hands a command line
 * to Run and compares the result with pixels, samples or text worked out on the test's side.
 * Status 0 is success, also with a warning; 1 is a failure over a file; 2 is wrong usage. The TIFF
 * helpers use libtiff directly and hold 16-bit samples big-endian, the order that PNG stores, so
 * that inputs and outputs compare byte for byte.
 */
#include "tests/support/command.h"

#include <fstream>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "frame/bytes/endian.h"
#include "tests/support/file_builder.h"
#include "tests/support/oracles.h"

namespace zv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The folder holds in.jpg before a test starts, which is why the lists that Files() is compared
// with include it.
class Command : public CommandTest {
protected:
    // The member below is initialised before this body runs, so its bytes are ready to be written
    // here.
    Command() { Put("in.jpg", jpeg); }

    const Data jpeg = WriteJPEG(Gradient(64, 48));
};

TEST_F(Command, ConvertsSilently) {
    // The extension picks the format in capitals too.
    const Outcome outcome = Run("convert in.jpg out.PNG --interlace --filter paeth");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output + outcome.errors, "");
    EXPECT_TRUE(SameImage(ReadPNG(Get("out.PNG")), ReadJPEG(jpeg)));

    EXPECT_EQ(Run("convert in.jpg small.png --scale 0.5").status, 0);
    // Half of 64x48 is 32x24, compared with a gradient drawn at that size.
    EXPECT_TRUE(SameImage(ReadPNG(Get("small.png")), Gradient(32, 24), 8));
}

TEST_F(Command, DescribesAFileAndListsTheComponents) {
    EXPECT_EQ(Run("info in.jpg").output,
              "codec: jpeg\nsize: 64x48\ndepth: 24\nresolution: 72x72\nimages: 1\n");
    EXPECT_THAT(Run("components").output, testing::ContainsRegex("ExportPNG +'grex' 'PNGf' 0x10017"));
    EXPECT_THAT(Run("--help").output, HasSubstr("convert"));
}

TEST_F(Command, WrongUsageIsStatusTwo) {
    // Missing arguments, an extension that no writer has, options that the output does not take,
    // and a scale of 0.
    for (const char* arguments :
         {"", "convert in.jpg", "convert in.jpg out.xyz", "convert in.jpg out.png --exif",
          "convert in.jpg out.png --depth 16", "convert in.jpg out.png --scale 0"}) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2) << arguments;
        EXPECT_NE(outcome.errors, "");
    }
    // None of the refused commands has left an output, not even an empty one.
    EXPECT_THAT(Files(), ElementsAre("in.jpg"));
    EXPECT_EQ(Run("convrt in.jpg out.png").errors,
              "zvimage: convrt: not a subcommand; give one of convert, info, text, frame, components (see "
              "zvimage --help)\n");
}

TEST_F(Command, AFailureNamesTheFileAndHarmsNone) {
    // The cut file still begins as a JPEG and lacks its end, unlike the words, which are no image
    // from the first byte.
    Put("cut.jpg", Bytes(jpeg).first(jpeg.size() - 200));
    Put("words.jpg", BytesOf("no image here"));
    Put("out.png", BytesOf("old"));
    for (const std::string input : {"cut.jpg", "words.jpg", "absent.jpg"}) {
        const Outcome outcome = Run("convert " + input + " out.png");
        EXPECT_EQ(outcome.status, 1);
        // One line and no more: the file's name, a reason, and a negative code in parentheses.
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("zvimage: " + input + "[^\n]*\\(-[0-9]+\\)\n"));
    }
    // The old output survives the three failures, and the list below shows that no temporary file
    // stays beside it.
    EXPECT_EQ(TextOf(Get("out.png")), "old");
    EXPECT_THAT(Files(), ElementsAre("cut.jpg", "in.jpg", "out.png", "words.jpg"));
}

TEST_F(Command, WritesThroughALinkAndKeepsTheOldFilesPermissions) {
    std::filesystem::create_directory(TempPath("real"));
    Put("real/out.png", BytesOf("old"));
    // A mode that differs from the usual one for new files, so that a file created afresh in its
    // place would show.
    chmod(TempPath("real/out.png").c_str(), 0640);
    // The link's target is relative, so it resolves against the folder that holds the link.
    std::filesystem::create_symlink("real/out.png", TempPath("link.png"));
    ASSERT_EQ(Run("convert in.jpg link.png").status, 0);

    // Renaming a new file onto the path given would have put a plain file where the link was.
    EXPECT_TRUE(std::filesystem::is_symlink(TempPath("link.png")));
    EXPECT_TRUE(SameImage(ReadPNG(Get("real/out.png")), ReadJPEG(jpeg)));
    EXPECT_EQ(std::filesystem::status(TempPath("real/out.png")).permissions(), std::filesystem::perms(0640));
    // The link's own folder has gained no entry either.
    EXPECT_THAT(Files(), ElementsAre("in.jpg", "link.png", "real"));
}

// As a user who may not write the file: the command runs as nobody when the tests run as root.
TEST_F(Command, RefusesToReplaceAFileThatTheUserMayNotWrite) {
    Put("out.png", BytesOf("old"));
    chmod(TempPath("out.png").c_str(), 0444);
    // The folder is open to everyone, so replacing the file by a rename would succeed. The refusal
    // has to come from the mode of the file itself.
    chmod(TempPath("").c_str(), 0777);
    chmod(TempPath("in.jpg").c_str(), 0644);
    // Root passes over permission bits, so as root the test would prove nothing. User 65534 has to
    // be able to read in.jpg, hence its mode above.
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const Outcome outcome = Run("convert in.jpg out.png", asUser);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "zvimage: out.png: permission denied (-30012)\n");
    EXPECT_EQ(TextOf(Get("out.png")), "old");
    EXPECT_THAT(Files(), ElementsAre("in.jpg", "out.png"));
}

TEST_F(Command, OneCauseHasOneWordingOnEitherSide) {
    // The input is missing in the first command and the folder of the output in the second; both
    // give the same words and the same code.
    EXPECT_EQ(Run("convert absent.jpg out.png").errors,
              "zvimage: absent.jpg: no such file or folder (-43)\n");
    EXPECT_EQ(Run("convert in.jpg absent/out.png").errors,
              "zvimage: absent/out.png: no such file or folder (-43)\n");
}

// --quality N gives the tables that libjpeg gives for quality N, and the levels have their places on that
// scale.
TEST_F(Command, TakesTheQualityAsJPEGProgramsDo) {
    // No option at all equals normal, 75. A quality of 0 gives the tables of 1, as libjpeg treats
    // it.
    for (const auto& [option, quality] :
         std::initializer_list<std::pair<const char*, int>>{{"", 75},
                                                            {"--quality 90", 90},
                                                            {"--quality 40", 40},
                                                            {"--quality 1", 1},
                                                            {"--quality 100", 100},
                                                            {"--quality 0", 1},
                                                            {"--quality low", 38},
                                                            {"--quality normal", 75},
                                                            {"--quality high", 90},
                                                            {"--quality max", 100}}) {
        ASSERT_EQ(Run(std::string("convert in.jpg out.jpg ") + option).status, 0) << option;
        EXPECT_EQ(JPEGQualityOf(Get("out.jpg")), quality) << option;
    }
    // The quotes matter for the last value: without them the shell would drop the empty argument,
    // and the option would have no value instead of an empty one.
    for (const char* value : {"101", "-1", "9x", "best", ""}) {
        EXPECT_EQ(Run(std::string("convert in.jpg other.jpg --quality '") + value + "'").status, 2) << value;
    }
    // The pattern takes a space or a line break before the last number, since the help may wrap
    // there.
    EXPECT_THAT(Run("convert --help").output,
                testing::ContainsRegex("low 256, normal 512 \\(75 here\\), high 768 \\(90\\), max 1023 "
                                       "\\(100\\), lossless[ \n]+1024"));
}

TEST_F(Command, EmbedsOnlyAnICCProfile) {
    Put("profile.icc", MakeProfile(500));
    ASSERT_EQ(Run("convert in.jpg out.png --profile profile.icc").status, 0);
    EXPECT_NE(TextOf(Get("out.png")).find("iCCP"), std::string::npos);

    // The start of a big-endian TIFF, then filler: a file that can be read and is not a profile.
    Put("other.tif", FileBuilder().Text("MM").U16(42).U32(8).Append(Data(500)).Build());
    const Outcome outcome = Run("convert in.jpg other.png --profile other.tif");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "zvimage: other.tif: not an ICC profile (-50)\n");
    // A refused profile stops the conversion without leaving an output.
    EXPECT_FALSE(std::filesystem::exists(TempPath("other.png")));
}

// A profile whose colour space does not fit a grey image is left out of every output, with a word.
TEST_F(Command, SaysWhenAGivenProfileDoesNotFitTheImage) {
    Put("grey.jpg", WriteJPEG(GreyRamp(32, 16), true));
    Put("rgb.icc", MakeProfile(500, "RGB "_cc));
    Put("grey.icc", MakeProfile(500, "GRAY"_cc));
    // Where each output carries a profile: APP2 segments, a chunk, the profile's bytes in a tag.
    for (const auto& [output, mark] :
         {std::pair{"out.jpg", "ICC_PROFILE"}, {"out.png", "iCCP"}, {"out.tif", "acsp"}}) {
        for (const auto& [profile, fits] : {std::pair{"rgb.icc", false}, {"grey.icc", true}}) {
            SCOPED_TRACE(std::string(output) + " with " + profile);
            const Outcome outcome = Run(std::string("convert grey.jpg ") + output + " --profile " + profile);
            // A profile that does not fit costs a warning and not the conversion, so the status is
            // 0 in both cases.
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(
                outcome.errors,
                fits ? ""
                     : "zvimage: warning: rgb.icc: left out: its colour space does not fit the image's\n");
            // The mark has to be there when the profile fits and absent when it does not. Checking
            // both shows that the mark does tell the two apart.
            EXPECT_EQ(TextOf(Get(output)).find(mark) != std::string::npos, fits);
        }
    }
}

TEST_F(Command, SaysWhenATargetSizeCannotBeReached) {
    // Too small for this image at any quality. The file is written all the same, and the message
    // gives the size that it really has.
    Outcome outcome = Run("convert in.jpg out.jpg --target-size 100");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors,
              "zvimage: warning: out.jpg: no quality makes it as small as 100 bytes; the "
              "smallest has " +
                  std::to_string(Get("out.jpg").size()) + " bytes\n");
    // A target that the image meets easily, so nothing is said.
    outcome = Run("convert in.jpg out.jpg --target-size 100000");
    EXPECT_EQ(outcome.errors, "");
}

// A 16-bit RGB TIFF of libtiff's, with its samples as they are stored.
Data SixteenBitTIFF(const std::string& path, int width, int height) {
    // Three samples of two bytes make 6 bytes a pixel; 9x7 pixels are 378 bytes.
    Data samples = RandomBytes(size_t{6} * width * height, 7);
    TIFF* tiff = TIFFOpen(path.c_str(), "wb");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole image is one strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    for (int y = 0; y < height; ++y) {
        // A copy, because libtiff wants 16-bit samples in the machine's order while `samples` has
        // to stay big-endian for the caller. With a width of 9, row 2 is bytes 108 to 161. The
        // swap assumes a little-endian machine.
        Data row(samples.begin() + 6 * width * y, samples.begin() + 6 * width * (y + 1));
        for (size_t i = 0; i < row.size(); i += 2)
            std::swap(row[i], row[i + 1]);  // as the machine holds them
        TIFFWriteScanline(tiff, row.data(), y);
    }
    TIFFClose(tiff);
    return samples;
}

// The samples of a 16-bit TIFF, big-endian. Another depth gives no samples, so a comparison with
// expected ones fails instead of matching by accident.
Data SixteenBitSamplesOfTIFF(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    uint32_t width = 0, height = 0;
    uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    Data samples;
    if (bits == 16) {
        Data row(TIFFScanlineSize(tiff));
        for (uint32_t y = 0; y < height; ++y) {
            TIFFReadScanline(tiff, row.data(), y);
            // libtiff returns the samples in the machine's order; swapping the two bytes restores
            // the big-endian one.
            for (size_t i = 0; i < row.size(); i += 2) samples.insert(samples.end(), {row[i + 1], row[i]});
        }
    }
    TIFFClose(tiff);
    return samples;
}

TEST_F(Command, KeepsSixteenBitSamplesWhereTheOutputTakesThem) {
    const Data samples = SixteenBitTIFF(TempPath("in.tif"), 9, 7);
    ASSERT_EQ(Run("convert in.tif out.png").status, 0);
    Data got;
    // PNG stores 16-bit samples big-endian, so they compare with `samples` as they are.
    ReadPNG(Get("out.png"), &got);
    EXPECT_EQ(got, samples);
    ASSERT_EQ(Run("convert in.tif out.tif").status, 0);
    EXPECT_EQ(SixteenBitSamplesOfTIFF(TempPath("out.tif")), samples);

    // Fewer when asked; and data that passes through stays as it was.
    ASSERT_EQ(Run("convert in.tif eight.png --depth 24").status, 0);
    ReadPNG(Get("eight.png"), &got);
    // One byte a sample instead of two: 189 of the 378 bytes.
    EXPECT_EQ(got.size(), samples.size() / 2);
    // With --keep-compressed the TIFF data goes into the file as it is, in spite of the codec
    // named; with --recompress the codec named is used.
    ASSERT_EQ(Run("convert in.tif out.zvif --codec png --keep-compressed").status, 0);
    EXPECT_THAT(Run("info out.zvif").output, testing::StartsWith("codec: tiff\n"));
    ASSERT_EQ(Run("convert in.tif out.zvif --codec png --recompress").status, 0);
    EXPECT_THAT(Run("info out.zvif").output, testing::StartsWith("codec: png\n"));

    // TIFF's PackBits takes 8 bits a sample: asked for, it is refused for 16 bits, and given for 8.
    const Outcome packed = Run("convert in.tif packed.tif --compression packbits");
    EXPECT_EQ(packed.status, 2);
    EXPECT_THAT(packed.errors,
                HasSubstr("--compression packbits does not apply to 16-bit samples; --depth 24 "
                          "writes them in 8 bits"));
    EXPECT_FALSE(std::filesystem::exists(TempPath("packed.tif")));
    ASSERT_EQ(Run("convert in.tif packed.tif --compression packbits --depth 24").status, 0);
    // libtiff reads the tags, so the check does not lean on the command's own reader.
    TIFF* tiff = TIFFOpen(TempPath("packed.tif").c_str(), "r");
    ASSERT_TRUE(tiff);
    uint16_t compression = 0;
    uint16_t bits = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tiff);
    EXPECT_EQ(compression, COMPRESSION_PACKBITS);
    EXPECT_EQ(bits, 8);
}

// An RGBA TIFF of libtiff's with associated alpha: colours premultiplied, so none above its alpha. The
// samples as they are stored, 16-bit ones big-endian.
Data AssociatedTIFF(const std::string& path, int bits, int width, int height) {
    const size_t bytes = size_t(bits) / 8;
    // The largest sample: 255 for 8 bits, 65535 for 16.
    const uint32_t top = (1u << bits) - 1;
    Data samples = RandomBytes(4 * bytes * width * height, 11);
    for (size_t at = 0; at < samples.size(); at += 4 * bytes) {
        const auto sample = [&](size_t k) -> uint32_t {
            return bytes == 1 ? samples[at + k] : LoadBig<uint16_t>(&samples[at + 2 * k]);
        };
        // Pixels 0, 5, 10 and so on are opaque, so that full alpha surely occurs; the others keep
        // their random alpha.
        const uint32_t alpha = at / (4 * bytes) % 5 == 0 ? top : sample(3);
        for (size_t k = 0; k < 4; ++k) {
            // The remainder lies in 0 to alpha, which premultiplied colours require. With alpha
            // 100, a random 250 becomes 250 % 101 = 48; with alpha 0 the colour is 0.
            const uint32_t value = k == 3 ? alpha : sample(k) % (alpha + 1);
            if (bytes == 1) {
                samples[at + k] = static_cast<uint8_t>(value);
            } else {
                StoreBig(&samples[at + 2 * k], static_cast<uint16_t>(value));
            }
        }
    }
    TIFF* tiff = TIFFOpen(path.c_str(), "wb");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
    // This tag takes a count and a pointer to that many values, not a plain value.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &associated);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    const size_t rowBytes = 4 * bytes * width;
    for (int y = 0; y < height; ++y) {
        Data row(samples.begin() + rowBytes * y, samples.begin() + rowBytes * (y + 1));
        // Single bytes have no order to swap, so the loop runs for 16 bits alone.
        for (size_t i = 0; bytes == 2 && i < row.size(); i += 2) std::swap(row[i], row[i + 1]);
        TIFFWriteScanline(tiff, row.data(), y);
    }
    TIFFClose(tiff);
    return samples;
}

// ExtraSamples of a TIFF, and its samples as SixteenBitSamplesOfTIFF gives them, or as they are for 8 bits.
std::pair<std::vector<uint16_t>, Data> ExtraSamplesOfTIFF(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    uint16_t count = 0;
    const uint16_t* extras = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &extras);
    // Copied at once: the array belongs to the open TIFF and is gone after TIFFClose.
    std::vector<uint16_t> kinds(extras, extras + count);
    uint16_t bits = 0;
    uint32_t height = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    Data samples;
    Data row(TIFFScanlineSize(tiff));
    // At 16 bits this loop does nothing; the samples are read below, where the file is opened
    // again after it has been closed here.
    for (uint32_t y = 0; bits == 8 && y < height; ++y) {
        TIFFReadScanline(tiff, row.data(), y);
        samples.insert(samples.end(), row.begin(), row.end());
    }
    TIFFClose(tiff);
    if (bits == 16) samples = SixteenBitSamplesOfTIFF(path);
    return {kinds, samples};
}

// Colours premultiplied by their alpha come out straight, as other readers show them: colour x top / alpha,
// rounded. A TIFF keeps them associated, its samples as they were.
TEST_F(Command, StraightensColoursThatArePremultipliedByTheirAlpha) {
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const uint32_t top = (1u << bits) - 1;
        const Data stored = AssociatedTIFF(TempPath("in.tif"), bits, 13, 5);
        Data straight = stored;
        // A pixel is four samples of bits / 8 bytes, which makes bits / 2: 4 bytes or 8.
        for (size_t at = 0; at < stored.size(); at += bits / 2) {
            const auto get = [&](const Data& from, size_t k) -> uint32_t {
                return bits == 8 ? from[at + k] : LoadBig<uint16_t>(&from[at + 2 * k]);
            };
            const uint32_t alpha = get(stored, 3);
            for (size_t k = 0; k < 3; ++k) {
                // Adding half the alpha rounds to nearest: in 8 bits, colour 50 with alpha 100
                // gives (12750 + 50) / 100 = 128. The largest 16-bit case, 65535 * 65535 + 32767,
                // still fits in 32 bits. Alpha 0 would divide by zero, so such a colour stays as
                // it is.
                const uint32_t value =
                    alpha == 0 ? get(stored, k) : (get(stored, k) * top + alpha / 2) / alpha;
                if (bits == 8) {
                    straight[at + k] = static_cast<uint8_t>(value);
                } else {
                    StoreBig(&straight[at + 2 * k], static_cast<uint16_t>(value));
                }
            }
        }
        ASSERT_EQ(Run("convert in.tif out.png").status, 0);
        Data got;
        ReadPNG(Get("out.png"), &got);
        EXPECT_EQ(got, straight);

        ASSERT_EQ(Run("convert in.tif out.tif").status, 0);
        // Tag and samples both come back unchanged; a round trip through straight colours could
        // lose low bits to rounding.
        EXPECT_EQ(ExtraSamplesOfTIFF(TempPath("out.tif")),
                  std::pair(std::vector<uint16_t>{EXTRASAMPLE_ASSOCALPHA}, stored));
    }
}

TEST_F(Command, NamesTheSubcommandThatReadsAFile) {
    // Zero bytes under a picture's extension; the message has to name the subcommand that takes
    // such files.
    Put("in.pct", Data(600));
    Outcome outcome = Run("convert in.pct out.png");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "zvimage: in.pct: a picture, which zvimage frame reads (-8961)\n");
    outcome = Run("frame in.jpg out.bmp");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(
        outcome.errors,
        testing::MatchesRegex("zvimage: in.jpg: an image, which zvimage convert reads \\(-[0-9]+\\)\n"));
    Put("words.txt", BytesOf("no image here"));
    // Here the contents are plain words, and the hint is to a third subcommand.
    EXPECT_THAT(Run("convert words.txt out.png").errors, HasSubstr("a text file, which zvimage text reads"));
}

TEST_F(Command, TheHelpListsTheExtensions) {
    const std::string help = Run("--help").output;
    EXPECT_THAT(help, testing::ContainsRegex("convert reads [^\n]*\\.tif[^\n]*\\.pcd\n"));
    EXPECT_THAT(help,
                HasSubstr("convert writes .bmp .pntg .jpg .jpeg .psd .pct .pict .png .sgi .tga .zvif .jp2 "
                          ".tif .tiff\n"));
    EXPECT_THAT(help, HasSubstr("frame reads    .pct .pict"));
}

// The stage and the time so far on one line, also while a codec tells no fraction (PNG), and to the end where
// it tells one (JPEG); the line is cleared when the work is done.
TEST_F(Command, ShowsProgressOnATerminal) {
    // Noise at 3000x2000 keeps the command busy long enough to show its progress.
    Put("big.jpg", WriteJPEG(ImageOf(NoiseOffscreen(32, 3000, 2000)->pixMap)));
    Outcome outcome = RunOnTerminal("convert big.jpg big.png");
    EXPECT_EQ(outcome.status, 0);
    // A carriage return goes back to the start of the line, and the escape sequence ESC [K clears
    // what an earlier, longer text left behind it.
    EXPECT_THAT(outcome.errors, testing::ContainsRegex("\rWriting, [0-9]+\\.[0-9] s\033\\[K"));
    EXPECT_THAT(outcome.errors, testing::EndsWith("\r\033[K"));
    outcome = RunOnTerminal("convert big.jpg other.jpg --scale 2");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.errors, testing::ContainsRegex("\rWriting: 100%, [0-9]+\\.[0-9] s\033\\[K"));
    // The same long work without a terminal writes nothing, so that logs and pipes stay free of
    // progress text.
    EXPECT_EQ(Run("convert big.jpg third.jpg").errors, "");

    // A JP2 file whose reading takes a while and tells nothing, into a file written at once.
    Put("noise.jpg", WriteJPEG(ImageOf(NoiseOffscreen(32, 1500, 1000)->pixMap)));
    // Noise kept without loss leaves a large JP2 file, which takes time to read, while a BMP is
    // quick to write.
    ASSERT_EQ(Run("convert noise.jpg noise.jp2 --quality lossless").status, 0);
    outcome = RunOnTerminal("convert noise.jp2 noise.bmp");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.errors, testing::ContainsRegex("\rReading, [0-9]+\\.[0-9] s\033\\[K"));
}

// As a fresh checkout has it: on a file that the project ships, into a folder that it ships and git ignores.
TEST_F(Command, TheReadmesFirstCommandRunsAsWritten) {
    const std::filesystem::path root = ZV_SOURCE_PATH;
    std::ifstream readme(root / "README.md");
    std::string line;
    // The loop has no body: it stops with the first line of that form in `line`.
    while (std::getline(readme, line) && !line.starts_with("    scripts/run ")) {
    }
    // What stands between "run " and a trailing remark. Without a "#" the length reaches past the
    // end, and substr stops at the end of the line.
    std::istringstream words(line.substr(line.find("run ") + 4, line.find('#') - line.find("run ") - 4));
    std::vector<std::string> arguments{std::istream_iterator<std::string>(words), {}};
    // The subcommand, the input and the output.
    ASSERT_THAT(arguments, testing::SizeIs(3));
    const std::filesystem::path input = arguments[1], output = arguments[2];
    ASSERT_TRUE(std::filesystem::is_regular_file(root / input)) << input;
    ASSERT_TRUE(std::filesystem::is_regular_file(root / output.parent_path() / ".gitignore")) << output;
    // Git keeps no empty folders, so the .gitignore is what makes the output folder exist in a
    // checkout. Copying both files gives the command the same surroundings.
    for (const std::filesystem::path& shipped : {input, output.parent_path() / ".gitignore"}) {
        std::filesystem::create_directories(TempPath(shipped.parent_path()));
        std::filesystem::copy_file(root / shipped, TempPath(shipped));
    }
    ASSERT_EQ(Run(arguments[0] + " " + input.string() + " " + output.string()).status, 0);
    EXPECT_EQ(ReadPNG(Get(output)).width, 64);
    const std::string ignored = "git -C '" + root.string() + "' check-ignore -q '" + output.string() + "'";
    // Outside a git work tree there is nothing to ask, so the check is left out there.
    // check-ignore gives 0 for a path that is ignored.
    if (std::system(("git -C '" + root.string() + "' rev-parse 2>/dev/null").c_str()) == 0) {
        EXPECT_EQ(std::system(ignored.c_str()), 0) << output;
    }
}

// A pack with a grey Base/16 image, known by its extension in any case.
TEST_F(Command, ReadsAPhotoCDPackAtTheResolutionAndScaleAsked) {
    Data pack(384 * 2048);
    std::ranges::copy(std::string_view("PCD_IPI"), pack.begin() + 0x800);
    // The image is 192x128. For each pair of lines there are two rows of 192 luma bytes and then
    // 96 bytes of each chroma, so a pair takes 576 bytes and the 64 pairs take 36864.
    for (size_t at = 0x2000, pair = 0; pair < 64; ++pair, at += 3 * 192) {
        std::fill_n(pack.begin() + at, 2 * 192, 128);
        // Chroma of 156 and 137 is the neutral point of PhotoYCC, so the image comes out grey.
        std::fill_n(pack.begin() + at + 2 * 192, 96, 156);
        std::fill_n(pack.begin() + at + 2 * 192 + 96, 96, 137);
    }
    Put("in.PCD", pack);
    // Image 1 is the 192x128 one; at scale 2 it becomes 384x256.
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
    // The part after the dot counts units of the time scale, so it ends at .599 for 600 and at .6
    // for 7. The tens of the hours continue through the characters after "9": ":0" is 100 hours,
    // ":9" is 109 and "=4" is 134. At scale 10000, 59:39:09.9999 is 2147499999 units, just past
    // what a signed 32-bit number holds.
    const std::pair<int, std::vector<std::string>> cases[] = {
        {600, {"00:00:00.000", "00:00:01.001", "19:53:03.599", ":0:00:01.300"}},
        {7, {"00:00:00.0", "00:00:00.1", "19:53:03.6", "=4:17:36.3"}},
        {9973, {"00:00:00.0000", "00:00:00.0001", "59:39:09.9972", ":0:00:01.5000"}},
        {10000, {"00:00:00.0000", "00:00:00.0001", "59:39:09.9999", ":9:59:59.9999"}},
    };
    for (const auto& [scale, stamps] : cases) {
        std::string descriptor = "{timedText}{timeScale:" + std::to_string(scale) + "}\r\n";
        for (size_t i = 0; i < stamps.size(); ++i) {
            // Text stands between stamps, so four stamps enclose three lines and the last one just
            // ends the track.
            if (i > 0) descriptor += "line " + std::to_string(i) + "\r\n";
            descriptor += "[" + stamps[i] + "]\r\n";
        }
        Put("long.txt", BytesOf(descriptor));
        ASSERT_EQ(Run("text long.txt out.txt --stamps absolute").status, 0) << scale;
        const std::string written(TextOf(Get("out.txt")));
        std::vector<std::string> found;
        // Collects what stands between brackets, in the order of the file. The header uses braces
        // and so does not mix in.
        for (size_t at = written.find('['); at != std::string::npos; at = written.find('[', at + 1))
            found.push_back(written.substr(at + 1, written.find(']', at) - at - 1));
        EXPECT_EQ(found, stamps) << written;
    }
}

}  // namespace
}  // namespace zv::test
