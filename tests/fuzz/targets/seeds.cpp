// Seeds come from the components themselves, so that each new format brings its own.
#include "frame/host/data.h"
#include "frame/host/exporter.h"
#include "frame/host/imaging.h"
#include "frame/host/importer.h"
#include "frame/host/memory.h"
#include "frame/host/movie_components.h"
#include "frame/host/movies.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"
#include "tests/support/file_builder.h"
#include "tests/support/flashpix_builder.h"
#include "tests/support/images.h"
#include "tests/support/pack_builder.h"
#include "tests/support/picture_builder.h"

namespace zv::fuzz {
namespace {

using File = std::vector<uint8_t>;

// Every file that the exporters write of a small colour image and a small grey one.
std::vector<File> ExportedFiles() {
    std::vector<File> files;
    const test::Image colour = test::Gradient(24, 16);
    for (const PixelFormat format : {32, 40}) {
        const OwnedOffscreen source = test::OffscreenOf(colour, format);
        ForEachComponent(kExporterType, [&](ComponentInstance exporter) {
            File file;
            // An exporter that refuses the input, fails or writes nothing just adds no seed.
            if (Call(exporter, exporter::SetInputOffscreen, source.Get()) == kOk &&
                test::RunExport(exporter, &file) == kOk && !file.empty()) {
                files.push_back(std::move(file));
            }
        });
    }
    return files;
}

// The bytes must not lie inside the vector they are added to, since growing it would move them.
void Append(File& to, Bytes bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Formats that are only read come from the tests' builders: FlashPix files of each tile coding and colour
// space, over more than one tile.
std::vector<File> ImportedFiles() {
    std::vector<File> files = ExportedFiles();
    // FlashPix tiles are 64 pixels wide, so 70 columns need a second, partly filled tile.
    const test::Image image = test::Gradient(70, 20);
    for (const test::Coding coding :
         {test::Coding::kRaw, test::Coding::kFlat, test::Coding::kJPEG, test::Coding::kSharedJPEG}) {
        files.push_back(test::FlashPixFile({.image = image, .coding = coding}));
    }
    files.push_back(test::FlashPixFile({.image = image, .channels = 4}));
    files.push_back(test::FlashPixFile({.image = image, .channels = 1, .coding = test::Coding::kJPEG}));
    files.push_back(test::FlashPixFile({.image = image, .space = 2}));
    return files;
}

// Builds one input for the Decompress target. The description is converted in place, so the
// caller's handle is big-endian afterwards and its fields must be read before this call. A failed
// conversion gives an empty seed.
File DescribedSeed(size_t codec, ImageDescHandle desc, Bytes data) {
    if (HostUtilDescToBigEndian(desc) != kOk) return {};
    const Bytes stored = ContentsOf(desc);
    // The header is the codec's index, flags of 0 and the length with its high byte first: 300
    // bytes are written as 1, 44. Zero flags select the 32-bit destination without the loading
    // procedure.
    File seed{uint8_t(codec), 0, uint8_t(stored.size() >> 8), uint8_t(stored.size())};
    Append(seed, stored);
    Append(seed, data);
    return seed;
}

// PhotoCD data has no file of its own: a whole pack, at the base and at 4Base, and raw PhotoYCC rows.
void AddPhotoCD(const std::vector<FourCC>& codecs, std::vector<File>& seeds) {
    // The position in this list is what the seed stores. Decompress builds its own list with the
    // same SubtypesOf call, so the index picks the same codec there.
    const auto codec = std::ranges::find(codecs, "pcd "_cc);
    if (codec == codecs.end()) return;
    // The patterns stay within fixed ranges: luma runs from 40 to 199, chroma from 128 to 134, and
    // the codes from 0 to 3.
    const test::Pack pack = test::BuildPack({
        .sample = [](test::Plane plane, int, int x,
                     int y) { return uint8_t(plane == test::Plane::kY ? 40 + (x + y) % 160 : 128 + x % 7); },
        .code = [](test::Run, int x, int row) { return (x + row) % 4; },
    });
    // Shifting 96x64 by 3 gives 768x512 and by 4 gives 1536x1024. Both descriptions go with the
    // same pack, so the size alone tells them apart.
    for (const int resolution : {3, 4}) {
        const OwnedDesc desc = test::NewDesc({.codecType = *codec,
                                              .width = int16_t(96 << resolution),
                                              .height = int16_t(64 << resolution),
                                              .dataSize = int32_t(pack.data.size()),
                                              .depth = 24});
        seeds.push_back(DescribedSeed(codec - codecs.begin(), desc, pack.data));
    }
    const test::Data raw = test::RawRows(32, 16, 100, 140, 120);
    const OwnedDesc desc = test::NewDesc(
        {.codecType = *codec, .width = 32, .height = 16, .dataSize = int32_t(raw.size()), .depth = 24});
    seeds.push_back(DescribedSeed(codec - codecs.begin(), desc, raw));
}

// The description and data of each exported file that some importer reads, in the decompressor target's form.
std::vector<File> DescribedData() {
    const std::vector<FourCC> codecs = SubtypesOf("imdc"_cc);
    std::vector<File> seeds;
    for (const File& file : ImportedFiles()) {
        const OwnedHandle data = test::HandleOf(file);
        OwnedHandle reference;
        if (HostDataRefFromHandle(data, reference.Out()) != kOk) continue;
        ForEachComponent(kImporterType, [&](ComponentInstance importer) {
            // The same rule as in Import: an importer without Validate is tried on every file, and
            // one that has it must both succeed and accept.
            bool isValid = !CallGenericCanDo(importer, importer::Validate.number);
            OwnedDesc desc;
            uint32_t offset = 0;
            uint32_t size = 0;
            if (Call(importer, importer::SetDataRef, reference, kHandleRef) != kOk ||
                (!isValid && (Call(importer, importer::Validate, &isValid) != kOk || !isValid)) ||
                Call(importer, importer::GetImageDesc, desc.Out()) != kOk ||
                Call(importer, importer::GetDataOffsetAndSize, &offset, &size) != kOk ||
                offset > file.size()) {
                return;
            }
            // Looked up while the description is still in native order. Files whose codec has no
            // decompressor here give no seed.
            const auto codec = std::ranges::find(codecs, desc->codecType);
            if (codec == codecs.end()) return;
            seeds.push_back(
                DescribedSeed(codec - codecs.begin(), desc,
                              Bytes(file).subspan(offset, std::min<size_t>(size, file.size() - offset))));
        });
    }
    AddPhotoCD(codecs, seeds);
    return seeds;
}

// The settings that every exporter and codec hands out.
std::vector<File> Settings() {
    std::vector<File> seeds;
    ForEachComponent(kExporterType, [&](ComponentInstance exporter) {
        OwnedContainer settings;
        // Success alone is not enough: an exporter may leave the container null.
        if (Call(exporter, exporter::GetSettings, settings.Out()) == kOk && settings) {
            seeds.push_back(test::DataOf(settings.Get()));
        }
    });
    for (const FourCC type : {"imco"_cc, "imdc"_cc}) {
        ForEachComponent(type, [&](ComponentInstance codec) {
            OwnedHandle settings;
            // The block starts empty, so a size still at 0 means that the codec saved nothing.
            if (HostMemNewBlock(0, settings.Out()) == kOk &&
                Call(codec, codec::SaveSettings, settings) == kOk && HostMemBlockSize(settings) > 0) {
                seeds.push_back(test::DataOf(settings.Get()));
            }
        });
    }
    return seeds;
}

// Descriptors with every command, plain lines, and timed text; and UTF-16.
std::vector<File> Descriptors() {
    // The second text switches from absolute to relative stamps halfway, so its last stamp means
    // half a second after the one before. The third mixes LF and CRLF line ends.
    const std::string_view texts[] = {
        test::kEveryTextCommand,
        "{timedText}{timeScale:600}\n[00:00:00.000]\n{bold}a {size:9}b\n[00:00:01.000]\n"
        "{stamps:relative}[00:00:00.500]\nc\n",
        "plain\nlines\r\nof text\n",
    };
    std::vector<File> seeds;
    for (const std::string_view text : texts) seeds.emplace_back(text.begin(), text.end());
    // FF FE is the little-endian byte order mark. Following each character with a 0 is valid
    // UTF-16 only because the text is plain ASCII: a becomes 61 00.
    File wide{0xFF, 0xFE};
    for (const char c : texts[1]) wide.insert(wide.end(), {uint8_t(c), 0});
    seeds.push_back(std::move(wide));
    return seeds;
}

// Each sample of the tracks that the descriptors make, after its description.
std::vector<File> TextSamples() {
    // This overload without arguments is separate from the target of the same name, which takes
    // Bytes. The same holds for Pictures below.
    std::vector<File> seeds;
    for (const File& text : Descriptors()) {
        OwnedMovie movie;
        OwnedInstance importer;
        const OwnedHandle data = test::HandleOf(text);
        Track track = nullptr;
        TimeValue added = 0;
        uint32_t flags = 0;
        if (HostMovieNew(600, movie.Out()) != kOk ||
            HostCompOpen(HostCompFindNext(kNoComponent, {kMovieImporterType, "TEXT"_cc}), importer.Out()) !=
                kOk ||
            Call(importer, movie_importer::ImportHandle, data, movie, nullptr, &track, 0, &added, 0,
                 &flags) != kOk) {
            continue;
        }
        const Media media = HostTrackGetMedia(track);
        // Steps from sample to sample by their own times: one at 0 lasting 600 units leads to 600.
        // A duration of 0 or less would never advance, so it ends the walk, as a failed read does.
        for (TimeValue time = 0; time >= 0 && time < HostMediaDuration(media);) {
            const OwnedHandle sample = test::HandleOf({});
            const OwnedHandle description = test::HandleOf({});
            MediaSampleInfo info;
            if (HostMediaGetSample(media, time, sample, description, &info) != kOk || info.duration <= 0)
                break;
            const Bytes stored = ContentsOf(description.Get());
            // Just the length precedes the description here, without the codec and flag bytes of
            // DescribedSeed.
            File seed{uint8_t(stored.size() >> 8), uint8_t(stored.size())};
            Append(seed, stored);
            Append(seed, ContentsOf(sample.Get()));
            seeds.push_back(std::move(seed));
            time = info.time + info.duration;
        }
    }
    return seeds;
}

// A sample of 3GPP timed text (TS 26.245) with a style and a highlight, after its description: the host's
// converter turns it into a text sample on the way out.
File TimedTextSample() {
    test::FileBuilder entry;
    entry.U32(0).Text("tx3g").Zeros(6).U16(1).U32(0).U8(1).U8(0).U8(0).U8(0).U8(0).U8(255);
    entry.U16(0).U16(0).U16(40).U16(200);
    // The default style names font 7, which the font table below and the style record in the
    // sample must use too.
    entry.U16(0).U16(0).U16(7).U8(0).U8(14).U8(255).U8(255).U8(255).U8(255);
    // A box size counts its own 8-byte header: with 2 for the number of fonts, 3 for the ID and
    // name length and 5 for the name, it is 18.
    entry.U32(8 + 2 + 3 + 5).Text("ftab").U16(1).U16(7).U8(5).Text("Serif");
    test::FileBuilder sample;
    // The length counts UTF-8 bytes, not characters: three characters, the middle one of two
    // bytes, make 4. Style and highlight count characters, so 1 to 2 styles the middle one and 1
    // to 3 highlights the last two.
    sample.U16(4).Text("H\xC3\xA4!");
    sample.U32(8 + 2 + 12).Text("styl").U16(1).U16(1).U16(2).U16(7).U8(1).U8(14).U32(0xFFFFFFFF);
    sample.U32(12).Text("hlit").U16(1).U16(3);
    const test::Data stored = entry.Build();
    File seed{uint8_t(stored.size() >> 8), uint8_t(stored.size())};
    Append(seed, stored);
    Append(seed, sample.Build());
    return seed;
}

// What the JFIF exporter writes, as compressed input of its size.
std::vector<File> JPEGData() {
    std::vector<File> seeds;
    for (const PixelFormat format : {32, 40}) {
        OwnedInstance writer;
        File file;
        const OwnedOffscreen source = test::OffscreenOf(test::Gradient(24, 16), format);
        if (HostCompOpen(HostCompFindNext(kNoComponent, {kExporterType, "JPEG"_cc}), writer.Out()) != kOk ||
            Call(writer, exporter::SetInputOffscreen, source.Get()) != kOk ||
            test::RunExport(writer, &file) != kOk) {
            continue;
        }
        // Width 24 and height 16 as big-endian words, the header that PassThrough reads. They must
        // follow the size of the gradient above.
        File seed{0, 24, 0, 16};
        Append(seed, file);
        seeds.push_back(std::move(seed));
    }
    return seeds;
}

// The picture that a track of a small image shows.
Result TrackPicture(File* out) {
    // Compresses an image, stores it as the one sample of a new movie's track and asks that track
    // for its picture. TRY leaves at the first failure, the owners release what was made, and out
    // is then untouched.
    const OwnedOffscreen source = test::OffscreenOf(test::Gradient(12, 7));
    const CompressRequest request{
        .source = &source->pixMap, .sourceRect = source->portRect, .codecType = "raw "_cc};
    uint32_t size = 0;
    OwnedHandle data;
    OwnedDesc desc;
    OwnedMovie movie;
    Track track = nullptr;
    Media media = nullptr;
    OwnedHandle picture;
    // The order matters: the size bound comes first, then a block that large, and compressing
    // fills in the description whose dataSize the sample needs.
    TRY(HostImgMaxCompressedSize(request, &size));
    TRY(HostMemNewBlock(size, data.Out()));
    TRY(HostImgDescNew({}, desc.Out()));
    TRY(HostImgCompressEx(request, desc, ContentsOf(data.Get())));
    TRY(HostMovieNew(600, movie.Out()));
    // Track dimensions are 16.16 fixed point, hence the shifts.
    TRY(HostMovieNewTrack(movie, 12 << 16, 7 << 16, 0, &track));
    TRY(HostTrackNewMedia(track, kVideoMediaType, 600, nullptr, 0, &media));
    // Samples are added between the begin and end of the media's edits, and only then is the media
    // inserted into the track, without which the track would show nothing.
    TRY(HostMediaBeginEdits(media));
    TRY(HostMediaAddSample(media, data, 0, desc->dataSize, 60, Handle(desc.Get()), 1, 0, nullptr));
    TRY(HostMediaEndEdits(media));
    TRY(HostTrackInsertMedia(track, 0, 0, 60, kFixedOne));
    // The sample lasts 60 units, so time 30 falls in its middle.
    TRY(HostTrackGetPict(track, 30, picture.Out()));
    *out = test::DataOf(picture.Get());
    return kOk;
}

// That picture, the PICT files that the exporters write, without the 512 bytes of the file's header, and
// pictures of every shape and of text.
std::vector<File> Pictures() {
    std::vector<File> seeds{test::PictureOfEveryShape(1), test::PictureOfEveryShape(2),
                            test::PictureOfText(1), test::PictureOfText(2)};
    // If no picture can be made, the others still serve as seeds.
    if (File picture; TrackPicture(&picture) == kOk) seeds.push_back(std::move(picture));
    for (const File& file : ExportedFiles()) {
        // PICT files are recognised by their 512 zero bytes. The size is tested first so that the
        // scan stays inside the file, and the 10 more cover the size word and the four frame
        // coordinates that begin a picture.
        if (file.size() > 512 + 10 &&
            std::all_of(file.begin(), file.begin() + 512, [](uint8_t b) { return b == 0; })) {
            seeds.emplace_back(file.begin() + 512, file.end());
        }
    }
    return seeds;
}

}  // namespace

// The names must match those in AllTargets. An unknown one gives no seeds, which makes fuzz_seeds
// exit with 1 and the ComponentSeeds test fail. The library must be loaded before the call, since
// most seeds come from its components.
std::vector<std::vector<uint8_t>> Seeds(const std::string& target) {
    if (target == "import") return ImportedFiles();
    if (target == "decompress") return DescribedData();
    if (target == "containers") return Settings();
    if (target == "descriptor") return Descriptors();
    if (target == "textsamples") {
        std::vector<File> seeds = TextSamples();
        seeds.push_back(TimedTextSample());
        return seeds;
    }
    if (target == "passthrough") return JPEGData();
    if (target == "pictures") return Pictures();
    return {};
}

}  // namespace zv::fuzz
