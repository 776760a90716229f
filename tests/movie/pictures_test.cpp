// Pictures into video tracks, and single frames out as pictures and BMP files.
#include <functional>

#include "frame/bytes/endian.h"
#include "frame/host/compression_dialog.h"
#include "frame/host/movie_components.h"
#include "frame/host/movies.h"
#include "frame/settings.h"
#include "tests/support/images.h"
#include "tests/support/picture_builder.h"

namespace zv::test {
namespace {

using OwnedMovie = Owner<Movie, HostMovieDispose>;

// Records what `draw` draws into a picture of that frame.
template <class Draw>
OwnedHandle Record(const HostRect& frame, Draw draw) {
    PortRecord port;
    Must(HostDrawOpenPort(&port));
    OwnedHandle picture;
    {
        const PortScope scope(&port);
        Must(HostDrawBeginPicture({.frame = frame}, picture.Out()));
        draw(port);
        Must(HostDrawEndPicture());
    }
    HostDrawClosePort(&port);
    return picture;
}

OwnedHandle PictureOfPixels(const OwnedOffscreen& pixels) {
    const HostRect frame = pixels->portRect;
    return Record(frame, [&](PortRecord& port) {
        Must(HostDrawCopyPixels(pixels->pixMap, port.pixMap, frame, frame));
    });
}

// A JPEG image and its data.
struct Compressed {
    OwnedDesc desc;
    Data data;
};

Compressed Jpeg(const OwnedOffscreen& pixels) {
    Compressed out{NewDesc({}), {}};
    const CompressRequest request{.source = &pixels->pixMap,
                                  .sourceRect = pixels->portRect,
                                  .quality = kNormalQuality,
                                  .codecType = "jpeg"_cc};
    uint32_t size = 0;
    Must(HostImgMaxCompressedSize(request, &size));
    out.data.resize(size);
    Must(HostImgCompressEx(request, out.desc, out.data));
    out.data.resize(out.desc->dataSize);
    return out;
}

OwnedHandle PictureOfImage(const Compressed& image) {
    return Record(image.desc->Bounds(), [&](PortRecord& port) {
        Must(HostImgDecompressEx({.desc = image.desc, .data = image.data, .destination = &port.pixMap}));
    });
}

// Chooses settings as a caller of a component's settings selectors does: the container that the component
// hands out, with other spatial settings in it.
template <class Get, class Set>
void ChooseSpatialSettings(ComponentInstance instance, Get get, Set set, const SpatialSettings& spatial) {
    OwnedContainer settings;
    Must(Call(instance, get, settings.Out()));
    AtomNode video;
    Must(FindVideoSettings(settings, &video));
    Must(WriteSpatialSettings(video, spatial));
    Must(Call(instance, set, settings.Get()));
}

Image PlayedImage(Handle picture, const HostRect& frame) {
    OwnedOffscreen into = NewOffscreen(32, frame.Width(), frame.Height());
    const PortScope scope(into);
    Must(HostDrawPlayPicture(picture, frame.AtOrigin()));
    return ImageOf(into->pixMap);
}

class Pictures : public HostTest {
protected:
    Pictures() { Must(HostMovieNew(600, movie.Out())); }

    struct Imported {
        Result result;
        Track track = nullptr;
        uint32_t flags = 0;
    };

    Imported TryImport(Handle picture, uint32_t flags = 0, Track target = nullptr) {
        Imported out{kOk};
        TimeValue added = 0;
        out.result = Call(reader, movie_importer::ImportHandle, picture, movie, target, &out.track,
                          HostMovieDuration(movie), &added, flags, &out.flags);
        return out;
    }

    Track Import(Handle picture, uint32_t flags = 0, Track target = nullptr) {
        const Imported imported = TryImport(picture, flags, target);
        Must(imported.result);
        return imported.track;
    }

    // The sample at that time, and its description.
    Data SampleAt(Track track, TimeValue time, OwnedDesc& desc) {
        OwnedHandle data = HandleOf({});
        OwnedHandle description = HandleOf({});
        MediaSampleInfo info;
        Must(HostMediaGetSample(HostTrackGetMedia(track), HostTrackTimeToMediaTime(track, time), data,
                                description, &info));
        desc.Reset(ImageDescHandle(description.Release()));
        return DataOf(data);
    }

    OwnedMovie movie;
    OwnedInstance reader = Open(kMovieImporterType, "PICT"_cc);
};

TEST_F(Pictures, ACompressedImageIsTakenAsItIs) {
    const OwnedOffscreen pixels = OffscreenOf(Gradient(40, 30));
    const Compressed image = Jpeg(pixels);
    const OwnedHandle picture = PictureOfImage(image);
    const Track track = Import(picture);
    ASSERT_TRUE(track);
    OwnedDesc desc;
    EXPECT_EQ(SampleAt(track, 0, desc), image.data);
    EXPECT_EQ(desc->codecType, "jpeg"_cc);
    EXPECT_EQ(HostTrackDuration(track), 40);  // a fifteenth of a second at 600
}

// An image with anything else beside it, a second image too, is drawn and compressed.
TEST_F(Pictures, AnImageWithMoreIsDrawn) {
    const OwnedOffscreen pixels = OffscreenOf(Gradient(40, 30));
    const Compressed image = Jpeg(pixels);
    const auto drawImage = [&](PortRecord& port) {
        Must(HostImgDecompressEx({.desc = image.desc, .data = image.data, .destination = &port.pixMap}));
    };
    const auto erase = [](PortRecord&) { Must(HostDrawEraseRect(HostRect::OfSize(4, 4))); };
    const std::pair<const char*, std::function<void(PortRecord&)>> cases[] = {
        {"image, then erase",
         [&](PortRecord& port) {
             drawImage(port);
             erase(port);
         }},
        {"erase, then image",
         [&](PortRecord& port) {
             erase(port);
             drawImage(port);
         }},
        {"two images",
         [&](PortRecord& port) {
             drawImage(port);
             drawImage(port);
         }},
    };
    for (const auto& [name, draw] : cases) {
        const Track track = Import(Record(image.desc->Bounds(), draw), 1);
        OwnedDesc desc;
        SampleAt(track, HostTrackDuration(track) - 1, desc);
        EXPECT_EQ(desc->codecType, "raw "_cc) << name;
    }
}

TEST_F(Pictures, PixelsAreDrawnAndCompressedAtTheirDepth) {
    const OwnedOffscreen pixels = NoiseOffscreen(24, 21, 13);  // a movie frame is opaque
    const OwnedHandle picture = PictureOfPixels(pixels);
    const Track track = Import(picture);
    OwnedDesc desc;
    SampleAt(track, 0, desc);
    EXPECT_EQ(desc->codecType, "raw "_cc);
    EXPECT_EQ(desc->depth, 32);
    Fixed width = 0, height = 0;
    HostTrackGetDimensions(track, &width, &height);
    EXPECT_EQ(width, 21 << 16);
    EXPECT_EQ(height, 13 << 16);

    // A second picture goes into the same track, for as long as the sample before it.
    EXPECT_EQ(Import(picture), track);
    EXPECT_EQ(HostTrackDuration(track), 80);
    OwnedHandle frame;
    ASSERT_OK(HostTrackGetPict(track, 50, frame.Out()));
    EXPECT_EQ(PlayedImage(frame, pixels->portRect), ImageOf(pixels->pixMap));
}

// Lines and shapes in black and white fit 1 bit; in colour they take 32.
TEST_F(Pictures, ShapesAreDrawnAtTheDepthThatTheirColoursNeed) {
    PictureBuilder monochrome(HostRect::OfSize(9, 5));
    monochrome.Op(0x20)
        .Point(0, 0)
        .Point(8, 4)
        .Op(0x0A)
        .U32(0xAA55AA55)
        .U32(0xAA55AA55)
        .Op(0x34)
        .Rect(HostRect::Of(1, 1, 4, 6));
    for (const auto& [picture, depth] :
         {std::pair{monochrome.Build(), 1}, std::pair{PictureOfEveryShape(), 32}}) {
        const OwnedHandle handle = HandleOf(picture);
        const Track track = Import(handle, 1);
        OwnedDesc desc;
        const Data data = SampleAt(track, HostTrackDuration(track) - 1, desc);
        EXPECT_EQ(desc->codecType, "raw "_cc);
        EXPECT_EQ(desc->depth, depth);
        Image drawn;
        ASSERT_OK(Decompress(desc, data, &drawn));
        const HostRect frame = HostRect::OfSize(desc->width, desc->height);
        OwnedOffscreen white = NewOffscreen(32, frame.Width(), frame.Height());
        {
            const PortScope scope(white);
            ASSERT_OK(HostDrawEraseRect(frame));
            ASSERT_OK(HostDrawPlayPicture(handle, frame));
        }
        EXPECT_EQ(drawn, ImageOf(white->pixMap)) << depth;
    }
}

TEST_F(Pictures, AnEmptyFrameMakesATrackOfTheDefaultSize) {
    const OwnedHandle picture = HandleOf(Data{0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x02, 0xFF, 0, 0xFF});
    const Track track = Import(picture);
    Fixed width = 0, height = 0;
    HostTrackGetDimensions(track, &width, &height);
    EXPECT_EQ(width, 160 << 16);
    EXPECT_EQ(height, 120 << 16);
}

// Flags 1 and 2 ask for a new track, 4 for the target; without them the last video track that shows something
// is used. Out flag 1 says that a track was made.
TEST_F(Pictures, TheFlagsChooseTheTrack) {
    const OwnedHandle picture = PictureOfPixels(NoiseOffscreen(32, 8, 6));
    const Imported first = TryImport(picture);
    ASSERT_OK(first.result);
    EXPECT_EQ(first.flags, 1u);
    const Imported again = TryImport(picture);
    EXPECT_EQ(again.track, first.track);
    EXPECT_EQ(again.flags, 0u);
    const Imported second = TryImport(picture, 1);
    ASSERT_OK(second.result);
    EXPECT_NE(second.track, first.track);
    EXPECT_EQ(second.flags, 1u);
    EXPECT_EQ(TryImport(picture, 2).flags, 1u);

    // The later of the video tracks, unless it has no size.
    const Track third = HostMovieIndTrackOfType(movie, 3, kVideoMediaType);
    EXPECT_EQ(TryImport(picture).track, third);
    ASSERT_OK(HostTrackSetDimensions(third, 0, 6 << 16));
    EXPECT_EQ(TryImport(picture).track, second.track);

    const Imported into = TryImport(picture, 4, first.track);
    EXPECT_EQ(into.track, first.track);
    EXPECT_EQ(into.flags, 0u);
    Track text = nullptr;
    Media media = nullptr;
    ASSERT_OK(HostMovieNewTrack(movie, 8 << 16, 6 << 16, 0, &text));
    ASSERT_OK(HostTrackNewMedia(text, kTextMediaType, 600, nullptr, 0, &media));
    EXPECT_EQ(TryImport(picture, 4, text).result, kBadTrack);
    EXPECT_EQ(TryImport(picture, 4).result, kBadTrack);
    EXPECT_EQ(TryImport(picture, 4 | 2, first.track).result, kBadParameter);
    EXPECT_EQ(HostMediaDuration(HostTrackGetMedia(first.track)), 3 * 40);  // its three samples, and no more
}

// Settings chosen, a compressed image is drawn and compressed again like any other picture.
TEST_F(Pictures, ChosenSettingsRecompressEveryPicture) {
    ChooseSpatialSettings(reader, movie_importer::GetSettings, movie_importer::SetSettings,
                          {.codecType = "raw "_cc, .depth = 32});
    const OwnedOffscreen pixels = OffscreenOf(Gradient(40, 30));
    const Track track = Import(PictureOfImage(Jpeg(pixels)));
    OwnedDesc desc;
    SampleAt(track, 0, desc);
    EXPECT_EQ(desc->codecType, "raw "_cc);
    EXPECT_EQ(desc->depth, 32);
}

// Pixels that the picture copies plainly are still dithered into fewer colours than they have.
TEST_F(Pictures, APictureIsDrawnDitheredIntoFewerColours) {
    ChooseSpatialSettings(reader, movie_importer::GetSettings, movie_importer::SetSettings,
                          {.codecType = "raw "_cc, .depth = 1});
    const Image ramp = GreyRamp(128, 32);
    const OwnedOffscreen pixels = OffscreenOf(ramp);
    const Track track = Import(Record(pixels->portRect, [&](PortRecord& port) {
        Must(HostDrawCopyPixels(pixels->pixMap, port.pixMap, pixels->portRect, pixels->portRect,
                                GraphicsMode::kSourceCopy));
    }));
    OwnedDesc desc;
    const Data data = SampleAt(track, 0, desc);
    EXPECT_EQ(desc->depth, 1);
    Image image;
    ASSERT_OK(Decompress(desc, data, &image));
    EXPECT_TRUE(SameTones(image, ramp, 16, 3));
}

// A sample description names the codec, the depth and the size of what is drawn; an import that fails leaves
// neither a track nor the description spoilt.
TEST_F(Pictures, ASampleDescriptionShapesTheSamples) {
    const OwnedDesc wanted = NewDesc({.codecType = "jpeg"_cc, .width = 10, .height = 8, .depth = 24});
    EXPECT_EQ(Call(reader, movie_importer::SetSampleDescription, wanted.Get(), kTextMediaType),
              kBadMediaType);
    ASSERT_OK(Call(reader, movie_importer::SetSampleDescription, wanted.Get(), kVideoMediaType));
    OwnedContainer settings;
    ASSERT_OK(Call(reader, movie_importer::GetSettings, settings.Out()));
    AtomNode video;
    SpatialSettings spatial;
    ASSERT_OK(FindVideoSettings(settings, &video));
    ASSERT_OK(ReadSpatialSettings(video, &spatial));
    EXPECT_EQ(spatial.codecType, "jpeg"_cc);
    EXPECT_EQ(spatial.depth, 24);

    const OwnedHandle picture = PictureOfPixels(NoiseOffscreen(32, 21, 13));
    Imported imported{kOk};
    for (uint64_t n = 1;; ++n) {
        HostTestControls().failedAllocation.Arm(n);
        imported = TryImport(picture);
        HostTestControls().failedAllocation.Arm(0);
        if (imported.result == kOk) break;
        EXPECT_EQ(HostMovieIndTrackOfType(movie, 1, kVideoMediaType), nullptr) << n;
    }
    Fixed width = 0, height = 0;
    HostTrackGetDimensions(imported.track, &width, &height);
    EXPECT_EQ(width, 10 << 16);
    EXPECT_EQ(height, 8 << 16);
    OwnedDesc desc;
    SampleAt(imported.track, 0, desc);
    EXPECT_EQ(desc->codecType, "jpeg"_cc);
    EXPECT_EQ(desc->Bounds(), HostRect::OfSize(10, 8));
}

// Confirming the dialog chooses its settings; cancelling it, or a picture file's dialog, leaves them.
TEST_F(Pictures, TheDialogChoosesTheSettings) {
    const OwnedHandle picture = PictureOfImage(Jpeg(OffscreenOf(Gradient(40, 30))));
    const std::string path = TempPath("in.pct");
    Data file(512);
    file.insert(file.end(), picture->data, picture->data + HostMemBlockSize(picture));
    WriteFile(path, file);
    FileSpec spec;
    ASSERT_OK(HostFileSpecFromPath(path, &spec));
    OwnedHandle alias;
    ASSERT_OK(HostAliasFromFile(spec, alias.Out()));
    bool cancelled = false;
    EXPECT_EQ(Call(reader, movie_importer::DataRefSettingsDialog, alias.Get(), kHandleRef, &cancelled),
              kBadParameter);
    Click(2);
    EXPECT_EQ(Call(reader, movie_importer::DataRefSettingsDialog, alias.Get(), kAliasRef, &cancelled),
              kUserCancelled);
    EXPECT_TRUE(cancelled);
    OwnedDesc desc;
    SampleAt(Import(picture), 0, desc);
    EXPECT_EQ(desc->codecType, "jpeg"_cc);

    Click(1);
    ASSERT_OK(Call(reader, movie_importer::SettingsDialog, nullptr, picture.Get(), &cancelled));
    EXPECT_FALSE(cancelled);
    const Track chosen = Import(picture, 1);
    SampleAt(chosen, HostTrackDuration(chosen) - 1, desc);
    EXPECT_EQ(desc->codecType, "raw "_cc);  // what the dialog took from the picture
}

// The settings that the importer and the frame exporters hand out are the compression dialog's, whose
// preference flags start as 1, with bit 0 cleared.
TEST_F(Pictures, HandedOutSettingsLoseThePreferenceBit) {
    const auto preferences = [](AtomContainer settings) {
        return AtomNode(settings).Child(kVideoAtom).U32("pref"_cc);
    };
    OwnedContainer settings;
    ASSERT_OK(Call(reader, movie_importer::GetSettings, settings.Out()));
    EXPECT_EQ(preferences(settings), 0u);
    for (const FourCC subtype : {"PICT"_cc, "BMPf"_cc}) {
        const OwnedInstance writer = Open(kMovieExporterType, subtype);
        ASSERT_OK(Call(writer, movie_exporter::GetSettings, settings.Out()));
        EXPECT_EQ(preferences(settings), 0u);
    }
}

class Frames : public Pictures {
protected:
    // Two samples: a red second, then a blue one.
    void SetUp() override {
        red = OffscreenOf(MakeImage(6, 4, [](int, int) { return Pixel(255, 0, 0); }));
        blue = OffscreenOf(MakeImage(6, 4, [](int, int) { return Pixel(0, 0, 255); }));
        track = Import(PictureOfPixels(red));
        Import(PictureOfPixels(blue));
    }

    Data Exported(FourCC subtype, TimeValue start, TimeValue duration) {
        return Exported(Open(kMovieExporterType, subtype), start, duration);
    }

    Data Exported(const OwnedInstance& writer, TimeValue start, TimeValue duration) {
        const std::string path = TempPath("frame");
        WriteFile(path, Data(100000, 0x55));  // a longer old file
        FileSpec file;
        Must(HostFileSpecFromPath(path, &file));
        Must(Call(writer, movie_exporter::ToFile, &file, movie.Get(), nullptr, start, duration));
        return ReadFile(path);
    }

    OwnedOffscreen red;
    OwnedOffscreen blue;
    Track track = nullptr;
};

TEST_F(Frames, APictureFileIsTheFrameBehind512Zeros) {
    ASSERT_OK(HostMovieSetTime(movie, 50));
    const Data file = Exported("PICT"_cc, 0, 80);
    ASSERT_GT(file.size(), 522u);
    EXPECT_EQ(Data(file.begin(), file.begin() + 512), Data(512));
    const OwnedHandle picture = HandleOf(Bytes(file).subspan(512));
    EXPECT_EQ(PlayedImage(picture, HostRect::OfSize(6, 4)), ImageOf(blue->pixMap));
    // The file ends with the picture, although the old one was longer.
    const OwnedInstance writer = Open(kMovieExporterType, "PICT"_cc);
    const OwnedHandle held = HandleOf({});
    ASSERT_OK(Call(writer, movie_exporter::ToHandle, held.Get(), movie.Get(), nullptr, 0, 80));
    EXPECT_EQ(Data(file.begin() + 512, file.end()), DataOf(held));

    // The upper bound is the duration itself: 50 lies outside 10 to 5, so the frame is that at 10.
    const Data early = Exported("PICT"_cc, 10, 5);
    const OwnedHandle first = HandleOf(Bytes(early).subspan(512));
    EXPECT_EQ(PlayedImage(first, HostRect::OfSize(6, 4)), ImageOf(red->pixMap));
}

// Chosen settings recompress the picture of a file; the picture of a handle is the frame as it is.
TEST_F(Frames, ChosenSettingsRecompressTheFile) {
    const OwnedInstance writer = Open(kMovieExporterType, "PICT"_cc);
    ChooseSpatialSettings(writer, movie_exporter::GetSettings, movie_exporter::SetSettings,
                          {.codecType = "jpeg"_cc, .depth = 24, .spatialQuality = 1023});

    const OwnedHandle held = HandleOf({});
    ASSERT_OK(Call(writer, movie_exporter::ToHandle, held.Get(), movie.Get(), nullptr, 0, 80));
    const OwnedHandle plain = HandleOf({});
    ASSERT_OK(Call(Open(kMovieExporterType, "PICT"_cc), movie_exporter::ToHandle, plain.Get(), movie.Get(),
                   nullptr, 0, 80));
    EXPECT_EQ(DataOf(held), DataOf(plain));

    // The file's picture is one JPEG image, which the picture importer takes as it is.
    const Data file = Exported(writer, 0, 80);
    ASSERT_GT(file.size(), 512u);
    const Track jpeg = Import(HandleOf(Bytes(file).subspan(512)), 1);
    const TimeValue last = HostTrackDuration(jpeg) - 1;
    OwnedDesc desc;
    SampleAt(jpeg, last, desc);
    EXPECT_EQ(desc->codecType, "jpeg"_cc);
    OwnedHandle frame;
    ASSERT_OK(HostTrackGetPict(jpeg, last, frame.Out()));
    EXPECT_TRUE(SameImage(PlayedImage(frame, red->portRect), ImageOf(red->pixMap), 8));
}

TEST_F(Frames, ABMPFileHoldsTheFrame) {
    ASSERT_OK(HostMovieSetTime(movie, 50));
    const Data file = Exported("BMPf"_cc, 0, 80);
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(LoadLittle<uint32_t>(&file[2]), file.size());
    EXPECT_EQ(LoadLittle<uint16_t>(&file[28]), 24);  // the BMP compressor's form of 32-bit pixels
    // The first pixel of the bottom row, blue, green, red.
    const uint32_t pixels = LoadLittle<uint32_t>(&file[10]);
    EXPECT_EQ(Data(file.begin() + pixels, file.begin() + pixels + 3), (Data{255, 0, 0}));

    // With 256 greys chosen, the file is an 8-bit one.
    const OwnedInstance writer = Open(kMovieExporterType, "BMPf"_cc);
    ChooseSpatialSettings(writer, movie_exporter::GetSettings, movie_exporter::SetSettings,
                          {.codecType = "WRLE"_cc, .depth = 40});
    const OwnedHandle grey = HandleOf({});
    ASSERT_OK(Call(writer, movie_exporter::ToHandle, grey.Get(), movie.Get(), nullptr, 0, 80));
    EXPECT_EQ(LoadLittle<uint16_t>(&grey->data[28]), 8);
}

TEST_F(Frames, TheDialogChoosesTheSettings) {
    const OwnedInstance picture = Open(kMovieExporterType, "PICT"_cc);
    bool cancelled = false;
    Click(2);
    EXPECT_EQ(Call(picture, movie_exporter::SettingsDialog, movie.Get(), nullptr, 0, 80, &cancelled),
              kUserCancelled);
    EXPECT_TRUE(cancelled);
    const OwnedHandle held = HandleOf({});
    ASSERT_OK(Call(picture, movie_exporter::ToHandle, held.Get(), movie.Get(), nullptr, 0, 80));
    const Data file = Exported(picture, 0, 80);
    EXPECT_EQ(Data(file.begin() + std::min<size_t>(512, file.size()), file.end()), DataOf(held));

    // 256 greys, chosen in the BMP exporter's dialog, make an 8-bit file.
    const OwnedInstance bmp = Open(kMovieExporterType, "BMPf"_cc);
    Choose(4, 11);
    Click(1);
    ASSERT_OK(Call(bmp, movie_exporter::SettingsDialog, movie.Get(), nullptr, 0, 80, &cancelled));
    EXPECT_FALSE(cancelled);
    const OwnedHandle grey = HandleOf({});
    ASSERT_OK(Call(bmp, movie_exporter::ToHandle, grey.Get(), movie.Get(), nullptr, 0, 80));
    EXPECT_EQ(LoadLittle<uint16_t>(&grey->data[28]), 8);
}

TEST_F(Frames, ValidityNeedsSomethingToShow) {
    const OwnedInstance writer = Open(kMovieExporterType, "PICT"_cc);
    bool valid = false;
    ASSERT_OK(Call(writer, movie_exporter::Validate, movie.Get(), track, &valid));
    EXPECT_TRUE(valid);
    ASSERT_OK(HostTrackSetDimensions(track, 0, 100 << 16));
    ASSERT_OK(Call(writer, movie_exporter::Validate, movie.Get(), track, &valid));
    EXPECT_FALSE(valid);
}

}  // namespace
}  // namespace zv::test
