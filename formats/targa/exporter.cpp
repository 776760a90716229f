// ExportTarga keeps the depth. The base exporter drives the export, and Targa_CD makes the whole file.
#include "formats/targa/header.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/settings_text.h"

namespace zv::targa {
namespace {

constexpr ResourceId kMIMEList = -18016;
constexpr ResourceId kDialog = -19112;
constexpr ResourceId kStrings = -19114;

struct ExportTarga : ExporterStorage {
    // Starts at 0. The dialog, the settings text and ExportTargaGetSettings all work from this one
    // field, which goes into the spatial settings as a depth code, where 40 stands for 8-bit grey.
    uint32_t depth = 0;
};

Result ExportTargaSetPixelDepth(ExportTarga& self, uint32_t depth) {
    // Zero is let through as well, so the field can go back to the value it starts with. A refused
    // depth, such as 15, leaves the earlier one in place.
    if (!OneOf(depth, 0, 8, 16, 24, 32, 40)) return kBadParameter;
    self.depth = depth;
    return kOk;
}

Result ExportTargaGetSettings(ExportTarga& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(video, {.codecType = kCodecType, .depth = static_cast<DepthCode>(self.depth)}));
    // Reached only when both steps above succeed, so a failure leaves the caller's container as it
    // was; from here on the caller owns the settings.
    out = settings.Release();
    return kOk;
}

// A depth that the exporter does not take is passed over.
Result ExportTargaSetSettings(ExportTarga& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    // Settings without a video part, or whose spatial part cannot be read, change nothing and
    // still count as success.
    if (SpatialSettings spatial; video && ReadSpatialSettings(video, &spatial) == kOk) {
        // The call goes through self.target rather than straight to ExportTargaSetPixelDepth, so
        // that a component standing as the target receives the depth.
        Ignore(Call(self.target, exporter::SetPixelDepth, static_cast<uint32_t>(spatial.depth)));
    }
    return kOk;
}

// The depths of the pop-up, after Best Depth and a separator.
constexpr std::array<uint32_t, 5> kMenuDepths{40, 8, 16, 24, 32};

Result ExportTargaSettingsDialog(ExportTarga& self, ClientFilterProc filter, void* refCon) {
    return RunDepthDialog(self.instance, kDialog, kMenuDepths, filter, refCon, self.depth);
}

Result ExportTargaSettingsText(ExportTarga& self, Handle& text) {
    enum Item { kDepthLine = 1 };
    return MakeSettingsText(self.instance, kStrings, {{kDepthLine, DepthNameItem(self.depth)}}, text);
}

// clang-format off
using Table = FormatTable<ExportTarga, 0x1000F,
    On<exporter::UseCompressor, ExportUseCompressorDefault>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"TPIC"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"TGA "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportTargaSettingsDialog>,
    On<exporter::SetSettings, ExportTargaSetSettings>,
    On<exporter::GetSettings, ExportTargaGetSettings>,
    On<exporter::SettingsText, ExportTargaSettingsText>,
    On<exporter::SetPixelDepth, ExportTargaSetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportTarga::depth>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportTarga, Table)

}  // namespace zv::targa
