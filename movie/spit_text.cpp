// SpitText: the component around the export engine of spit_text_export.cpp.
#include "movie/spit_text.h"

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/dispatch.h"
#include "frame/host/data.h"
#include "frame/shared_bodies.h"
#include "movie/keywords.h"

namespace zv::movie {
namespace {

// Routes the calls of a movie exporter component to functions that prepare a destination, keep the
// settings, or pass the work to SpitTextExport. Files and alias references go through OpenFile,
// other references open their own handler, and both paths meet in ExportThrough, while a handle
// needs no data handler. The stamp mode and output scale live in the component's storage, so a
// choice made through an atom container, a setter or the dialog holds for the exports that follow.
constexpr ResourceId kTypeNames = -19174;
constexpr int kTypeNameItem = 8;
constexpr FourCC kSettingsRoot = "text"_cc;
constexpr FourCC kModeAtom = "sttg"_cc;
constexpr FourCC kScaleAtom = "timf"_cc;

using namespace text_exporter;

Result SpitTextOpen(SpitText& self, ComponentInstance) {
    Ignore(HostMemNewBlock(self.bufferCapacity, self.outputBuffer.Out()));
    return TextDescriptorLoadKeywords(self.instance, self.keywordList.Out());
}

Result SpitTextToHandle(SpitText& self, Handle handle, Movie movie, Track track, TimeValue start,
                        TimeValue duration) {
    // With a handle set, the engine appends to what the block already holds and writes no stamps
    // or commands, even when the component is set to write a descriptor.
    if (!handle) return kBadParameter;
    TextOutput output{.handle = handle};
    return SpitTextExport(self, output, movie, track, start, duration);
}

// Opens the file for writing, making it when it is not there.
Result OpenFile(const FileSpec& file, OwnedInstance& handler) {
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    TRY(HostDataRefOpenHandler(alias, kAliasRef, handler.Out()));
    // The first attempt serves an existing file. When it fails, the file is created and opened
    // again, and the result of that second attempt is the one reported.
    if (Call(handler, data_handler::OpenWrite) == kOk) return kOk;
    TRY(Call(handler, data_handler::MakeFileWithFlags, 0, true, 0));
    return Call(handler, data_handler::OpenWrite);
}

// Exports through a handler open for writing, and closes it. The data ends where the export ends, whatever
// it held before.
Result ExportThrough(SpitText& self, ComponentInstance handler, Movie movie, Track track, TimeValue start,
                     TimeValue duration) {
    TextOutput output{.file = handler};
    const Result exported = SpitTextExport(self, output, movie, track, start, duration);
    Result result = FirstFailure(output.firstError, exported);
    // Cuts off what an older, longer file still holds: after 120 bytes written over 500, the size
    // becomes 120. This call and CloseWrite are made even after a failed export, and the earliest
    // failure is the one returned.
    result = FirstFailure(result, Call(handler, data_handler::SetDataSize, output.position));
    return FirstFailure(result, Call(handler, data_handler::CloseWrite));
}

Result SpitTextToFile(SpitText& self, const FileSpec& file, Movie movie, Track track, TimeValue start,
                      TimeValue duration) {
    OwnedInstance handler;
    TRY(OpenFile(file, handler));
    return ExportThrough(self, handler, movie, track, start, duration);
}

Result SpitTextToDataRef(SpitText& self, Handle reference, FourCC type, Movie movie, Track track,
                         TimeValue start, TimeValue duration) {
    if (type != kAliasRef) {
        // Any other reference is written through its own handler.
        OwnedInstance handler;
        TRY(HostDataRefOpenHandler(reference, type, handler.Out()));
        TRY(Call(handler, data_handler::OpenWrite));
        return ExportThrough(self, handler, movie, track, start, duration);
    }
    FileSpec file;
    // An alias is turned back into a file so that OpenFile can create the file when it is missing;
    // the branch above needs a target that opens at once.
    TRY(HostAliasResolve(reference, &file));
    return SpitTextToFile(self, file, movie, track, start, duration);
}

Result SpitTextValidate(SpitText&, Movie movie, Track track, bool& valid) {
    // A given track is judged by its own media type. Without one, a single text track in the movie
    // is enough. The answer goes into `valid`, and the result is kOk either way.
    valid = track ? HostMediaGetType(HostTrackGetMedia(track)) == kTextMediaType
                  : HostMovieIndTrackOfType(movie, 1, kTextMediaType) != nullptr;
    return kOk;
}

Result SpitTextGetSettings(SpitText& self, AtomContainer& out) {
    // Cleared first, so that a failure further down leaves the caller with null. The container
    // belongs to `settings` until Release hands it over.
    out = nullptr;
    uint32_t mode = 0, scale = 0;
    TRY(Call(self.instance, GetTimeFormat, &mode));
    TRY(Call(self.instance, GetStoredWord, &scale));
    OwnedContainer settings;
    Atom root{};
    TRY(HostAtomNewContainer(settings.Out()));
    TRY(HostAtomInsertChild(settings, kRootAtom, kSettingsRoot, 1, {}, &root));
    TRY(HostAtomInsertChild(settings, root, kModeAtom, 1, FieldWriter<4>().U32(mode), nullptr));
    // A scale of 0 means the medium's own and is left out, so SpitTextSetSettings leaves the scale
    // it has when it reads such a container.
    if (scale != 0)
        TRY(HostAtomInsertChild(settings, root, kScaleAtom, 1, FieldWriter<4>().U32(scale), nullptr));
    out = settings.Release();
    return kOk;
}

Result SpitTextSetSettings(SpitText& self, AtomContainer settings) {
    if (!settings) return kBadParameter;
    const Atom root = HostAtomFindChildById(settings, kRootAtom, kSettingsRoot, 1);
    // A container without this root changes nothing and still succeeds. Each atom below is
    // optional in the same way. The mode is applied before the scale is read, so a failure on the
    // scale leaves the new mode in place.
    if (root == kNoAtom) return kOk;
    std::array<uint8_t, 4> value{};
    if (const Atom mode = HostAtomFindChildById(settings, root, kModeAtom, 1); mode != kNoAtom) {
        TRY(HostAtomCopyData(settings, mode, value));
        TRY(Call(self.instance, SetTimeFormat, ByteReader(value).U32()));
    }
    if (const Atom scale = HostAtomFindChildById(settings, root, kScaleAtom, 1); scale != kNoAtom) {
        TRY(HostAtomCopyData(settings, scale, value));
        TRY(Call(self.instance, SetStoredWord, ByteReader(value).U32()));
    }
    return kOk;
}

Result SpitTextTypeName(SpitText& self, HostString& out) {
    return HostCompGetListString(self.instance, &out, kTypeNames, kTypeNameItem);
}

Result SpitTextGetOptionsRecord(SpitText& self, SpitTextOptions* out) {
    // The record holds values after an export of exactly one sample; otherwise it is back at its
    // defaults.
    if (out) *out = self.optionsRecord;
    return kOk;
}

Result SpitTextGetTimeFormat(SpitText& self, uint32_t& mode) {
    // Text only takes precedence, so a relative setting kept underneath it is not visible here.
    mode = self.textOnly ? kTextOnly : self.relativeStamps ? kRelativeStamps : kAbsoluteStamps;
    return kOk;
}

Result SpitTextSetTimeFormat(SpitText& self, uint32_t mode) {
    // Text only keeps the stamps' mode, for a later choice of a descriptor in the dialog.
    self.textOnly = !OneOf(mode, kAbsoluteStamps, kRelativeStamps);
    // Any mode other than 1 or 2 counts as text only. Setting 2 and then 0 leaves relativeStamps
    // true, and the dialog then shows relative as the kind of stamps.
    if (!self.textOnly) self.relativeStamps = mode == kRelativeStamps;
    return kOk;
}

Result SpitTextSettingsDialogEntry(SpitText& self, Movie movie, Track track, TimeValue start,
                                   TimeValue duration, bool& cancelled) {
    return SpitTextSettingsDialog(self, movie, track, start, duration, cancelled);
}

// clang-format off
using Table = SelectorTable<SpitText, 0x3001E,
    On<generic::Open, SpitTextOpen>,
    On<movie_exporter::ToHandle, SpitTextToHandle>,
    On<movie_exporter::ToFile, SpitTextToFile>,
    On<movie_exporter::IgnoredCall131, SelectorNoOp>,
    On<movie_exporter::SettingsDialog, SpitTextSettingsDialogEntry>,
    On<movie_exporter::ToDataRef, SpitTextToDataRef>,
    On<movie_exporter::Validate, SpitTextValidate>,
    On<movie_exporter::GetSettings, SpitTextGetSettings>,
    On<movie_exporter::SetSettings, SpitTextSetSettings>,
    On<movie_exporter::FileExtension, AnswerCode<"txt "_cc>>,
    On<movie_exporter::TypeName, SpitTextTypeName>,
    On<GetOptionsRecord, SpitTextGetOptionsRecord>,
    On<GetStoredWord, GetStorageField<&SpitText::outputTimeScale>>,
    On<SetStoredWord, SetStorageField<&SpitText::outputTimeScale>>,
    On<GetTimeFormat, SpitTextGetTimeFormat>,
    On<SetTimeFormat, SpitTextSetTimeFormat>>;
// clang-format on

}  // namespace

Result FindTextTrack(Movie movie, Track given, Track* out, Media* media) {
    *out = given ? given : HostMovieIndTrackOfType(movie, 1, kTextMediaType);
    *media = HostTrackGetMedia(*out);
    // A missing track, or a given one whose medium is not text, is kBadTrack, while a track
    // without a medium is kNoMedia. Both outputs are written before these checks, so callers use
    // them only after kOk.
    if (!*out || (given && *media && HostMediaGetType(*media) != kTextMediaType)) return kBadTrack;
    if (!*media) return kNoMedia;
    if (HostMediaGetType(*media) != kTextMediaType) return kBadTrack;
    return kOk;
}

ZV_DISPATCH_ENTRY(SpitText, Table)

}  // namespace zv::movie
