// EatPict turns a picture into one video sample. A picture that is one compressed image and nothing else
// gives that image as it is; any other is drawn and compressed with the settings of the standard compression
// dialog, which the instance keeps from Open to Close.
#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "frame/movie_importer_support.h"
#include "frame/picture_header.h"
#include "frame/shared_bodies.h"
#include "movie/compression_settings.h"

namespace zv::movie {
namespace {

constexpr ResourceId kMIMEList = -19172;
// Either bit asks for a new track; with neither, the sample goes into an existing track where
// there is one.
constexpr uint32_t kNewTrackFlags = 0x1 | 0x2;
constexpr uint32_t kIntoTarget = 0x4;
constexpr uint32_t kCreatedTrack = 0x1;
constexpr int kDefaultWidth = 160;
constexpr int kDefaultHeight = 120;
// Divides the media's time scale: 600 gives 40 units. A scale below 15 divides to 0, which
// SampleDuration raises to 1.
constexpr int kFramesASecond = 15;

// What the setter calls leave behind for the next import. The description and settingsChosen
// together decide whether a picture may overwrite the dialog's settings and whether its own
// compressed image may be used as it is.
struct EatPict : ComponentStorageHeader {
    // Both sizes are 16.16 fixed point. If either is 0, a new track takes both from the picture's
    // frame.
    Fixed trackWidth = 0;
    Fixed trackHeight = 0;
    // Counted in sampleTimeScale units, or in the media's own units while sampleTimeScale is 0.
    TimeValue sampleDuration = 0;
    TimeScale sampleTimeScale = 0;
    OwnedHandle sampleDescription;
    OwnedHandle mediaFileAlias;
    OwnedInstance compressionDialog;
    // Set once settings came from the dialog or from a caller without a held description. From
    // then on pictures are drawn and compressed anew, even those that hold one compressed image.
    bool settingsChosen = false;
};

Result EatPictOpen(EatPict& self, ComponentInstance) {
    return HostCompOpenDefaultErr(kCompressionDialog.type, kCompressionDialog.subtype,
                                  self.compressionDialog.Out());
}

// What a picture draws: whether it is one compressed image and nothing more.
struct Capture {
    // Also set by a second compressed image, since one sample can hold just one.
    bool drewOther = false;
    OwnedDesc desc;
    OwnedHandle data;
};
// The drawing procedures get no context argument, so they find their Capture here. It is set just
// while the picture plays, and per thread so that imports on different threads do not mix.
thread_local Capture* capturing = nullptr;

Result CaptureOther(const PixMap&, const HostRect&, const HostRect&, GraphicsMode, Region) {
    capturing->drewOther = true;
    return kOk;
}

Result CaptureShape(uint16_t, const HostRect&, const ShapeDrawing*) {
    capturing->drewOther = true;
    return kOk;
}

// Takes the first image if nothing was drawn before it. Anything after it, image or not, sets
// drewOther and so rules the picture out; kOk is still returned to let the playing go on.
Result CaptureImage(const DecompressRequest& request) {
    Capture& capture = *capturing;
    if (capture.drewOther || capture.desc) {
        capture.drewOther = true;
        return kOk;
    }
    const auto dataSize = static_cast<size_t>(request.desc->dataSize);
    // The image is kept with exactly dataSize bytes, so that many must already be in memory.
    if (request.dataLoad || request.data.size() < dataSize) return kOk;
    TRY(HostImgDescDuplicate(request.desc, capture.desc.Out()));
    return HostMemBlockFromBytes(request.data.first(dataSize), capture.data.Out());
}

// The image and its data when the picture is nothing else; else nothing.
Result CaptureCompressedImage(Picture picture, const HostRect& frame, OwnedDesc& desc, OwnedHandle& data) {
    // Plays the picture into a port whose procedures record instead of draw. A picture that is not
    // one image is no failure: the result is kOk with desc left empty, which is what the caller
    // tests.
    Capture capture;
    PortRecord port;
    TRY(HostDrawOpenPort(&port));
    DrawingProcs procs;
    // The standard procedures fill the whole table first, so that the ones not replaced below stay
    // valid.
    HostDrawStandardProcs(&procs);
    procs.bits = CaptureOther;
    procs.shape = CaptureShape;
    procs.compressedImage = CaptureImage;
    HostDrawSetProcs(&port, &procs);
    Result result = kOk;
    {
        const PortScope scope(&port);
        capturing = &capture;
        result = HostDrawPlayPicture(picture, frame);
        capturing = nullptr;
    }
    // The port is closed before the result is looked at, so a picture that fails to play does not
    // leave it open.
    HostDrawClosePort(&port);
    TRY(result);
    if (capture.drewOther || !capture.desc || !capture.data) return kOk;
    desc = std::move(capture.desc);
    data = std::move(capture.data);
    return kOk;
}

// Draws the picture into an offscreen and has the dialog's codec compress that. With a held
// description the offscreen is made for it and bounds is not used.
Result DrawAndCompress(EatPict& self, Picture picture, const HostRect& bounds, OwnedDesc& desc,
                       OwnedHandle& data) {
    OwnedOffscreen offscreen;
    if (self.sampleDescription) {
        // Without a description the dialog picks the offscreen. If the call with 0 fails it is
        // repeated with 4, and just the second failure is returned.
        TRY(HostImgNewOffscreenForPict(offscreen.Out(), ImageDescHandle(self.sampleDescription.Get())));
    } else if (Call(self.compressionDialog, compression_dialog::NewOffscreen, offscreen.Out(), &bounds, 0) !=
               kOk) {
        TRY(Call(self.compressionDialog, compression_dialog::NewOffscreen, offscreen.Out(), &bounds, 4));
    }
    // The picture is scaled to the offscreen's own rectangle, which need not equal bounds.
    const HostRect rect = offscreen->portRect;
    {
        const PortScope scope(offscreen);
        // A picture need not paint every pixel, and whatever it leaves out is compressed too, so
        // the offscreen is erased first.
        TRY(HostDrawEraseRect(rect));
        TRY(HostImgDrawPictDithered(picture, rect));
    }
    ImageDescHandle made;
    Handle madeData = nullptr;
    TRY(Call(self.compressionDialog, compression_dialog::CompressPixmap, &offscreen->pixMap, &rect, &made,
             &madeData));
    // The dialog made both handles; from here the caller's owners free them.
    desc.Reset(made);
    data.Reset(madeData);
    return kOk;
}

// Track indexes start at 1 and the search ends at the first null. Tracks with a zero width or
// height are passed over, and null comes back if none is left, which makes the caller create one.
Track LastVisibleVideoTrack(Movie movie) {
    Track found = nullptr;
    for (uint32_t i = 1; const Track track = HostMovieIndTrackOfType(movie, i, kVideoMediaType); ++i) {
        Fixed width = 0;
        Fixed height = 0;
        HostTrackGetDimensions(track, &width, &height);
        if (width != 0 && height != 0) found = track;
    }
    return found;
}

Result NewVideoTrack(EatPict& self, Movie movie, const HostRect& frame, Track* out) {
    Fixed width = self.trackWidth;
    Fixed height = self.trackHeight;
    // A single missing size discards the other too: width 0 with height 240 takes both from the
    // frame. A 320 by 200 frame gives 320 << 16 and 200 << 16, an empty one 160 by 120.
    if (width == 0 || height == 0) {
        const bool isEmpty = frame.Width() == 0 || frame.Height() == 0;
        width = (isEmpty ? kDefaultWidth : frame.Width()) << 16;
        height = (isEmpty ? kDefaultHeight : frame.Height()) << 16;
    }
    TRY(HostMovieNewTrack(movie, width, height, 0, out));
    Media media = nullptr;
    const TimeScale scale = HostMovieTimeScale(movie);
    // If the media cannot be made on the chosen file, it is made without a data reference. Should
    // that fail as well, the track is removed and *out goes back to null, so that no caller holds
    // a disposed track.
    if (HostTrackNewMedia(*out, kVideoMediaType, scale, self.mediaFileAlias, kAliasRef, &media) != kOk) {
        const Result result = HostTrackNewMedia(*out, kVideoMediaType, scale, nullptr, 0, &media);
        if (result != kOk) {
            HostMovieDisposeTrack(std::exchange(*out, nullptr));
            return result;
        }
    }
    HostTrackSetEnabled(*out, true);
    return kOk;
}

// The duration asked for, else that of the sample before the insertion point, else a fifteenth of a second.
Result SampleDuration(const EatPict& self, Track track, Media media, TimeValue atTime, TimeValue* out) {
    const TimeScale scale = HostMediaTimeScale(media);
    *out = self.sampleDuration;
    // A duration of 100 at a scale of 1000 becomes 60 in a media of scale 600.
    if (self.sampleTimeScale != 0)
        TRY(HostTimeConvertScale(self.sampleDuration, self.sampleTimeScale, scale, out));
    if (*out > 0) return kOk;
    const Movie movie = HostTrackGetMovie(track);
    // No sample lies at the very end of the movie, so appending at 600 to a movie of 600 units
    // looks at 599.
    const TimeValue at = atTime == HostMovieDuration(movie) && atTime > 0 ? atTime - 1 : atTime;
    const TimeValue mediaTime = HostTrackTimeToMediaTime(track, at);
    MediaSampleInfo info;
    // A negative media time means that the track has no media there; the default below then
    // applies.
    if (mediaTime >= 0 && HostMediaGetSample(media, mediaTime, nullptr, nullptr, &info) == kOk &&
        info.duration > 0) {
        *out = info.duration;
        return kOk;
    }
    *out = std::max(scale / kFramesASecond, 1);
    return kOk;
}

Result AddSample(EatPict& self, Track track, TimeValue atTime, ImageDescHandle desc, Handle data,
                 TimeValue* addedDuration) {
    const Media media = HostTrackGetMedia(track);
    TimeValue duration = 0;
    TRY(SampleDuration(self, track, media, atTime, &duration));
    TRY(HostMediaBeginEdits(media));
    TimeValue mediaTime = 0;
    // Once the edits have begun, failures are collected rather than returned at once, so that
    // HostMediaEndEdits runs in any case. The earliest failure is the one reported.
    Result result = HostMediaAddSample(media, data, 0, static_cast<size_t>(desc->dataSize), duration, desc, 1,
                                       0, &mediaTime);
    // The gap before a sample placed past the track's end is not counted as added. A track of 100
    // with 40 units inserted at 150 ends at 190, and 190 - 150 gives 40, not 90.
    const TimeValue before = std::max(HostTrackDuration(track), atTime);
    if (result == kOk) result = HostTrackInsertMedia(track, atTime, mediaTime, duration, kFixedOne);
    StoreIfWanted(addedDuration, HostTrackDuration(track) - before);
    return FirstFailure(result, HostMediaEndEdits(media));
}

// Picks or makes the track, gets one compressed image from the picture and adds it as a sample.
// The other import calls end here.
Result EatPictImport(EatPict& self, Picture picture, Movie movie, Track target, Track* usedTrack,
                     TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    StoreIfWanted(outFlags, 0);
    StoreIfWanted(addedDuration, 0);
    if (!picture || !movie) return kBadParameter;
    PictureHeader header;
    TRY(ReadPictureHeader(ContentsOf(picture), &header));

    Track track = nullptr;
    bool isNew = false;
    if (!(flags & kNewTrackFlags)) {
        // A target is taken if its media is video, whatever its size; the search below passes over
        // tracks of no size.
        if (flags & kIntoTarget) {
            if (!target || HostMediaGetType(HostTrackGetMedia(target)) != kVideoMediaType) return kBadTrack;
            track = target;
        } else {
            track = LastVisibleVideoTrack(movie);
        }
    } else if ((flags & kIntoTarget) && (flags & 0x2)) {
        // 0x2 together with a target is refused, whereas 0x1 together with a target makes a new
        // track and leaves the target alone.
        return kBadParameter;
    }
    if (!track) {
        TRY(NewVideoTrack(self, movie, header.frame, &track));
        isNew = true;
    }
    // The lambda keeps the TRY returns inside, so that each failure reaches the cleanup below and
    // a track made here does not stay in the movie.
    Result result = [&]() -> Result {
        if (!HostTrackGetMedia(track)) return kNoMedia;
        Fixed width = 0;
        Fixed height = 0;
        HostTrackGetDimensions(track, &width, &height);
        // The size is the track's, not the picture's, cut to whole pixels.
        const HostRect bounds = HostRect::OfSize(width >> 16, height >> 16);
        // Settings that were chosen or that came with a description must not be replaced by the
        // picture's defaults.
        if (!self.settingsChosen && !self.sampleDescription)
            TRY(Call(self.compressionDialog, compression_dialog::DefaultsFromPicture, picture, 1));

        OwnedDesc desc;
        OwnedHandle data;
        // A description alone does not prevent the direct way: a lone compressed image still goes
        // in unchanged. Chosen settings do prevent it, as they would have no effect on an image
        // taken as it is.
        if (!self.settingsChosen) TRY(CaptureCompressedImage(picture, header.frame, desc, data));
        if (!desc) TRY(DrawAndCompress(self, picture, bounds, desc, data));
        return AddSample(self, track, atTime, desc, data, addedDuration);
    }();
    // An existing track is left in place after a failure; a new one is disposed of and reported as
    // null.
    if (result != kOk && isNew) {
        HostMovieDisposeTrack(track);
        track = nullptr;
    }
    if (result == kOk && isNew) StoreIfWanted(outFlags, kCreatedTrack);
    StoreIfWanted(usedTrack, track);
    return result;
}

Result EatPictImportHandle(EatPict& self, Handle picture, Movie movie, Track target, Track* usedTrack,
                           TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    return EatPictImport(self, picture, movie, target, usedTrack, atTime, addedDuration, flags, outFlags);
}

Result ReadPictureFile(const FileSpec& file, OwnedHandle& picture) {
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    return HostImgReadPictFile(alias, kAliasRef, picture.Out());
}

Result EatPictImportFile(EatPict& self, const FileSpec& file, Movie movie, Track target, Track* usedTrack,
                         TimeValue atTime, TimeValue* addedDuration, uint32_t flags, uint32_t* outFlags) {
    // Reading the file can fail before EatPictImport stores a track.
    StoreIfWanted(usedTrack, nullptr);
    OwnedHandle picture;
    TRY(ReadPictureFile(file, picture));
    return EatPictImport(self, picture, movie, target, usedTrack, atTime, addedDuration, flags, outFlags);
}

// The dialog's settings become those of the description: its codec type, depth and qualities.
Result EatPictSetSampleDescription(EatPict& self, Handle description, FourCC type) {
    if (type != kVideoMediaType) return kBadMediaType;
    if (!description) return kBadParameter;
    const ImageDescHandle given{description};
    TRY(HostImgDescCheck(given));
    // The copy is held before the dialog is changed, so it stays in force even if a SetInfo below
    // fails.
    TRY(HostMemDuplicateBlock(description, self.sampleDescription.Out()));
    SpatialSettings spatial;
    // The dialog's codec component is kept if it is of the description's type; one of another type
    // could not produce it.
    if (Call(self.compressionDialog, compression_dialog::GetInfo, kSpatialInfo, &spatial) != kOk ||
        spatial.codecType != given->codecType) {
        spatial.codec = kNoComponent;
    }
    spatial.codecType = given->codecType;
    spatial.depth = given->depth;
    spatial.spatialQuality = given->spatialQ;
    TemporalSettings temporal;
    Ignore(Call(self.compressionDialog, compression_dialog::GetInfo, kTemporalInfo, &temporal));
    temporal.temporalQuality = given->temporalQ;
    // The description's size replaces earlier dimensions: 640 becomes 640 << 16.
    self.trackWidth = given->width << 16;
    self.trackHeight = given->height << 16;
    TRY(Call(self.compressionDialog, compression_dialog::SetInfo, kSpatialInfo, &spatial));
    return Call(self.compressionDialog, compression_dialog::SetInfo, kTemporalInfo, &temporal);
}

Result EatPictSetMediaFile(EatPict& self, Handle alias) {
    return KeepCopy(self.mediaFileAlias, alias);
}

Result EatPictGetSettings(EatPict& self, AtomContainer& out) {
    return GetCompressionDialogSettings(self.compressionDialog, out);
}

Result EatPictSetSettings(EatPict& self, AtomContainer settings) {
    if (!settings) return kBadParameter;
    TRY(Call(self.compressionDialog, compression_dialog::SetSettings, settings));
    // With a held description, that description is applied again over the new settings, so its
    // codec type, depth and qualities win and settingsChosen stays as it was.
    if (!self.sampleDescription) {
        self.settingsChosen = true;
        return kOk;
    }
    // The setter writes to self.sampleDescription while reading its argument, so it must be given
    // a separate copy.
    OwnedHandle copy;
    TRY(HostMemDuplicateBlock(self.sampleDescription, copy.Out()));
    Ignore(EatPictSetSampleDescription(self, copy, kVideoMediaType));
    return kOk;
}

Result EatPictSettingsDialog(EatPict& self, const FileSpec* file, Handle given, bool& cancelled) {
    // Stays true on each early return, so a picture that cannot be read also counts as cancelled.
    cancelled = true;
    OwnedHandle read;
    // A given handle goes before the file. With neither, the dialog runs without a test picture.
    Picture picture = given;
    if (!picture && file) {
        TRY(ReadPictureFile(*file, read));
        picture = read;
    }
    if (picture) {
        PictureHeader header;
        TRY(ReadPictureHeader(ContentsOf(picture), &header));
        TRY(Call(self.compressionDialog, compression_dialog::SetTestPicture, picture, &header.frame, 2));
        if (!self.settingsChosen && !self.sampleDescription)
            TRY(Call(self.compressionDialog, compression_dialog::DefaultsFromPicture, picture, 1));
    }
    const Result result = Call(self.compressionDialog, compression_dialog::RunDialog);
    // The test picture is withdrawn before the result is looked at, because one read from the file
    // is freed on return and the dialog must not keep it.
    Ignore(Call(self.compressionDialog, compression_dialog::SetTestPicture, nullptr, nullptr, 0));
    if (result == kOk) self.settingsChosen = true;
    cancelled = result != kOk;
    return result;
}

// clang-format off
using Table = SelectorTable<EatPict, 0x2001E,
    On<generic::Open, EatPictOpen>,
    On<movie_importer::ImportHandle, EatPictImportHandle>,
    On<movie_importer::ImportFile, EatPictImportFile>,
    On<movie_importer::SetSampleDuration, MovieImporterSetSampleDuration<EatPict>>,
    On<movie_importer::SetSampleDescription, EatPictSetSampleDescription>,
    On<movie_importer::SetMediaFile, EatPictSetMediaFile>,
    On<movie_importer::SetDimensions, MovieImporterSetDimensions<EatPict>>,
    On<movie_importer::SettingsDialog, EatPictSettingsDialog>,
    On<movie_importer::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<movie_importer::GetSettings, EatPictGetSettings>,
    On<movie_importer::SetSettings, EatPictSetSettings>,
    On<movie_importer::SetMediaDataRef, MovieImporterSetMediaDataRef>,
    On<movie_importer::DataRefSettingsDialog, MovieImporterDataRefSettingsDialog>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(EatPict, Table)

}  // namespace zv::movie
