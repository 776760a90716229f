/*
 * Keeps, edits and describes the settings of exporters that wrap another codec's data. The state
 * is a no-recompress flag, a resolution and a private copy of a settings container. Setting reads
 * the flag and resolution out of a container and stores a duplicate of it; getting lays the
 * current flag and resolution over a fresh duplicate. The dialog works on local copies and writes
 * them back only at its end, and the text comes either from a string list or from the compression
 * dialog component.
 */
#include "frame/wrapped_export.h"

#include "frame/bytes/reader.h"
#include "frame/dialog_frame.h"
#include "frame/host/compression_dialog.h"
#include "frame/settings_text.h"

namespace zv {
namespace {

constexpr FourCC kNoRecompressAtom = "dntr"_cc;
constexpr FourCC kPictureCodec = "pcvs"_cc;

// Empties `out` first, so a failed duplication leaves it empty and not with the former container.
// A null container is a success that also leaves it empty.
Result DuplicateContainer(AtomContainer container, OwnedContainer& out) {
    out.Reset();
    return container ? HostMemDuplicateBlock(container, out.Out()) : kOk;
}

}  // namespace

Result WrappedExportCanPassThrough(TargetedStorage& self, bool& answer) {
    answer = false;
    OwnedDesc desc;
    TRY(GetCompressedInputDesc(self, desc));
    // Input without a compressed description has nothing to pass through, so the answer stays
    // false.
    answer = desc && desc->codecType != kPictureCodec;
    return kOk;
}

Result WrappedExportGetSettings(WrappedExportSettings& self, AtomContainer& out) {
    OwnedContainer settings;
    if (self.compressionSettings) {
        TRY(HostMemDuplicateBlock(self.compressionSettings, settings.Out()));
    } else {
        TRY(HostAtomNewContainer(settings.Out()));
    }
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    if (!video) TRY(AtomNode(settings.Get()).FindOrAddChild(kVideoAtom, &video));
    // The default codec goes in only where there is no spatial atom, so a codec chosen earlier
    // survives.
    if (!video.Child(kSpatialAtom))
        TRY(WriteSpatialSettings(video, {.codecType = "raw "_cc, .spatialQuality = kNormalQuality}));
    TRY(video.SetU8(kNoRecompressAtom, self.noRecompress));
    TRY(WriteResolutionSettings(video, self.resolution));
    // `out` is assigned only once everything is written; on an earlier failure the owner disposes
    // of the partial container.
    out = settings.Release();
    return kOk;
}

// A container that cannot be kept is an error, and leaves no settings: the next export would otherwise use
// others than the caller gave.
Result WrappedExportSetSettings(WrappedExportSettings& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    // An absent flag keeps the current value, as does an absent resolution or one that is not two
    // 32-bit fields.
    if (const auto flag = video.U8(kNoRecompressAtom)) self.noRecompress = *flag != 0;
    // Without a video atom the resolution is looked for at the top of the container.
    const AtomNode holder = video ? video : AtomNode(settings);
    if (const std::optional<Bytes> reso = holder.Data(kResolutionAtom); reso && reso->size() == 8) {
        ByteReader reader(*reso);
        self.resolution = Resolution{reader.I32(), reader.I32()};
    }
    return DuplicateContainer(settings, self.compressionSettings);
}

Result WrappedExportSettingsDialog(TargetedStorage& storage, WrappedExportSettings& self, ResourceId dialogId,
                                   ClientFilterProc filter, void* refCon) {
    enum Item { kDontRecompressBox = 3, kOptionsButton = 4 };
    bool canPassThrough = false;
    // The result can be ignored because a target that does not answer leaves this false, which
    // disables the box.
    Ignore(Call(storage.target, exporter::CanPassThrough, &canPassThrough));
    // Where the input cannot pass through, the box starts cleared, and finishing the dialog then
    // stores false in the setting.
    bool noRecompress = canPassThrough && self.noRecompress;
    OwnedContainer settings;
    TRY(DuplicateContainer(self.compressionSettings, settings));

    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(storage.instance, dialogId));
    const auto refresh = [&] {
        HostDlgSetEnabled(dialog, kDontRecompressBox, canPassThrough);
        HostDlgSetValue(dialog, kDontRecompressBox, noRecompress);
        HostDlgSetEnabled(dialog, kOptionsButton, !noRecompress);
    };
    refresh();

    OwnedInstance compression;
    TRY(dialog.Run([&](int item) {
        if (item == kDontRecompressBox) {
            noRecompress = !noRecompress;
            refresh();
        }
        if (item != kOptionsButton) return;
        // Opened at the first press and kept until the dialog ends, so a second press shows what
        // was chosen at the first. The stored settings are handed over only at that opening.
        if (!compression) {
            if (HostCompOpenDefaultErr(kCompressionDialog.type, kCompressionDialog.subtype,
                                       compression.Out()) != kOk)
                return;
            if (settings) Ignore(Call(compression, compression_dialog::SetSettings, settings.Get()));
        }
        // A compression dialog that does not end in kOk leaves the earlier choice in place.
        if (Call(compression, compression_dialog::RunDialog) != kOk) return;
        OwnedContainer chosen;
        if (Call(compression, compression_dialog::GetSettings, chosen.Out()) == kOk && chosen)
            settings = std::move(chosen);
    }));
    // Reached only when Run succeeds; otherwise TRY has already returned and the caller's settings
    // are untouched.
    self.noRecompress = noRecompress;
    self.compressionSettings = std::move(settings);
    return kOk;
}

Result WrappedExportSettingsText(ComponentInstance instance, WrappedExportSettings& self, ResourceId list,
                                 Handle& text) {
    text = nullptr;
    if (self.noRecompress) return MakeSettingsText(instance, list, {{1}}, text);
    // No stored settings give an empty text, not an error.
    if (!self.compressionSettings) return HostMemNewBlock(0, &text);
    OwnedInstance compression;
    TRY(HostCompOpenDefaultErr(kCompressionDialog.type, kCompressionDialog.subtype, compression.Out()));
    TRY(Call(compression, compression_dialog::SetSettings, self.compressionSettings.Get()));
    // Owns the text until the call has succeeded, so that `text` stays null on failure.
    OwnedHandle made;
    TRY(Call(compression, compression_dialog::SettingsText, made.Out()));
    text = made.Release();
    return kOk;
}

}  // namespace zv
