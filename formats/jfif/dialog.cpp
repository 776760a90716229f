// The settings dialog and the settings text.
#include <charconv>
#include <string>

#include "formats/jfif/exporter.h"
#include "frame/dialog_frame.h"
#include "frame/settings_text.h"

namespace zv::jfif {
namespace {

constexpr ResourceId kDialog = -19124;
constexpr ResourceId kStrings = -19125;

// The depths of the pop-up's items after Best Depth.
constexpr std::array<uint32_t, 2> kMenuDepths{40, 24};

// Parsing stops at the first character that is not a digit, so "120 KB" gives 120. Text without a
// leading digit, or a number too large for 32 bits, leaves the 0 set here.
uint32_t NumberOf(std::string_view text) {
    uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// Each name covers a band of quality values around a multiple of 256. For example 384 to 639 gives
// item 9, so 512 sits in the middle of its band.
int QualityNameItem(uint32_t quality) {
    if (quality < 128) return 7;
    if (quality < 384) return 8;
    if (quality < 640) return 9;
    return quality < 896 ? 10 : 11;
}

}  // namespace

Result ExportJFIFSettingsDialog(ExportJFIF& self, ClientFilterProc filter, void* refCon) {
    enum Item { kKeepBox = 3, kDepthPopUp = 4, kQualitySlider = 5, kTargetBox = 6, kTargetField = 7 };
    bool canPassThrough = false;
    // A failed call leaves the answer false, which only disables the keep box.
    Ignore(Call(self.target, exporter::CanPassThrough, &canPassThrough));
    // A stored wish to keep the compressed data shows as off when this input does not allow it,
    // and confirming the dialog then stores it as off.
    bool keepCompressed = self.noRecompress && canPassThrough;
    uint32_t depth = self.pixelDepth;
    uint32_t quality = self.quality;
    uint32_t targetSize = self.targetSize;
    bool limitsSize = targetSize != 0;

    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(self.instance, kDialog));
    const auto refresh = [&] {
        HostDlgSetEnabled(dialog, kKeepBox, canPassThrough);
        HostDlgSetValue(dialog, kKeepBox, keepCompressed);
        HostDlgSetValue(dialog, kDepthPopUp, MenuItemFromDepth(kMenuDepths, depth));
        HostDlgSetValue(dialog, kQualitySlider, quality);
        HostDlgSetValue(dialog, kTargetBox, limitsSize);
        HostDlgSetText(dialog, kTargetField, std::to_string(targetSize));
        for (const int item : {kDepthPopUp, kQualitySlider, kTargetBox})
            HostDlgSetEnabled(dialog, item, !keepCompressed);
    };
    refresh();
    // The handlers change only the local copies. When Run gives an error, TRY returns before
    // anything reaches the exporter.
    TRY(dialog.Run([&](int item) {
        switch (item) {
            case kKeepBox: keepCompressed = !keepCompressed; break;
            case kDepthPopUp: depth = DepthFromMenuItem(kMenuDepths, HostDlgGetValue(dialog, item)); break;
            case kQualitySlider: quality = HostDlgGetValue(dialog, item); break;
            case kTargetBox: limitsSize = !limitsSize; break;
            case kTargetField:
                // Typing a size switches the limit on, unless the compressed data is kept and the
                // limit has no use.
                if (!limitsSize && !keepCompressed) limitsSize = true;
                targetSize = NumberOf(HostDlgGetText(dialog, item).View());
                break;
            default: return;
        }
        refresh();
    }));
    self.quality = std::min(quality, kLosslessQuality);
    self.noRecompress = keepCompressed;
    self.pixelDepth = depth;
    // 0 stands for no limit, so a size left in the field with the box off is not stored.
    self.targetSize = limitsSize ? targetSize : 0;
    // With Exif on, a depth of 40 chosen in the pop-up ends up as 24.
    ExportJFIFForceExifDepth(self);
    return kOk;
}

Result ExportJFIFSettingsText(ExportJFIF& self, Handle& text) {
    enum Item { kKeepsCompressed = 1, kDepthLine = 2, kQualityLine = 6, kTargetSizeLine = 12 };
    if (self.noRecompress) return MakeSettingsText(self.instance, kStrings, {{kKeepsCompressed}}, text);
    // Depth 40 picks item 5, 24 or 32 picks item 4, and automatic (0) picks item 3.
    const int depthItem = self.pixelDepth == 40 ? 5 : OneOf(self.pixelDepth, 24, 32) ? 4 : 3;
    return MakeSettingsText(self.instance, kStrings,
                            {{kDepthLine, depthItem},
                             {kQualityLine, QualityNameItem(self.quality)},
                             {kTargetSizeLine, 0, self.targetSize}},
                            text);
}

}  // namespace zv::jfif
