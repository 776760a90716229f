// The text movie importer and exporter, through the host: descriptors in, tracks, and descriptors out.
#include "frame/host/text.h"

#include <fstream>
#include <sstream>

#include "frame/bytes/reader.h"
#include "frame/host/movies.h"
#include "frame/text_records.h"
#include "tests/support/file_builder.h"

namespace zv::test {
namespace {

using OwnedMovie = Owner<Movie, HostMovieDispose>;

// The importer and the exporter share the "TEXT" subtype and the vendor, so the component type
// alone picks between them. A failure is recorded but does not stop the test, because ASSERT
// cannot be used in a function that returns a value; the caller then goes on with whatever
// instance there is.
OwnedInstance OpenText(FourCC type) {
    OwnedInstance instance;
    EXPECT_OK(
        HostCompOpen(HostCompFindNext(kNoComponent, {type, "TEXT"_cc, kLibraryVendor}), instance.Out()));
    return instance;
}

// Binary mode keeps the exporter's "\r\n" as it was written on every platform. A file that cannot
// be opened reads as an empty string, so here a missing file looks the same as an empty one.
std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One movie, one importer and the latest track are shared by the helpers: Import fills the track,
// and Export and Sample then work on that track. Tests that need a clean start replace the movie,
// the importer or both.
class TextMovies : public HostTest {
protected:
    // The members' initializers have already run here, so the importer is open and the output path
    // is set. At 30000 units a second, a second-long track lasts 30000 in movie time.
    TextMovies() { EXPECT_OK(HostMovieNew(30000, movie.Out())); }

    // Success puts the new track in the member, replacing the one before, while earlier tracks
    // stay in the movie. The result is returned rather than checked, so that tests can expect
    // failures too.
    Result Import(std::string_view text) {
        const OwnedHandle data = HandleOf(BytesOf(text));
        TimeValue added = 0;
        uint32_t flags = 0;
        return Call(importer, movie_importer::ImportHandle, data, movie, nullptr, &track, 0, &added, 0,
                    &flags);
    }

    // Mode 0 writes the text alone, 1 a descriptor with absolute stamps and 2 one with relative
    // stamps; the scale goes in through SetStoredWord. A new exporter is opened for each call, so
    // no setting carries over from one export to the next, and the range is always the whole
    // movie.
    std::string Export(uint32_t mode, uint32_t scale = 0) {
        const OwnedInstance exporter = OpenText(kMovieExporterType);
        EXPECT_OK(Call(exporter, text_exporter::SetTimeFormat, mode));
        EXPECT_OK(Call(exporter, text_exporter::SetStoredWord, scale));
        FileSpec file;
        EXPECT_OK(HostFileSpecFromPath(output, &file));
        EXPECT_OK(Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, HostMovieDuration(movie)));
        return Read(output);
    }

    // The stored sample at a media time: its text and its atoms.
    Data Sample(TimeValue time) {
        // The time is in the media's own scale, not the movie's: at a time scale of 10, the sample
        // five seconds in is Sample(50). The handle starts empty and is filled by the call.
        const OwnedHandle data = HandleOf({});
        MediaSampleInfo info;
        EXPECT_OK(HostMediaGetSample(HostTrackGetMedia(track), time, data, nullptr, &info));
        return DataOf(data);
    }

    // Members are destroyed in reverse order, so the importer is closed before the movie is
    // disposed of.
    OwnedMovie movie;
    OwnedInstance importer = OpenText(kMovieImporterType);
    // Not owned: it belongs to the movie it was made in and must not be used once that movie is
    // gone.
    Track track = nullptr;
    std::string output = TempPath("out.txt");
};

// Every command that a sample can carry, as the exporter writes it; reading it back and writing it again
// gives the same text.
TEST_F(TextMovies, EveryCommandSurvivesARoundTrip) {
    const std::string descriptor(kEveryTextCommand);
    ASSERT_OK(Import(descriptor));
    const std::string once = Export(1);
    // Each piece is only searched for, so neither order nor repetition is checked here; the
    // comparison of the two whole exports below does that. Lists of numbers have a space after the
    // colon, single values have none.
    for (const char* wanted : {"{font:Serif}",
                               "{useBox:on}",
                               "{keyed:on}",
                               "{size:14}",
                               "{textColor: 100, 200, 300}",
                               "{backColor: 1000, 2000, 3000}",
                               "{justify:right}",
                               "{timeScale:600}",
                               "{width:200}",
                               "{height:60}",
                               "{stamps:absolute}",
                               "{language:7}",
                               "{encoding:0}",
                               "{textBox: 2, 4, 40, 190}",
                               "{highlight: 1, 3}",
                               "{highlightColor: 5, 6, 7}",
                               "{scrollDelay:30}",
                               "{shadowOffset: 3, 4}",
                               "{shadowTransparency:90}",
                               "{karaoke: 2; 60, 0, 2; 120, 2, 4;}",
                               "A {plain}{bold}{italic}bold{plain} {link:http://example.org/}link{endLink}",
                               "{justify:center}",
                               "{dropShadow:on}",
                               "{keyed:off}",
                               "{font:Monospace}",
                               "{size:9}",
                               "{plain}{underline}x",
                               "{textColor: 1, 2, 3}y",
                               "{highlightOnly}",
                               "[00:00:02.500]",
                               "[00:00:03.000]"}) {
        EXPECT_NE(once.find(wanted), std::string::npos) << wanted << " missing from\n" << once;
    }

    // The second pass gets a new movie and a new importer, so that nothing remembered from the
    // first can help it. After the swap the first movie lives on in this variable until the test
    // ends.
    OwnedMovie again;
    ASSERT_OK(HostMovieNew(30000, again.Out()));
    std::swap(movie, again);
    importer = OpenText(kMovieImporterType);
    ASSERT_OK(Import(once));
    // The comparison is with the first export, not with the descriptor: the exporter has its own
    // way of writing things, and it is that form which has to be stable.
    EXPECT_EQ(Export(1), once);
}

// At ten units a second the stamps 5.0, 6.0 and 7.5 are 50, 60 and 75. That gives a blank sample
// from 0 to 50, "abcd" from 50 to 60 and "e" from 60 to 75.
TEST_F(TextMovies, CommandsTakeEffectWhereTheyStand) {
    ASSERT_OK(Import(
        "{timedText}{timeScale:10}\n[00:00:05.0]\nab{bold}cd\n[00:00:06.0]\n{size:0}e\n[00:00:07.5]\n"));
    const Media media = HostTrackGetMedia(track);
    EXPECT_EQ(HostMediaTimeScale(media), 10);
    ASSERT_EQ(HostMediaSampleCount(media), 3u);  // a blank five seconds first
    EXPECT_EQ(HostMediaDuration(media), 75);

    const Data sample = Sample(50);
    ByteReader reader(sample);
    // A sample is a 16-bit byte count, the text, and then atoms, each with a 32-bit size and a
    // four-character type. The {bold} in the middle leaves nothing in the text, so four bytes
    // remain.
    ASSERT_EQ(reader.U16(), 4);
    EXPECT_EQ(TextOf(reader.Take(4)), "abcd");
    reader.Skip(8);  // the 'styl' atom's header
    std::array<HostStyleRun, 4> runs;
    size_t count = 0;
    ASSERT_OK(ReadStyleBlock(reader.Rest(), runs, &count));
    ASSERT_EQ(count, 2u);
    // The command stands after "ab", so the plain run starts at 0 and the bold one at 2.
    EXPECT_EQ((std::array{runs[0].start, runs[1].start}), (std::array{0u, 2u}));
    EXPECT_EQ((std::array{runs[0].face, runs[1].face}), (std::array<uint8_t, 2>{0, kBold}));

    // A size below 1 is 12, and the face carries over to the next sample.
    const Data nextSample = Sample(60);
    ByteReader next(nextSample);
    // Past the length (2), the text "e" (1), the atom's header (8) and the count of runs (2), the
    // first run is at byte 13.
    next.Skip(2 + 1 + 8 + 2);
    // Runs have no index to jump by: the first has to be read to reach the second, which is the
    // one checked. The lambda lets the result be const.
    const HostStyleRun last = [&] {
        ReadStyleRun(next);
        return ReadStyleRun(next);
    }();
    EXPECT_EQ(last.size, 12);
    EXPECT_EQ(last.face, kBold);
}

TEST_F(TextMovies, BadStampsAndOversizedSamplesFail) {
    struct Case {
        std::string text;
        Result result;
    };
    // The refused cases come first, because the check for a null track holds only while no import
    // has succeeded. In the first the stamps run backwards, from two seconds to one. In the second
    // the 40000 characters would still fit an unsigned 16-bit length, so the limit that they break
    // is a lower one.
    const Case cases[] = {
        {"{timedText}\n[00:00:00.000]\na\n[00:00:02.000]\nb\n[00:00:01.000]\n", kBadParameter},
        {"{timedText}\n[00:00:00.000]\n" + std::string(40000, 'x') + "\n[00:00:01.000]\n", kBadParameter},
        {"{timedText}{stamps:relative}\n[00:00:01.000]\na\n[00:00:01.000]\nb\n[00:00:02.000]\n", kOk},
        {"{timedText}\n[00:00:00.000]\na\n[00:00:01.000]\ntext after the last stamp", kOk},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Import(test.text), test.result) << test.text.substr(0, 60);
        if (test.result != kOk) {
            EXPECT_EQ(track, nullptr);
        }
    }
    // The relative stamps: a blank second, then one and two seconds; the untimed text is left out.
    EXPECT_EQ(HostMovieTrackCount(movie), 2u);
    // Tracks are counted from 1. All four imports went into the same movie, so a total of two also
    // shows that the refused ones left no track behind. 1 + 1 + 2 seconds make 4 * 30000 units.
    EXPECT_EQ(HostTrackDuration(HostMovieIndTrack(movie, 1)), 4 * 30000);
    EXPECT_EQ(HostTrackDuration(HostMovieIndTrack(movie, 2)), 30000);
}

// A Unicode descriptor is stored as big-endian UTF-16 with positions to match, and written as UTF-8.
TEST_F(TextMovies, UnicodeDescriptorsAreStoredAsUTF16AndWrittenAsUTF8) {
    // Two characters outside ASCII: U+00E4 takes two bytes in UTF-8 and U+6F22 takes three, but
    // each is a single two-byte unit in UTF-16.
    const std::string utf8 = "{timedText}\n[00:00:00.00]\n\xC3\xA4{bold}\xE6\xBC\xA2\n[00:00:01.00]\n";
    OwnedHandle utf16;
    ASSERT_OK(HostStrConvertEncoding(BytesOf(utf8), kUTF8Encoding, kUnicodeLittleEndian, utf16.Out()));
    // Replacing no bytes at offset 0 inserts the little-endian byte order mark in front of the
    // converted text.
    ASSERT_OK(HostMemReplaceBytes(utf16, 0, 0, std::array<uint8_t, 2>{0xFF, 0xFE}));
    ASSERT_OK(Import(TextOf(ContentsOf(utf16))));

    const Data sample = Sample(0);
    ByteReader reader(sample);
    // The length counts bytes, not characters: two UTF-16 units are 4. They are stored with the
    // high byte first although the input had the low byte first, so U+6F22 becomes 6F 22.
    ASSERT_EQ(reader.U16(), 4);
    EXPECT_EQ(DataOf(reader.Take(4)), (Data{0x00, 0xE4, 0x6F, 0x22}));
    reader.Skip(8 + 2);
    ReadStyleRun(reader);
    // Positions count bytes as well: the bold run comes after one two-byte unit and so starts at
    // 2, not 1.
    EXPECT_EQ(ReadStyleRun(reader).start, 2u);
    const Data rest(reader.Rest().begin(), reader.Rest().end());
    // This finds the four letters of the 'encd' type somewhere after the runs; it does not ask
    // that they stand together or in order.
    EXPECT_THAT(rest, testing::IsSupersetOf({uint8_t{'e'}, uint8_t{'n'}, uint8_t{'c'}, uint8_t{'d'}}));

    const std::string written = Export(1);
    EXPECT_NE(written.find("{encoding:256}"), std::string::npos) << written;
    EXPECT_NE(written.find("\xC3\xA4{plain}{bold}\xE6\xBC\xA2"), std::string::npos) << written;
}

// An odd last byte is dropped, in either byte order.
TEST_F(TextMovies, PlainUTF16LinesKeepTheirMark) {
    // The lengths are given because the strings contain zero bytes, at which a plain literal would
    // be cut. The literals are split after the mark since "\xFEa" would be taken as one longer hex
    // escape. In the first two cases the eleventh byte is half a unit and is dropped; the third
    // has no such byte. The expected sample has length 4: the mark, repeated for the second line,
    // and "b".
    const std::pair<std::string, Data> cases[] = {
        {std::string("\xFE\xFF\0a\0\r\0\n\0b\0", 11), Data{0, 4, 0xFE, 0xFF, 0, 'b'}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0c",
                     11),
         Data{0, 4, 0xFF, 0xFE, 'b', 0}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         Data{0, 4, 0xFF, 0xFE, 'b', 0}},
    };
    for (const auto& [text, second] : cases) {
        importer = OpenText(kMovieImporterType);  // which keeps the encoding that it found
        ASSERT_OK(Import(text));
        ASSERT_EQ(HostMediaSampleCount(HostTrackGetMedia(track)), 2u);
        // The temporary sample lives until the end of this statement, so its bytes have to be
        // copied out by DataOf within it.
        EXPECT_EQ(DataOf(ByteReader(Sample(1200)).Take(6)), second);
        // The file has neither the mark nor two-byte characters, whichever byte order came in.
        EXPECT_EQ(Export(0), "a\r\nb\r\n");
    }

    // A handle gets the samples' bytes as they are.
    const OwnedInstance exporter = OpenText(kMovieExporterType);
    ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 1));
    const OwnedHandle lines = HandleOf({});
    ASSERT_OK(Call(exporter, movie_exporter::ToHandle, lines, movie, track, 0, HostMovieDuration(movie)));
    // Even in mode 1 no stamps or commands are written to a handle. Each sample keeps its mark and
    // its two-byte characters, while the line end added after it is two single bytes.
    EXPECT_EQ(DataOf(lines), (Data{0xFF, 0xFE, 'a', 0, '\r', '\n', 0xFF, 0xFE, 'b', 0, '\r', '\n'}));
}

// The export ends the file where it ends, and a scale above 10000 is written with four digits at 10000.
TEST_F(TextMovies, ExportsReplaceLongerFilesAndCapTheirScale) {
    { std::ofstream(output) << std::string(5000, '#'); }
    ASSERT_OK(Import("{timedText}{timeScale:1000}\n[00:00:00.000]\na\n[00:00:01.501]\n"));
    // The requested 30000 is cut to 10000, where 1.501 seconds are 15010 units: one second and
    // 5010, hence the four digits ".5010".
    const std::string written = Export(2, 30000);
    // Had the old file only been overwritten from its start, the rest of its 5000 marks would
    // still follow the new text.
    EXPECT_EQ(written.find('#'), std::string::npos);
    EXPECT_NE(written.find("{timeScale:10000}"), std::string::npos);
    EXPECT_NE(written.find("a\r\n[00:00:01.5010]\r\n"), std::string::npos) << written;

    // A failing write has to reach the caller. Export cannot be used for this, as it expects
    // success; which error comes back is left open.
    HostTestControls().failedWrite.Arm(1);
    const OwnedInstance exporter = OpenText(kMovieExporterType);
    ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 1));
    FileSpec file;
    ASSERT_OK(HostFileSpecFromPath(output, &file));
    EXPECT_NE(Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, HostMovieDuration(movie)), kOk);
}

// The hour's tens are one character: from 2080 hours on a time cannot be written, nor from 450 to 459 hours,
// whose character would end the stamp. Either is refused.
TEST_F(TextMovies, StampsBeyondWhatACharacterCountsAreRefused) {
    // The character is '0' (48) plus the tens of hours. 449 hours give 48 + 44 = 92, but 450 give
    // 93, which is ']'. 2079 hours give 48 + 207 = 255, the last value that a byte holds, and 2080
    // would need 256.
    for (const auto& [hours, result] : {std::pair{449, kOk}, std::pair{450, kBadParameter},
                                        std::pair{2079, kOk}, std::pair{2080, kBadParameter}}) {
        // A new movie for each round keeps the hours of one from adding to the next.
        ASSERT_OK(HostMovieNew(30000, movie.Out()));
        ASSERT_OK(Import("a\n"));  // two seconds, and then as many hours
        const Media media = HostTrackGetMedia(track);
        const OwnedHandle data = HandleOf({});
        const OwnedHandle description = HandleOf({});
        MediaSampleInfo info;
        ASSERT_OK(HostMediaGetSample(media, 0, data, description, &info));
        // Beginning with a TimeValue has the whole product worked out in that type instead of int:
        // 2080 hours are already 7488000 seconds before the scale multiplies them.
        const TimeValue duration = TimeValue{hours} * 3600 * HostMediaTimeScale(media);
        ASSERT_OK(HostMediaBeginEdits(media));
        ASSERT_OK(
            HostMediaAddSample(media, data, 0, HostMemBlockSize(data), duration, description, 1, 0, nullptr));
        ASSERT_OK(HostMediaEndEdits(media));
        // Adding a sample to the media does not yet show it in the track. This places it at the
        // track's end, taking it from the media time where the first sample stops, at normal
        // speed.
        ASSERT_OK(HostTrackInsertMedia(track, HostTrackDuration(track), info.duration, duration, kFixedOne));
        const OwnedInstance exporter = OpenText(kMovieExporterType);
        ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 1));
        FileSpec file;
        ASSERT_OK(HostFileSpecFromPath(output, &file));
        EXPECT_EQ(Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, HostMovieDuration(movie)),
                  result)
            << hours;
    }
}

// A scroll delay or karaoke time that the output's scale makes too large for the number that the importer
// reads is refused, not cut.
TEST_F(TextMovies, AtomTimesBeyondANumberAreRefused) {
    for (const std::string_view modifier : {"{scrollDelay:300000000}", "{karaoke: 1; 300000000, 0, 1;}"}) {
        ASSERT_OK(HostMovieNew(30000, movie.Out()));
        // At one unit a second the modifier's 300000000 is in seconds, so the export multiplies it
        // by the output's scale.
        ASSERT_OK(
            Import("{timedText}{timeScale:1}\n[00:00:00.0]\n" + std::string(modifier) + "a\n[00:00:01.0]\n"));
        const OwnedInstance exporter = OpenText(kMovieExporterType);
        ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 1));
        FileSpec file;
        ASSERT_OK(HostFileSpecFromPath(output, &file));
        // 300000000 * 7 is 2100000000, which is below the signed 32-bit limit of 2147483647; times
        // 8 it is 2400000000, which is above it.
        for (const auto& [scale, result] : {std::pair{7u, kOk}, std::pair{8u, kBadParameter}}) {
            ASSERT_OK(Call(exporter, text_exporter::SetStoredWord, scale));
            EXPECT_EQ(
                Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, HostMovieDuration(movie)),
                result)
                << modifier << " at " << scale;
        }
    }
}

// Lengths, atom sizes and counts in a sample are checked against it.
TEST_F(TextMovies, LyingSamplesAreRefused) {
    // A good import supplies a genuine sample description, so that only the sample's bytes can be
    // the reason for a refusal below.
    ASSERT_OK(Import("plain\n"));
    const Media media = HostTrackGetMedia(track);
    const OwnedHandle description = HandleOf({});
    ASSERT_OK(HostMediaGetDescription(media, 1, description));
    // In turn: a text length of 9 with two bytes left; an atom size of 40 where ten bytes remain;
    // a 'krok' atom that fits the sample but announces 9 with no entries after it; and a 'styl'
    // atom that counts five runs in a payload of four bytes.
    const Data lies[] = {
        {0, 9, 'a', 'b'},
        {0, 1, 'a', 0, 0, 0, 40, 'h', 'l', 'i', 't', 0, 0},
        {0, 1, 'a', 0, 0, 0, 12, 'k', 'r', 'o', 'k', 0, 0, 0, 9},
        {0, 1, 'a', 0, 0, 0, 12, 's', 't', 'y', 'l', 0, 5, 0, 0},
    };
    for (const Data& lie : lies) {
        OwnedMovie liar;
        // The movie is built by hand, since the importer would not write such samples. Movie and
        // media both run at 600, so 600 is one second in either. Widths and heights are 16.16
        // fixed point.
        ASSERT_OK(HostMovieNew(600, liar.Out()));
        Track liarTrack = nullptr;
        Media liarMedia = nullptr;
        ASSERT_OK(HostMovieNewTrack(liar, 160 << 16, 48 << 16, 0, &liarTrack));
        ASSERT_OK(HostTrackNewMedia(liarTrack, "text"_cc, 600, nullptr, 0, &liarMedia));
        ASSERT_OK(HostMediaBeginEdits(liarMedia));
        const OwnedHandle data = HandleOf(lie);
        ASSERT_OK(HostMediaAddSample(liarMedia, data, 0, lie.size(), 600, description, 1, 0, nullptr));
        ASSERT_OK(HostMediaEndEdits(liarMedia));
        ASSERT_OK(HostTrackInsertMedia(liarTrack, 0, 0, 600, kFixedOne));
        // The made movie takes the fixture's place for the export and is swapped back afterwards,
        // so that it is the one disposed of at the end of each round.
        std::swap(movie, liar);
        track = liarTrack;
        const OwnedInstance exporter = OpenText(kMovieExporterType);
        ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 1));
        FileSpec file;
        ASSERT_OK(HostFileSpecFromPath(output, &file));
        EXPECT_EQ(Call(exporter, movie_exporter::ToFile, &file, movie, track, 0, 600), kBadParameter);
        std::swap(movie, liar);
    }
}

// Timed text of 3GPP TS 26.245 comes through the host's converter: a centred, 14-point Serif default style
// and a bold second character, in UTF-8.
TEST_F(TextMovies, TimedTextSamplesAreConverted) {
    FileBuilder entry;
    // The 1 after the flags centres the text horizontally, and the four bytes after the next 0 are
    // the background colour. The next two lines are the text box as top, left, bottom, right, and
    // the default style: an empty range, font 7, plain face, size 14 and a colour.
    entry.U32(0).Text("tx3g").Zeros(6).U16(1).U32(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(255);
    entry.U16(0).U16(0).U16(40).U16(200);
    entry.U16(0).U16(0).U16(7).U8(0).U8(14).U8(255).U8(255).U8(255).U8(255);
    // The size is 8 for the header, 2 for the count, 3 for the font's number and name length, and
    // 5 for the name. The number 7 must match the one in the styles, which name their font only by
    // it.
    entry.U32(8 + 2 + 3 + 5).Text("ftab").U16(1).U16(7).U8(5).Text("Serif");
    FileBuilder sample;
    // The length is in bytes, 1 + 2 + 1 = 4, but positions in this format count characters. The
    // style from 1 to 2 therefore covers the whole two-byte letter, and the highlight from 1 to 3
    // covers that letter and the "!".
    sample.U16(4).Text("H\xC3\xA4!");
    // One record takes 12 bytes: start, end and font with two each, face and size with one each,
    // and four for the colour.
    sample.U32(8 + 2 + 12)
        .Text("styl")
        .U16(1)
        .U16(1)
        .U16(2)
        .U16(7)
        .U8(kBold)
        .U8(14)
        .U8(255)
        .U8(255)
        .U8(255)
        .U8(255);
    sample.U32(12).Text("hlit").U16(1).U16(3);

    ASSERT_OK(HostMovieNewTrack(movie, 200 << 16, 40 << 16, 0, &track));
    Media media = nullptr;
    ASSERT_OK(HostTrackNewMedia(track, "text"_cc, 600, nullptr, 0, &media));
    ASSERT_OK(HostMediaBeginEdits(media));
    const OwnedHandle description = HandleOf(entry.Build());
    const OwnedHandle data = HandleOf(sample.Build());
    ASSERT_OK(HostMediaAddSample(media, data, 0, HostMemBlockSize(data), 600, description, 1, 0, nullptr));
    ASSERT_OK(HostMediaEndEdits(media));
    ASSERT_OK(HostTrackInsertMedia(track, 0, 0, 600, kFixedOne));

    const std::string written = Export(1);
    // A style record has an end, but a command holds until the next one, so the end of the bold
    // range comes out as {plain} before the "!".
    for (const char* wanted : {"{font:Serif}", "{size:14}", "{justify:center}", "{encoding:256}",
                               "{highlight: 1, 3}", "H{plain}{bold}\xC3\xA4{plain}!"}) {
        EXPECT_NE(written.find(wanted), std::string::npos) << wanted << " missing from\n" << written;
    }
}

TEST_F(TextMovies, SettingsGoOutAndComeBack) {
    // Only text descriptions are taken; another media type is refused.
    EXPECT_EQ(Call(importer, movie_importer::SetSampleDescription, nullptr, "vide"_cc), kBadMediaType);
    ASSERT_OK(Call(importer, movie_importer::SetDimensions, 300 << 16, 90 << 16));
    ASSERT_OK(Import("{timedText}{size:18}\n[00:00:00.000]\na\n[00:00:01.000]\n"));
    OwnedContainer settings;
    ASSERT_OK(Call(importer, movie_importer::GetSettings, settings.Out()));
    // This importer has read no descriptor, so a size of 18 can only have reached it through the
    // settings.
    const OwnedInstance other = OpenText(kMovieImporterType);
    ASSERT_OK(Call(other, movie_importer::SetSettings, settings));
    OwnedHandle description;
    FourCC type = 0;
    ASSERT_OK(Call(other, movie_importer::GetSampleDescription, description.Out(), &type));
    ASSERT_NE(TextDescriptionOf(description), nullptr);
    EXPECT_EQ(TextDescriptionOf(description)->defaultStyle.size, 18);

    const OwnedInstance exporter = OpenText(kMovieExporterType);
    // 7 is not a mode. The call still succeeds, and 0 is stored instead; the 9 put in the variable
    // beforehand shows that the getter really wrote it.
    ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 7));
    uint32_t mode = 9;
    ASSERT_OK(Call(exporter, text_exporter::GetTimeFormat, &mode));
    EXPECT_EQ(mode, 0u);
    ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 2));
    ASSERT_OK(Call(exporter, text_exporter::SetStoredWord, 25));
    ASSERT_OK(Call(exporter, movie_exporter::GetSettings, settings.Out()));
    const OwnedInstance copy = OpenText(kMovieExporterType);
    ASSERT_OK(Call(copy, movie_exporter::SetSettings, settings));
    uint32_t scale = 0;
    ASSERT_OK(Call(copy, text_exporter::GetTimeFormat, &mode));
    ASSERT_OK(Call(copy, text_exporter::GetStoredWord, &scale));
    EXPECT_EQ((std::array{mode, scale}), (std::array{2u, 25u}));
}

// A new track is sized from the movie's box seen through the movie's matrix; with flag 2 it goes below the
// picture. Its media refers to the file that SetMediaDataRef names.
TEST_F(TextMovies, NewTracksFollowTheMoviesBoxAndMediaFile) {
    constexpr uint32_t kBelowPicture = 2;
    // The matrix doubles everything, so the box of 400 by 100 is 200 by 50 in the movie's own
    // coordinates. The track is therefore 200 wide, and below the picture means a top of 50.
    HostMovieSetBox(movie, HostRect::OfSize(400, 100));
    HostMatrix doubled;
    HostMatrixScale(&doubled, 2 << 16, 2 << 16);
    HostMovieSetMatrix(movie, doubled);
    FileSpec file;
    ASSERT_OK(HostFileSpecFromPath(output, &file));
    OwnedHandle alias;
    ASSERT_OK(HostAliasFromFile(file, alias.Out()));
    ASSERT_OK(Call(importer, movie_importer::SetMediaDataRef, alias, kAliasRef));
    // The refused call must leave the alias set just before in force; the media's reference at the
    // end shows that it does.
    EXPECT_EQ(Call(importer, movie_importer::SetMediaDataRef, alias, kHandleRef), kBadParameter);

    const OwnedHandle data = HandleOf(BytesOf(std::string_view("a\n")));
    TimeValue added = 0;
    uint32_t flags = 0;
    ASSERT_OK(Call(importer, movie_importer::ImportHandle, data, movie, nullptr, &track, 0, &added,
                   kBelowPicture, &flags));
    EXPECT_EQ(flags, 3u);
    Fixed width = 0, height = 0;
    HostTrackGetDimensions(track, &width, &height);
    EXPECT_EQ(width, 200 << 16);
    // A unit square at the origin, sent through the track's matrix, shows where the track's top
    // left corner lands.
    HostRect corner = HostRect::OfSize(1, 1);
    ASSERT_TRUE(HostMatrixTransformRect(HostTrackGetMatrix(track), &corner));
    EXPECT_EQ(corner.top, 50);

    OwnedHandle reference;
    FourCC type = 0;
    ASSERT_OK(HostMediaGetDataRef(HostTrackGetMedia(track), reference.Out(), &type));
    EXPECT_EQ(type, kAliasRef);
    // The handles are different ones, so their contents are compared.
    EXPECT_EQ(DataOf(reference), DataOf(alias));
}

// The dialogs take their events from the queue.
TEST_F(TextMovies, DialogsChooseTheSettings) {
    // Events are queued before the dialog opens and taken in order, so each sequence has to end
    // with OK or Cancel. Item 4 chooses a descriptor, item 7 relative stamps, and item 10 is the
    // field for the scale.
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 4});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 7});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kType, .item = 10, .text = HostString("100")});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = kOkItem});
    const OwnedInstance exporter = OpenText(kMovieExporterType);
    // Set to the opposite of what is expected, so that the check fails if the dialog never writes
    // it.
    bool cancelled = true;
    ASSERT_OK(Call(exporter, movie_exporter::SettingsDialog, nullptr, nullptr, 0, 0, &cancelled));
    EXPECT_FALSE(cancelled);
    uint32_t mode = 0, scale = 0;
    ASSERT_OK(Call(exporter, text_exporter::GetTimeFormat, &mode));
    ASSERT_OK(Call(exporter, text_exporter::GetStoredWord, &scale));
    EXPECT_EQ((std::array{mode, scale}), (std::array{2u, 100u}));

    // Text only keeps the stamps' mode: choosing a descriptor again brings relative stamps back.
    ASSERT_OK(Call(exporter, text_exporter::SetTimeFormat, 0));
    // Item 7 is not clicked this time, so mode 2 can only come from the earlier choice.
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 4});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = kOkItem});
    ASSERT_OK(Call(exporter, movie_exporter::SettingsDialog, nullptr, nullptr, 0, 0, &cancelled));
    ASSERT_OK(Call(exporter, text_exporter::GetTimeFormat, &mode));
    EXPECT_EQ(mode, 2u);

    // The importer's choices hold over the descriptor's.
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 8});
    // Item numbers belong to each dialog: here 4 is the text size. Item 13 asks for a colour, and
    // the event queued after it is the answer.
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 13});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kChoose, .value = 0xFF8000});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kType, .item = 4, .text = HostString("30")});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = kOkItem});
    ASSERT_OK(Call(importer, movie_importer::SettingsDialog, nullptr, nullptr, &cancelled));
    EXPECT_FALSE(cancelled);
    // The descriptor asks for size 9 and a plain face, and both have to lose to the dialog's 30
    // and bold.
    ASSERT_OK(Import("{timedText}\n[00:00:00.000]\n{size:9}{plain}a\n[00:00:01.000]\n"));
    const Data sample = Sample(0);
    ByteReader reader(sample);
    reader.Skip(2 + 1 + 8 + 2);
    const HostStyleRun run = ReadStyleRun(reader);
    EXPECT_EQ(run.size, 30);
    EXPECT_EQ(run.face, kBold);
    // Each 8-bit part is widened by multiplying it by 257: 0xFF becomes 65535, and 0x80, or 128,
    // becomes 32896.
    EXPECT_EQ(run.color, (HostRGB{65535, 32896, 0}));
}

// Cancel leaves the settings as they were; OK corrects fields out of range and keeps only digits.
TEST_F(TextMovies, ImporterDialogCancelsAndCorrects) {
    // The click changes a face in the dialog only; the default style must still be plain after
    // Cancel.
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 9});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = kCancelItem});
    bool cancelled = false;
    ASSERT_OK(Call(importer, movie_importer::SettingsDialog, nullptr, nullptr, &cancelled));
    EXPECT_TRUE(cancelled);
    OwnedHandle description;
    FourCC type = 0;
    ASSERT_OK(Call(importer, movie_importer::GetSampleDescription, description.Out(), &type));
    EXPECT_EQ(TextDescriptionOf(description)->defaultStyle.face, 0);

    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = 16});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kType, .item = 17, .text = HostString("5000")});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kType, .item = 4, .text = HostString("12x")});
    HostDlgPostEvent({.kind = DialogEvent::Kind::kClick, .item = kOkItem});
    ASSERT_OK(Call(importer, movie_importer::SettingsDialog, nullptr, nullptr, &cancelled));
    EXPECT_FALSE(cancelled);
    OwnedContainer settings;
    ASSERT_OK(Call(importer, movie_importer::GetSettings, settings.Out()));
    // The settings nest: a 'text' atom at the root holds a 'size' atom, whose data is the width
    // and then the height as 32-bit fixed-point numbers.
    const Atom root = HostAtomFindChildById(settings, kRootAtom, "text"_cc, 1);
    Bytes size;
    ASSERT_OK(HostAtomGetData(settings, HostAtomFindChildById(settings, root, "size"_cc, 1), &size));
    ByteReader fields(size);
    EXPECT_EQ(fields.I32(), 0);           // the width stays automatic
    EXPECT_EQ(fields.I32(), 2000 << 16);  // the height, cut to the largest
    ASSERT_OK(Call(importer, movie_importer::GetSampleDescription, description.Out(), &type));
    EXPECT_EQ(TextDescriptionOf(description)->defaultStyle.size, 12);  // "12x" was not taken
}

}  // namespace
}  // namespace zv::test
