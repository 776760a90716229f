// ExportBMP keeps the depth and the resolution. The base exporter drives the export, and BMPCompressor_CD
// makes the whole file.
#include "formats/bmp/file.h"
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

// The depth that a BMP file holds nearest to the source's, and never below it: 2 bits take 4, 16-bit RGB
// takes 24, and 16-bit samples take 8.
DepthCode NearestBMPDepth(PixelFormat source) {
    if (source == 2) return 4;
    if (source == 34) return 36;
    const DepthCode depth = DepthOfFormat(source);
    return OneOf(depth, 1, 4, 8, 24, 32, 33, 36, 40) ? depth : 24;
}

// The compressor is to write the headers too.
Result ExportBMPUseCompressor(ExportBMP& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [&](AtomContainer settings) {
        TRY(FixSettingsDepth(settings, self, NearestBMPDepth));
        OwnedContainer options;
        TRY(HostAtomNewContainer(options.Out()));
        TRY(AtomNode(options).SetU8(kHeaderOptionAtom, 1));
        return WriteCodecOptions(settings, options);
    });
}

// The depths of the pop-up, after Best Depth and a separator.
constexpr std::array<uint32_t, 6> kMenuDepths{1, 36, 4, 40, 8, 24};

Result ExportBMPSettingsDialog(ExportBMP& self, ClientFilterProc filter, void* refCon) {
    uint32_t depth = self.depth == 32 ? 24 : self.depth;
    TRY(RunDepthDialog(self.instance, kDialog, kMenuDepths, filter, refCon, depth));
    self.depth = depth;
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
