// ExportBMP keeps the depth and the resolution. The base exporter drives the export, and BMPCompressor_CD
// makes the whole file.
#include "formats/bmp/file.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/settings_text.h"

namespace zv::bmp {
namespace {

constexpr ResourceId kMIMEList = -18022;
constexpr ResourceId kDialog = -19123;
constexpr ResourceId kStrings = -19124;

struct ExportBMP : ExporterStorage, ResolutionSetting {
    uint32_t depth = 0;
};

Result ExportBMPSetPixelDepth(ExportBMP& self, uint32_t depth) {
    if (!OneOf(depth, 0, 1, 4, 8, 24, 32, 33, 36, 40)) return kBadParameter;
    self.depth = depth;
    return kOk;
}

Result ExportBMPGetSettings(ExportBMP& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(video, {.codecType = kCodecType,
                                     .depth = static_cast<DepthCode>(self.depth),
                                     .spatialQuality = kLosslessQuality}));
    TRY(WriteResolutionSettings(video, self.resolution));
    out = settings.Release();
    return kOk;
}

Result ExportBMPSetSettings(ExportBMP& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    if (!video) return kOk;
    if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk) {
        TRY(Call(self.target, exporter::SetPixelDepth, static_cast<uint32_t>(spatial.depth)));
    }
    Ignore(ReadResolutionSettings(video, &self.resolution));
    return kOk;
}

// The compressor is to write the headers too.
Result ExportBMPUseCompressor(ExportBMP& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [](AtomContainer settings) {
        OwnedContainer options;
        TRY(HostAtomNewContainer(options.Out()));
        TRY(AtomNode(options).SetU8(kHeaderOptionAtom, 1));
        return WriteCodecOptions(settings, options);
    });
}

// The depth pop-up: Best Depth, a separator, then these.
constexpr std::array<uint32_t, 6> kMenuDepths{1, 36, 4, 40, 8, 24};
constexpr int kFirstDepthItem = 3;

int BMPMenuItemFromDepth(uint32_t depth) {
    const uint32_t shown = depth == 32 ? 24 : depth;
    const auto found = std::ranges::find(kMenuDepths, shown);
    return found != kMenuDepths.end() ? kFirstDepthItem + int(found - kMenuDepths.begin()) : 1;
}

uint32_t BMPDepthFromMenuItem(int item) {
    const size_t index = item - kFirstDepthItem;
    return index < kMenuDepths.size() ? kMenuDepths[index] : 0;
}

Result ExportBMPSettingsDialog(ExportBMP& self, ClientFilterProc filter, void* refCon) {
    enum Item { kDepthPopUp = 3 };
    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(self.instance, kDialog));
    HostDlgSetValue(dialog, kDepthPopUp, BMPMenuItemFromDepth(self.depth));
    TRY(dialog.Run());
    self.depth = BMPDepthFromMenuItem(HostDlgGetValue(dialog, kDepthPopUp));
    return kOk;
}

// The list has no name for 32 of its own: a BMP file keeps no alpha.
Result ExportBMPSettingsText(ExportBMP& self, Handle& text) {
    enum Item { kDepthLine = 1 };
    return MakeSettingsText(self.instance, kStrings,
                            {{kDepthLine, DepthNameItem(self.depth == 32 ? 24 : self.depth)}}, text);
}

// clang-format off
using Table = FormatTable<ExportBMP, 0x1000F,
    On<exporter::UseCompressor, ExportBMPUseCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"BMPf"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"BMP "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportBMPSettingsDialog>,
    On<exporter::SetSettings, ExportBMPSetSettings>,
    On<exporter::GetSettings, ExportBMPGetSettings>,
    On<exporter::SettingsText, ExportBMPSettingsText>,
    On<exporter::SetResolution, SetExportResolution>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetPixelDepth, ExportBMPSetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportBMP::depth>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportBMP, Table)

}  // namespace zv::bmp
