// ExportPNG keeps the options. The base exporter drives the export, and PNG_C makes the file.
#include "formats/png/options.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/settings_text.h"

namespace zv::png {
namespace {

// Holds the depth, interlacing, filter, resolution and profile of a PNG export and moves them
// between the host's settings, a dialog and the codec. Setters check a value before storing it,
// and ExportPNGSetSettings goes through them for the depth and the interlacing. When the base asks
// for a compressor, ExportPNGUseCompressor packs the options into the form that PNG_C loads.
constexpr ResourceId kMIMEList = -18011;
constexpr ResourceId kDialog = -19119;
constexpr ResourceId kStrings = -19120;

struct ExportPNG : ExporterStorage, Options, ResolutionSetting, ProfileSetting {
    uint32_t depth = 0;
};

Result ExportPNGSetInterlace(ExportPNG& self, uint32_t interlace) {
    if (interlace > 1) return kBadParameter;
    self.interlace = interlace;
    return kOk;
}

// A depth outside the list is refused and the stored one kept.
Result ExportPNGSetPixelDepth(ExportPNG& self, uint32_t depth) {
    if (!OneOf(depth, 0, 1, 2, 4, 8, 24, 32, 33, 34, 36, 40)) return kBadParameter;
    self.depth = depth;
    return kOk;
}

// The container is handed over only when complete. A failure on the way frees it and leaves the
// caller's variable alone.
Result ExportPNGGetSettings(ExportPNG& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(video, {.codecType = kCodecType, .depth = DepthOfFormat(self.depth)}));
    TRY(WriteResolutionSettings(video, self.resolution));
    TRY(WriteOptions(video, self));
    out = settings.Release();
    return kOk;
}

// Whatever is missing, wrongly sized or invalid is passed over.
Result ExportPNGSetSettings(ExportPNG& self, AtomContainer settings) {
    AtomNode video;
    // Settings without a video part are the one failure that is reported.
    TRY(FindVideoSettings(settings, &video));
    if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk) {
        // Called on the target, so that a component built on this one can override the setter. The
        // range check applies here too: a depth of 16 is refused, and the old one stays.
        Ignore(Call(self.target, exporter::SetPixelDepth, spatial.depth));
    }
    Ignore(ReadResolutionSettings(video, &self.resolution));
    if (const auto interlace = video.U32(kInterlaceAtom))
        Ignore(Call(self.target, exporter::SetInterlace, *interlace));
    ReadFilter(video, self);
    return kOk;
}

Result ExportPNGUseCompressor(ExportPNG& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [&](AtomContainer settings) {
        // Writes to the settings that the base will use; the codec options are then made
        // separately and stored in the same settings.
        TRY(ExportPNGFixSettingsDepth(settings, self));
        OwnedContainer options;
        TRY(MakeCodecSettings(self, self.colorProfile, options));
        return WriteCodecOptions(settings, options);
    });
}

Result ExportPNGSettingsDialog(ExportPNG& self, ClientFilterProc filter, void* refCon) {
    enum Item { kDepthPopUp = 3, kInterlaceBox = 4, kFilterPopUp = 6 };
    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(self.instance, kDialog));
    HostDlgSetValue(dialog, kDepthPopUp, MenuItemFromDepth(self.depth));
    HostDlgSetValue(dialog, kInterlaceBox, self.interlace != 0);
    HostDlgSetValue(dialog, kFilterPopUp, PNGMenuItemFromFilter(self.filter));

    // The pop-up is converted back just when the user touches it. Otherwise confirming an
    // untouched dialog could replace a depth that shares its entry with another.
    uint32_t depth = self.depth;  // not every depth has an entry of its own
    // A cancelled dialog returns here, before a field of the exporter has changed.
    TRY(dialog.Run([&](int item) {
        if (item == kDepthPopUp) depth = DepthFromMenuItem(HostDlgGetValue(dialog, item));
        if (item == kInterlaceBox) ToggleCheckBox(dialog, item);
    }));
    self.depth = depth;
    // The remaining items are read once, after confirmation, so clicks need no handling beyond
    // toggling the box.
    self.interlace = HostDlgGetValue(dialog, kInterlaceBox);
    self.filter = PNGFilterFromMenuItem(HostDlgGetValue(dialog, kFilterPopUp));
    return kOk;
}

Result ExportPNGSettingsText(ExportPNG& self, Handle& text) {
    enum Item { kDepthLine = 1, kNotInterlaced = 15, kInterlaced = 16, kFilterLine = 17 };
    // The lines appear in this order: depth, interlacing, filter.
    return MakeSettingsText(self.instance, kStrings,
                            {{kDepthLine, DepthNameItem(self.depth)},
                             {self.interlace ? kInterlaced : kNotInterlaced},
                             {kFilterLine, FilterNameItem(kFilterLine, self.filter)}},
                            text);
}

// clang-format off
using Table = FormatTable<ExportPNG, 0x10017,
    On<exporter::UseCompressor, ExportPNGUseCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"PNGf"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"PNG "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportPNGSettingsDialog>,
    On<exporter::SetSettings, ExportPNGSetSettings>,
    On<exporter::GetSettings, ExportPNGGetSettings>,
    On<exporter::SettingsText, ExportPNGSettingsText>,
    On<exporter::SetInterlace, ExportPNGSetInterlace>,
    On<exporter::GetInterlace, GetStorageField<&ExportPNG::interlace>>,
    On<exporter::SetResolution, SetExportResolution>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetPixelDepth, ExportPNGSetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportPNG::depth>>,
    On<exporter::SetColorProfile, SetExportColorProfile>,
    On<exporter::GetColorProfile, GetExportColorProfile>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportPNG, Table)

}  // namespace zv::png
