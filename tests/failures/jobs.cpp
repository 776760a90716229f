/*
 * Builds the table of jobs that the failure tests run: exports, imports, compressions and
 * decompressions, on small inputs made here. A row has a name and a function that prepares the
 * input and returns a Job; the Job does the work and leaves the bytes it made in its argument.
 * Preparation stops hard through Must, while a Job passes a failure on as its Result, with owners
 * releasing what it had taken so far. Input kept by a Job is shared by its runs, so a Job must not
 * change it, and the bytes must not depend on the clock. The file and description makers at the
 * end also serve other tests.
 */
#include "tests/failures/jobs.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "frame/host/data.h"
#include "frame/host/movie_components.h"
#include "frame/host/movies.h"
#include "tests/support/flashpix_builder.h"
#include "tests/support/oracles.h"
#include "tests/support/pack_builder.h"
#include "tests/support/picture_builder.h"

namespace zv::test {

// GoogleTest finds this by the argument's type, so it stays in this namespace and outside the
// unnamed one.
void PrintTo(const JobRow& row, std::ostream* out) {
    *out << row.name;
}

namespace {

using OwnedMovie = Owner<Movie, HostMovieDispose>;

constexpr FourCC kText = "TEXT"_cc;

// The highest byte is the first character.
std::string FourCCText(FourCC code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

// The PNG and TIFF writers stamp their files with the time of writing, which may tick between two runs.
Result WithoutTimes(Result result, Data* file) {
    // Without the chunk, search gives the end of the file, the distance is 0 and nothing is
    // touched.
    const std::string_view png = "tIME";
    const auto chunk = std::search(file->begin(), file->end(), png.begin(), png.end());
    // Cleared are the 4 letters' followers: 7 bytes of time and the 4 of the CRC, which changes
    // with the time. The length test makes sure that they lie inside the file.
    if (file->end() - chunk >= 4 + 7 + 4) std::fill_n(chunk + 4, 7 + 4, 0);
    // "YYYY:MM:DD HH:MM:SS", in TIFF's DateTime.
    constexpr std::string_view kForm = "dddd:dd:dd dd:dd:dd";
    // Adding on the left keeps a file shorter than the form from wrapping the unsigned subtraction
    // that `size() - kForm.size()` would need.
    for (size_t at = 0; at + kForm.size() <= file->size(); ++at) {
        const bool matches = std::ranges::equal(
            kForm, Bytes(*file).subspan(at, kForm.size()),
            [](char form, uint8_t c) { return form == 'd' ? std::isdigit(c) != 0 : c == uint8_t(form); });
        // The separators are overwritten with "0" too; two files of different times become equal
        // here.
        if (matches) std::fill_n(file->begin() + at, kForm.size(), '0');
    }
    return result;
}

Result OpenComponent(FourCC type, FourCC subtype, OwnedInstance& instance) {
    // The vendor is part of the search, so a component of the host with the same type and subtype
    // is not taken for the library's.
    const Component component = HostCompFindNext(kNoComponent, {type, subtype, kLibraryVendor});
    if (component == kNoComponent) return kBadParameter;
    return HostCompOpen(component, instance.Out());
}

// The exporter writes the offscreen into a handle; the file is what it made.
JobRow Export(FourCC subtype, PixelFormat format = 32) {
    // A format other than 32 is named grey, which keeps the two TIFF rows apart: test names have
    // to be unique.
    return {"export " + FourCCText(subtype) + (format == 32 ? "" : " grey"), [subtype, format] {
                // The source is made once, in preparation, and lives as long as the Job does.
                // Nothing in its making can fail within a run.
                auto source = std::make_shared<OwnedOffscreen>(OffscreenOf(Gradient(24, 16), format));
                // The writer is opened anew for each run, so no state passes from a failed run to
                // the next.
                return Job([subtype, source](Data* made) {
                    OwnedInstance writer;
                    TRY(OpenComponent(kExporterType, subtype, writer));
                    TRY(Call(writer, exporter::SetInputOffscreen, source->Get()));
                    return WithoutTimes(RunExport(writer, made), made);
                });
            }};
}

// The exporter writes the offscreen with a profile of 40000 bytes, which goes into the file.
JobRow ExportWithProfile(FourCC subtype) {
    return {"export " + FourCCText(subtype) + " with a profile", [subtype] {
                auto source = std::make_shared<OwnedOffscreen>(OffscreenOf(Gradient(24, 16)));
                // The profile is kept as plain bytes. The handle is made from it inside the Job,
                // so that a failure to make the handle belongs to the run.
                auto profile = std::make_shared<Data>(MakeProfile(40000));
                return Job([subtype, source, profile](Data* made) {
                    OwnedInstance writer;
                    OwnedHandle held;
                    TRY(OpenComponent(kExporterType, subtype, writer));
                    TRY(HostMemBlockFromBytes(*profile, held.Out()));
                    TRY(Call(writer, exporter::SetColorProfile, held.Get()));
                    TRY(Call(writer, exporter::SetInputOffscreen, source->Get()));
                    return RunExport(writer, made);
                });
            }};
}

// The exporter `subtype` exports what the importer `importerSubtype`, the library's or the host's, reads from
// `file` in memory.
Result ExportImported(const Data& file, FourCC importerSubtype, FourCC subtype, Data* made) {
    // Owners are released in reverse order: the writer goes before the reader that it draws from,
    // and the reader before the reference and the data behind it.
    OwnedHandle data;
    OwnedHandle reference;
    OwnedInstance reader;
    OwnedInstance writer;
    TRY(HostMemBlockFromBytes(file, data.Out()));
    TRY(HostDataRefFromHandle(data, reference.Out()));
    // This open does not ask for the library's vendor, unlike OpenComponent, because the importer
    // may be the host's.
    TRY(HostCompOpenDefaultErr(kImporterType, importerSubtype, reader.Out()));
    TRY(Call(reader, importer::SetDataRef, reference, kHandleRef));
    TRY(OpenComponent(kExporterType, subtype, writer));
    TRY(Call(writer, exporter::SetInputImporter, reader.Get()));
    return RunExport(writer, made);
}

// The base exporter draws an importer into an offscreen and hands that to the PNG compressor.
JobRow ExportAnImporter() {
    // A Targa file is the source; the exporter gets its importer instead of an offscreen.
    return {"export base, of an importer", [] {
                auto file = std::make_shared<Data>(ExportedFile("TPIC"_cc));
                return Job([file](Data* made) {
                    return WithoutTimes(ExportImported(*file, "TPIC"_cc, "PNGf"_cc, made), made);
                });
            }};
}

// The exporter passes the compressed data that an importer reads through; the file is what it made.
JobRow PassThrough(FourCC subtype, FourCC importerSubtype, const std::function<Data()>& makeFile) {
    // The captures are copies, so the function stays valid after the temporary that was passed in
    // has gone. It is called in preparation, and the runs share the file that it made.
    return {"pass " + FourCCText(importerSubtype) + " data through to " + FourCCText(subtype), [=] {
                auto file = std::make_shared<Data>(makeFile());
                return Job([=](Data* made) { return ExportImported(*file, importerSubtype, subtype, made); });
            }};
}

// The importer describes the file, lists its metadata and draws it; the pixels are what it made.
Job ImportJob(FourCC subtype, const std::shared_ptr<Data>& file) {
    // Returns the Job itself; the rows differ in where the file comes from.
    return [subtype, file](Data* made) {
        OwnedHandle data;
        OwnedHandle reference;
        OwnedInstance reader;
        TRY(HostMemBlockFromBytes(*file, data.Out()));
        TRY(HostDataRefFromHandle(data, reference.Out()));
        TRY(OpenComponent(kImporterType, subtype, reader));
        // The importer gets its data before it is asked anything about it.
        TRY(Call(reader, importer::SetDataRef, reference, kHandleRef));
        OwnedDesc desc;
        TRY(Call(reader, importer::GetImageDesc, desc.Out()));
        OwnedUserData metadata;
        TRY(HostUserDataNew(metadata.Out()));
        TRY(Call(reader, importer::GetMetadata, metadata));
        HostRect bounds;
        TRY(Call(reader, importer::GetDrawBounds, &bounds));
        // The bounds that the importer gives decide the size of the offscreen.
        OwnedOffscreen offscreen;
        TRY(HostImgNewOffscreen(offscreen.Out(), 32, bounds));
        // Draw takes no destination: it draws into the current port, which this makes the
        // offscreen until the scope ends.
        const PortScope scope(offscreen);
        TRY(Call(reader, importer::Draw));
        *made = RowBytesOf(offscreen->pixMap);
        return kOk;
    };
}

JobRow Import(FourCC subtype) {
    // The file is exported when the row is used, not when the table is built.
    return {"import " + FourCCText(subtype),
            [subtype] { return ImportJob(subtype, std::make_shared<Data>(ExportedFile(subtype))); }};
}

JobRow ImportFlashPix() {
    return {"import FPix", [] {
                // At 70 pixels the image is wider than one FlashPix tile of 64, so more than one
                // tile has to be read.
                return ImportJob("FPix"_cc, std::make_shared<Data>(FlashPixFile(
                                                {.image = Gradient(70, 20), .coding = Coding::kJPEG})));
            }};
}

// A description and its data, decompressed through the loading procedure in the smallest bands.
Job DecompressJob(const std::shared_ptr<Described>& input) {
    return [input](Data* made) {
        // These switches are global to the host, so they have to be off again when the Job
        // returns.
        HostTestControls().forcesDataLoading = true;
        HostTestControls().smallestBands = true;
        OwnedOffscreen offscreen;
        // The result is kept in a variable instead of returning through TRY, since an early return
        // would leave both switches on for whatever runs next.
        Result result = HostImgNewOffscreen(offscreen.Out(), 32, input->desc->Bounds());
        if (result == kOk) {
            result = HostImgDecompressEx(
                {.desc = input->desc.Get(), .data = input->data, .destination = &offscreen->pixMap});
        }
        HostTestControls().forcesDataLoading = false;
        HostTestControls().smallestBands = false;
        if (result == kOk) *made = RowBytesOf(offscreen->pixMap);
        return result;
    };
}

JobRow Decompress(FourCC codec, FourCC importerSubtype) {
    // The codec gives the row its name; which codec runs follows from the description of the
    // importer's file. For Targa the name says "tga " and the importer is "TPIC".
    return {"decompress " + FourCCText(codec), [importerSubtype] {
                return DecompressJob(
                    std::make_shared<Described>(DescribedBy(importerSubtype, ExportedFile(importerSubtype))));
            }};
}

JobRow DecompressFlashPix() {
    return {"decompress fpix", [] {
                // Raw tiles here, where the import row above has JPEG ones.
                const Data file = FlashPixFile({.image = Gradient(70, 20), .coding = Coding::kRaw});
                return DecompressJob(std::make_shared<Described>(DescribedBy("FPix"_cc, file)));
            }};
}

JobRow DecompressCMYK() {
    return {"decompress cmyk", [] {
                // Four bytes for each of 6x5 pixels: 120, the dataSize of the description below.
                Data inks = RandomBytes(6 * 5 * 4);
                return DecompressJob(std::make_shared<Described>(Described{
                    NewDesc({.codecType = "cmyk"_cc, .width = 6, .height = 5, .dataSize = 120, .depth = 32}),
                    std::move(inks)}));
            }};
}

JobRow DecompressPhotoCD() {
    // 4Base, from the Huffman-coded residuals, at a size that the sweep can repeat.
    return {"decompress pcd",
            [] { return DecompressJob(std::make_shared<Described>(PhotoCDPack(1536, 1024))); }};
}

// The compressor codes the offscreen; the data is what it made.
JobRow Compress(FourCC codec) {
    return {"compress " + FourCCText(codec), [codec] {
                auto source = std::make_shared<OwnedOffscreen>(OffscreenOf(Gradient(24, 16)));
                return Job([codec, source](Data* made) {
                    const CompressRequest request{.source = &(*source)->pixMap,
                                                  .sourceRect = HostRect::OfSize(24, 16),
                                                  .codecType = codec};
                    // Asked within the run, so that a failure to give the size is part of the job
                    // as well.
                    uint32_t size = 0;
                    TRY(HostImgMaxCompressedSize(request, &size));
                    OwnedHandle buffer;
                    TRY(HostMemNewBlock(size, buffer.Out()));
                    OwnedDesc desc;
                    TRY(HostImgDescNew({}, desc.Out()));
                    TRY(HostImgCompressEx(request, desc, ContentsOf(buffer.Get())));
                    // The buffer has the worst-case size, so the data is cut to the description's
                    // dataSize, and to no more than the buffer holds.
                    const Bytes data = ContentsOf(buffer.Get());
                    *made = DataOf(data.first(std::min<size_t>(data.size(), desc->dataSize)));
                    // Compressed data may hold a time as a file does, so it goes through the same
                    // cleaning.
                    return WithoutTimes(kOk, made);
                });
            }};
}

// A descriptor that touches fonts, colours, a text box, highlight, karaoke, a link and a shadow in
// two samples. At 600 units a second its stamps are 0, 600 and 2 * 600 + 500 = 1700; the last one
// ends the second sample.
constexpr std::string_view kDescriptor =
    "{timedText}{font:Serif}{size:14}{textColor: 100, 200, 300}{justify:right}{timeScale:600}\r\n"
    "[00:00:00.000]\r\n{textBox: 2, 4, 40, 190}{highlight: 1, 3}{karaoke: 2; 60, 0, 2; 120, 2, 4;}"
    "A {bold}bold{plain} {link:http://example.org/}link{endLink}\r\n[00:00:01.000]\r\n"
    "{justify:center}{dropShadow:on}{underline}x{textColor: 1, 2, 3}y\r\n[00:00:02.500]\r\n";

// Imports the descriptor into `movie`. No target track is passed, and the track that the importer
// made comes back through `track`. Both text rows use it, one as its work and the other as
// preparation.
Result ImportText(Movie movie, Track* track) {
    OwnedInstance reader;
    OwnedHandle data;
    TRY(OpenComponent(kMovieImporterType, kText, reader));
    TRY(HostMemBlockFromBytes(BytesOf(kDescriptor), data.Out()));
    TimeValue added = 0;
    uint32_t flags = 0;
    return Call(reader, movie_importer::ImportHandle, data, movie, nullptr, track, 0, &added, 0, &flags);
}

// The importer makes a track of the descriptor; its samples, with their times, are what it made.
JobRow ImportDescriptor() {
    return {"import TEXT", [] {
                return Job([](Data* made) {
                    OwnedMovie movie;
                    TRY(HostMovieNew(600, movie.Out()));
                    Track track = nullptr;
                    TRY(ImportText(movie, &track));
                    const Media media = HostTrackGetMedia(track);
                    OwnedHandle sample;
                    TRY(HostMemNewBlock(0, sample.Out()));
                    // The bytes are appended below, so what an earlier run left has to go first.
                    made->clear();
                    for (TimeValue time = 0; time < HostMediaDuration(media);) {
                        MediaSampleInfo info;
                        TRY(HostMediaGetSample(media, time, sample, nullptr, &info));
                        const Bytes bytes = ContentsOf(sample.Get());
                        // The low 16 bits of the start time precede the sample: 600 becomes the
                        // bytes 2 and 88. A sample that moved in time thus changes the outcome
                        // even if its text is the same.
                        made->insert(made->end(), {uint8_t(info.time >> 8), uint8_t(info.time)});
                        made->insert(made->end(), bytes.begin(), bytes.end());
                        // Goes on from the sample's own start. The step is at least 1, so a sample
                        // without duration cannot hold the loop in place.
                        time = info.time + std::max<TimeValue>(info.duration, 1);
                    }
                    return kOk;
                });
            }};
}

// The exporter writes a descriptor of a track; the file is what it made.
JobRow ExportDescriptor() {
    struct Input {
        OwnedMovie movie;
        Track track = nullptr;
        std::string path;

        // Removes the temporary file when the last holder of the input goes. If preparation
        // stopped early the path is empty, and the call removes nothing.
        ~Input() { std::remove(path.c_str()); }
    };
    return {"export TEXT", [] {
                auto input = std::make_shared<Input>();
                Must(HostMovieNew(600, input->movie.Out()));
                Must(ImportText(input->movie, &input->track));
                // mkstemp fills in the X's and creates the file, so the name is taken from then
                // on. The job writes by path, hence the descriptor is closed at once.
                char pattern[] = "/tmp/zvimage-jobs-XXXXXX";
                const int descriptor = mkstemp(pattern);
                if (descriptor < 0) throw std::runtime_error("cannot make a file in /tmp");
                close(descriptor);
                input->path = pattern;
                return Job([input](Data* made) {
                    OwnedInstance writer;
                    TRY(OpenComponent(kMovieExporterType, kText, writer));
                    // Set before the export, which then writes its stamps in that format.
                    TRY(Call(writer, text_exporter::SetTimeFormat, 1));
                    FileSpec file;
                    TRY(HostFileSpecFromPath(input->path, &file));
                    TRY(Call(writer, movie_exporter::ToFile, &file, input->movie, input->track, 0,
                             HostMovieDuration(input->movie)));
                    *made = ReadFile(input->path);
                    return kOk;
                });
            }};
}

// The picture in a PICT file that the exporter writes: what follows the file's 512-byte header.
Data PictureData() {
    // A file shorter than the header gives empty data and not a range that runs backwards.
    const Data file = ExportedFile("PICT"_cc);
    return {file.begin() + std::min<size_t>(file.size(), 512), file.end()};
}

// The picture movie importer makes a track of a picture; the picture that the track shows is what it made.
JobRow ImportPicture(std::string name, Data (*makePicture)()) {
    // The picture is made once in preparation; the import and the movie belong to the run.
    return {std::move(name), [makePicture] {
                auto file = std::make_shared<Data>(makePicture());
                return Job([file](Data* made) {
                    OwnedInstance reader;
                    OwnedHandle data;
                    OwnedMovie movie;
                    TRY(OpenComponent(kMovieImporterType, "PICT"_cc, reader));
                    TRY(HostMemBlockFromBytes(*file, data.Out()));
                    TRY(HostMovieNew(600, movie.Out()));
                    Track track = nullptr;
                    TimeValue added = 0;
                    uint32_t flags = 0;
                    TRY(Call(reader, movie_importer::ImportHandle, data, movie, nullptr, &track, 0, &added, 0,
                             &flags));
                    OwnedHandle picture;
                    // The picture is taken at time 0, where the import above put the track.
                    TRY(HostMovieGetPict(movie, 0, picture.Out()));
                    *made = DataOf(picture.Get());
                    return kOk;
                });
            }};
}

// A movie exporter writes the frame of a movie that the picture importer made; the file is what it made.
JobRow ExportFrame(FourCC subtype) {
    struct Input {
        OwnedMovie movie;
        Track track = nullptr;
    };
    return {"export a frame as " + FourCCText(subtype), [subtype] {
                auto input = std::make_shared<Input>();
                const Data file = PictureData();
                // The reader and the handle are released when preparation ends. The Job keeps the
                // movie alone.
                const OwnedInstance reader = Open(kMovieImporterType, "PICT"_cc);
                const OwnedHandle data = HandleOf(file);
                Must(HostMovieNew(600, input->movie.Out()));
                TimeValue added = 0;
                uint32_t flags = 0;
                Must(Call(reader, movie_importer::ImportHandle, data, input->movie, nullptr, &input->track, 0,
                          &added, 0, &flags));
                return Job([subtype, input](Data* made) {
                    OwnedInstance writer;
                    OwnedHandle out;
                    TRY(OpenComponent(kMovieExporterType, subtype, writer));
                    TRY(HostMemNewBlock(0, out.Out()));
                    // No track is named here, while the text row names its own; the times span the
                    // whole movie.
                    TRY(Call(writer, movie_exporter::ToHandle, out, input->movie, nullptr, 0,
                             HostMovieDuration(input->movie)));
                    *made = DataOf(out.Get());
                    return kOk;
                });
            }};
}

}  // namespace

// Files for the import and decompress rows come from the exporters, so a broken exporter shows up
// in those rows too. The image is the 24x16 gradient of the export rows.
Data ExportedFile(FourCC exporterSubtype) {
    const OwnedInstance writer = Open(kExporterType, exporterSubtype);
    return Exported(writer, OffscreenOf(Gradient(24, 16)));
}

// Turns a file into what a codec needs: the importer supplies the description and says where the
// compressed data lies in the file.
Described DescribedBy(FourCC importerSubtype, const Data& file) {
    const Importer reader(importerSubtype, file);
    Described input{reader.Desc(), {}};
    uint32_t offset = 0;
    uint32_t size = 0;
    Must(Call(reader, importer::GetDataOffsetAndSize, &offset, &size));
    // The data is copied without the rest of the file, so the result does not depend on `file` or
    // on the reader.
    input.data.assign(file.begin() + offset, file.begin() + offset + size);
    // The description has to agree with the bytes that were cut out.
    input.desc->dataSize = int32_t(size);
    return input;
}

Described PhotoCDPack(int16_t width, int16_t height) {
    // Built at the first call and kept, as one pack serves the different sizes: width and height
    // go into the description and not into the pack. Luma runs from 40 to 199 and chroma from 128
    // to 134, so neither is flat.
    static const Pack pack = BuildPack({
        .sample = [](Plane plane, int, int x,
                     int y) { return uint8_t(plane == Plane::kY ? 40 + (x + y) % 160 : 128 + x % 7); },
        .code = [](Run, int x, int row) { return (x + row) % 4; },
    });
    return {NewDesc({.codecType = "pcd "_cc,
                     .width = width,
                     .height = height,
                     .dataSize = int32_t(pack.data.size()),
                     .depth = 24}),
            pack.data};
}

std::string TestNameOf(const testing::TestParamInfo<JobRow>& row) {
    std::string name = row.param.name;
    for (char& c : name) {
        // GoogleTest takes letters, digits and underscores in a name: "export .SGI" becomes
        // "export__SGI". Names that differ in other characters alone would collide. The cast is
        // needed because isalnum is undefined for negative values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

const std::vector<JobRow>& JobRows() {
    // Made at the first call and kept, so the reference stays valid. Building the table makes
    // names and functions; the inputs are prepared when a row's function is called.
    static const std::vector<JobRow> rows{
        Export("PNGf"_cc),
        Export("BMPf"_cc),
        Export(".SGI"_cc),
        Export("TPIC"_cc),
        Export("PNTG"_cc),
        Export("JPEG"_cc),
        Export("8BPS"_cc),
        Export("TIFF"_cc),
        Export("TIFF"_cc, 40),
        Export("jp2 "_cc),
        Export("PICT"_cc),
        Export("zvif"_cc),
        ExportWithProfile("PICT"_cc),
        ExportWithProfile("zvif"_cc),
        ExportAnImporter(),
        PassThrough("PICT"_cc, "JPEG"_cc, [] { return WriteJPEG(Gradient(24, 16)); }),
        PassThrough("zvif"_cc, "zvif"_cc, [] { return ExportedFile("zvif"_cc); }),
        Import(".SGI"_cc),
        Import("TPIC"_cc),
        Import("8BPS"_cc),
        Import("PNTG"_cc),
        Import("TIFF"_cc),
        ImportFlashPix(),
        Import("jp2 "_cc),
        Import("zvif"_cc),
        Decompress(".SGI"_cc, ".SGI"_cc),
        Decompress("tga "_cc, "TPIC"_cc),
        Decompress("8BPS"_cc, "8BPS"_cc),
        Decompress("PNTG"_cc, "PNTG"_cc),
        Decompress("tiff"_cc, "TIFF"_cc),
        DecompressFlashPix(),
        Decompress("mjp2"_cc, "jp2 "_cc),
        DecompressCMYK(),
        DecompressPhotoCD(),
        Compress("png "_cc),
        Compress("WRLE"_cc),
        Compress("tga "_cc),
        Compress("8BPS"_cc),
        Compress("tiff"_cc),
        Compress("mjp2"_cc),
        ImportDescriptor(),
        ExportDescriptor(),
        ImportPicture("import PICT into a movie", PictureData),
        ImportPicture("import a picture of every shape into a movie", [] { return PictureOfEveryShape(); }),
        ImportPicture("import a picture of text into a movie", [] { return PictureOfText(); }),
        ExportFrame("PICT"_cc),
        ExportFrame("BMPf"_cc),
    };
    return rows;
}

}  // namespace zv::test
