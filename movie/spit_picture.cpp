// SpitPicture and SpitBMP write one frame of a movie, or of one of its tracks, as a still image: a picture
// file, recompressed with the standard compression dialog's settings once they are chosen, or a BMP file
// that the library's BMP compressor makes from the frame drawn into an offscreen.
#include "frame/dispatch.h"
#include "frame/picture_header.h"
#include "frame/shared_bodies.h"
#include "movie/compression_settings.h"
#include "movie/frame_export.h"

namespace zv::movie {
namespace {

constexpr ResourceId kTypeNames = -19174;
constexpr int kPictureTypeName = 6;
constexpr int kBMPTypeName = 10;
constexpr FourCC kBMPCodec = "WRLE"_cc;
// A picture file starts with this many bytes ahead of the picture itself; they are written as
// zeros.
constexpr size_t kPictureFileHeader = 512;

struct SpitPicture : ComponentStorageHeader {
    OwnedInstance compressionDialog;
    // Until this is set, by an accepted dialog or by SetSettings, the picture is written without
    // recompression.
    bool settingsChosen = false;
};

struct SpitBMP : ComponentStorageHeader {
    OwnedInstance compressionDialog;
    DepthCode depth = 0;  // 0: 32
    bool settingsChosen = false;
};

Result SpitPictureOpenCompressionDialog(SpitPicture& self) {
    // The dialog component is opened on first use and kept with the exporter, so the settings it
    // holds last from one call to the next.
    if (self.compressionDialog) return kOk;
    return HostCompOpenDefaultErr(kCompressionDialog.type, kCompressionDialog.subtype,
                                  self.compressionDialog.Out());
}

// The BMP exporter's dialog offers its one codec.
Result SpitBMPEnsureCompressionComponent(SpitBMP& self) {
    if (self.compressionDialog) return kOk;
    TRY(HostCompOpenDefaultErr(kCompressionDialog.type, kCompressionDialog.subtype,
                               self.compressionDialog.Out()));
    OwnedHandle list;
    // The code is spelled out byte by byte, so its order in memory does not depend on the
    // machine's byte order.
    TRY(HostMemBlockFromBytes(std::array<uint8_t, 4>{'W', 'R', 'L', 'E'}, list.Out()));
    const Handle value = list;
    return Call(self.compressionDialog, compression_dialog::SetInfo, kCodecTypeListInfo, &value);
}

// Lets the shared templates open the dialog in the way each exporter needs. The choice is made at
// compile time, and only the BMP exporter gets the codec list.
template <class Storage>
Result OpenDialogOf(Storage& self) {
    if constexpr (std::is_same_v<Storage, SpitBMP>) {
        return SpitBMPEnsureCompressionComponent(self);
    } else {
        return SpitPictureOpenCompressionDialog(self);
    }
}

Result SpitPictureToHandle(SpitPicture&, Handle handle, Movie movie, Track track, TimeValue start,
                           TimeValue duration) {
    if (!handle) return kBadParameter;
    OwnedHandle picture;
    TRY(GetFramePicture(movie, track, ClampFrameTime(movie, start, duration), picture));
    // The handle receives the bare picture, replacing its contents. The file header and the
    // recompression belong to SpitPictureToDataRef only.
    return HostMemSetBlockBytes(handle, ContentsOf(picture));
}

// The file holds the frame at the clamped time, recompressed once settings are chosen.
Result SpitPictureToDataRef(SpitPicture& self, Handle reference, FourCC type, Movie movie, Track track,
                            TimeValue start, TimeValue duration) {
    TRY(SpitPictureOpenCompressionDialog(self));
    OwnedHandle picture;
    TRY(GetFramePicture(movie, track, ClampFrameTime(movie, start, duration), picture));
    if (self.settingsChosen) {
        const uint32_t flags = kForceRecompress;
        // The flag has to be set before the recompression below, which takes its options from the
        // dialog component.
        TRY(Call(self.compressionDialog, compression_dialog::SetInfo, kCompressFlagsInfo, &flags));
        OwnedHandle recompressed;
        // Starts empty, as the block that receives the recompressed picture.
        TRY(HostMemNewBlock(0, recompressed.Out()));
        TRY(Call(self.compressionDialog, compression_dialog::RecompressPicture, picture.Get(),
                 recompressed.Get()));
        picture = std::move(recompressed);
    }
    // The lock keeps the picture's bytes in place while the writer uses a view of them. The zero
    // header is a temporary that lives until the call ends, so its view stays valid too.
    const HandleLock lock(picture);
    return WriteDataRef(reference, type, {std::array<uint8_t, kPictureFileHeader>{}, lock.Contents()});
}

template <class Storage>
Result ToFileThroughDataRef(Storage& self, const FileSpec& file, Movie movie, Track track, TimeValue start,
                            TimeValue duration) {
    OwnedHandle reference;
    TRY(HostAliasFromFile(file, reference.Out()));
    // Goes through the exporter's own component instance, so that each exporter's data reference
    // function does the writing and a file gets the same bytes either way.
    return Call(self.instance, movie_exporter::ToDataRef, reference.Get(), kAliasRef, movie, track, start,
                duration);
}

// The grey depth codes draw at their depth with the standard grey table.
Result NewFrameOffscreen(DepthCode code, const HostRect& bounds, OwnedOffscreen& out) {
    OwnedColorTable greys;
    DepthCode depth = code;
    // Codes 33, 36 and 40 become depths 1, 4 and 8 with a grey table: 40 - 32 is 8. Other codes
    // pass unchanged, with no table.
    if (OneOf(code, 33, 36, 40)) {
        TRY(HostDrawGetColorTable(code, greys.Out()));
        depth = code - 32;
    }
    return HostImgNewOffscreen(out.Out(), depth, bounds, greys);
}

// Draws the frame offscreen, compresses it into the handle and cuts the handle to the length used.
// What is left there is a complete BMP file, which SpitBMPToDataRef writes as it stands.
Result SpitBMPToHandle(SpitBMP& self, Handle handle, Movie movie, Track track, TimeValue start,
                       TimeValue duration) {
    if (!handle) return kBadParameter;
    OwnedHandle picture;
    TRY(GetFramePicture(movie, track, ClampFrameTime(movie, start, duration), picture));
    PictureHeader header;
    TRY(ReadPictureHeader(ContentsOf(picture), &header));
    // The frame may start anywhere, so it is moved to the origin: one from 10,20 to 330,260
    // becomes 320 by 240 at 0,0. The same rectangle then serves the offscreen, the drawing and the
    // compression.
    const HostRect bounds = header.frame.AtOrigin();
    OwnedOffscreen offscreen;
    TRY(NewFrameOffscreen(self.depth != 0 ? self.depth : 32, bounds, offscreen));
    {
        // The offscreen is the drawing target only within this block, which ends before the
        // compressor reads its pixels.
        const PortScope scope(offscreen);
        // A picture need not paint every pixel of its frame, so the background is cleared first.
        TRY(HostDrawEraseRect(bounds));
        TRY(HostDrawPlayPicture(picture, bounds));
    }

    // The search names the vendor as well as the codec, so another vendor's compressor of the same
    // type is not picked.
    const Component found = HostCompFindNext(kNoComponent, {kCompressorType, kBMPCodec, kLibraryVendor});
    if (found == kNoComponent) return kNoCodec;
    OwnedInstance compressor;
    TRY(HostCompOpen(found, compressor.Out()));
    // Has the compressor put the BMP file header in front of its data; nothing later in the export
    // adds one.
    TRY(Call(compressor, codec::SetWriteFileHeader, uint16_t{1}));
    // The depth comes from the offscreen's real pixel format, not from the chosen code, which may
    // be 0 or a grey code such as 40.
    const CompressRequest request{.source = &offscreen->pixMap,
                                  .sourceRect = bounds,
                                  .depth = DepthOfFormat(offscreen->pixMap.Format()),
                                  .quality = kLosslessQuality,
                                  .codecType = kBMPCodec,
                                  .codec = compressor};
    uint32_t size = 0;
    TRY(HostImgMaxCompressedSize(request, &size));
    // The final length is unknown before compression, so the handle first grows to the largest
    // possible size. If the limit is 10,000 bytes and 3,000 are used, the last step cuts it to
    // 3,000.
    TRY(HostMemSetBlockSize(handle, size));
    OwnedDesc desc;
    TRY(HostImgDescNew({}, desc.Out()));
    {
        // The block ends the lock before the handle is resized below, since resizing may have to
        // move it.
        const HandleLock lock(handle);
        TRY(HostImgCompressEx(request, desc, lock.Contents()));
    }
    return HostMemSetBlockSize(handle, static_cast<size_t>(desc->dataSize));
}

Result SpitBMPToDataRef(SpitBMP& self, Handle reference, FourCC type, Movie movie, Track track,
                        TimeValue start, TimeValue duration) {
    OwnedHandle file;
    // The starting size does not matter, because the export to a handle resizes the block to fit
    // the file.
    TRY(HostMemNewBlock(4, file.Out()));
    TRY(Call(self.instance, movie_exporter::ToHandle, file.Get(), movie, track, start, duration));
    const HandleLock lock(file);
    return WriteDataRef(reference, type, {lock.Contents()});
}

// The frame at the clamped time is the dialog's test picture, and gives its defaults until settings are
// chosen.
template <class Storage>
Result RunFrameDialog(Storage& self, Movie movie, Track track, TimeValue start, TimeValue duration) {
    TRY(OpenDialogOf(self));
    OwnedHandle picture;
    // A frame that cannot be had is no error here: the dialog still runs, only without a test
    // picture.
    if (movie && GetFramePicture(movie, track, ClampFrameTime(movie, start, duration), picture) == kOk) {
        PictureHeader header;
        if (ReadPictureHeader(ContentsOf(picture), &header) == kOk) {
            TRY(Call(self.compressionDialog, compression_dialog::SetTestPicture, picture.Get(), &header.frame,
                     2));
            // Defaults from the picture would overwrite settings already chosen, so they are taken
            // only before the first choice.
            if (!self.settingsChosen)
                TRY(Call(self.compressionDialog, compression_dialog::DefaultsFromPicture, picture.Get(), 0));
        }
    }
    const Result result = Call(self.compressionDialog, compression_dialog::RunDialog);
    // The dialog component outlives this call but the picture does not, so the test picture is
    // withdrawn even after a cancel. The result of doing so is ignored in favour of the dialog's
    // own.
    Ignore(Call(self.compressionDialog, compression_dialog::SetTestPicture, nullptr, nullptr, 0));
    return result;
}

Result SpitPictureSettingsDialog(SpitPicture& self, Movie movie, Track track, TimeValue start,
                                 TimeValue duration, bool& cancelled) {
    cancelled = true;
    const Result result = RunFrameDialog(self, movie, track, start, duration);
    // Set only on success and not cleared otherwise, so a cancel in a later dialog still leaves
    // recompression on from an earlier one.
    if (result == kOk) self.settingsChosen = true;
    cancelled = result != kOk;
    return result;
}

// Copies the depth out of the dialog component, because SpitBMPToHandle looks only at the stored
// value. It has to run after each change of the settings, by dialog or by container.
Result ReadChosenDepth(SpitBMP& self) {
    SpatialSettings spatial;
    TRY(Call(self.compressionDialog, compression_dialog::GetInfo, kSpatialInfo, &spatial));
    self.depth = spatial.depth;
    return kOk;
}

Result SpitBMPSettingsDialog(SpitBMP& self, Movie movie, Track track, TimeValue start, TimeValue duration,
                             bool& cancelled) {
    cancelled = true;
    const Result result = RunFrameDialog(self, movie, track, start, duration);
    // Any failure counts as cancelled, not just the user's own cancel, and the stored depth then
    // stays as it was.
    cancelled = result != kOk;
    if (result != kOk) return result;
    TRY(ReadChosenDepth(self));
    self.settingsChosen = true;
    return kOk;
}

template <class Storage>
Result FrameExporterGetSettings(Storage& self, AtomContainer& out) {
    // Opening the dialog component first means that settings can be asked for before any dialog
    // was shown; the answer is then whatever the component starts with.
    TRY(OpenDialogOf(self));
    return GetCompressionDialogSettings(self.compressionDialog, out);
}

template <class Storage>
Result FrameExporterSetSettings(Storage& self, AtomContainer settings) {
    if (!settings) return kBadParameter;
    TRY(OpenDialogOf(self));
    TRY(Call(self.compressionDialog, compression_dialog::SetSettings, settings));
    // Stored settings count as a choice, so a later picture export recompresses with them without
    // a dialog being shown.
    self.settingsChosen = true;
    if constexpr (std::is_same_v<Storage, SpitBMP>) return ReadChosenDepth(self);
    return kOk;
}

// The list entry is a template argument, so one body serves both tables while each entry keeps the
// plain signature that the dispatcher calls.
template <int item>
Result FrameExporterTypeName(ComponentStorageHeader& self, HostString& out) {
    return HostCompGetListString(self.instance, &out, kTypeNames, item);
}

// clang-format off
using PictureTable = SelectorTable<SpitPicture, 0x3001E,
    On<movie_exporter::ToHandle, SpitPictureToHandle>,
    On<movie_exporter::ToFile, ToFileThroughDataRef<SpitPicture>>,
    On<movie_exporter::SettingsDialog, SpitPictureSettingsDialog>,
    On<movie_exporter::ToDataRef, SpitPictureToDataRef>,
    On<movie_exporter::Validate, MovieExporterValidateVisual>,
    On<movie_exporter::GetSettings, FrameExporterGetSettings<SpitPicture>>,
    On<movie_exporter::SetSettings, FrameExporterSetSettings<SpitPicture>>,
    On<movie_exporter::FileExtension, AnswerCode<"pct "_cc>>,
    On<movie_exporter::TypeName, FrameExporterTypeName<kPictureTypeName>>>;

using BMPTable = SelectorTable<SpitBMP, 0x3001E,
    On<movie_exporter::ToHandle, SpitBMPToHandle>,
    On<movie_exporter::ToFile, ToFileThroughDataRef<SpitBMP>>,
    On<movie_exporter::SettingsDialog, SpitBMPSettingsDialog>,
    On<movie_exporter::ToDataRef, SpitBMPToDataRef>,
    On<movie_exporter::Validate, MovieExporterValidateVisual>,
    On<movie_exporter::GetSettings, FrameExporterGetSettings<SpitBMP>>,
    On<movie_exporter::SetSettings, FrameExporterSetSettings<SpitBMP>>,
    On<movie_exporter::FileExtension, AnswerCode<"bmp "_cc>>,
    On<movie_exporter::TypeName, FrameExporterTypeName<kBMPTypeName>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(SpitPicture, PictureTable)
ZV_DISPATCH_ENTRY(SpitBMP, BMPTable)

}  // namespace zv::movie
