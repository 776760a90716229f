#include "frame/exporter_support.h"

#include "frame/dialog_frame.h"

namespace zv {
namespace {

constexpr int kAutomaticDepthItem = 1;
constexpr int kFirstDepthItem = 3;
constexpr std::array<uint32_t, 9> kMenuDepths{1, 34, 2, 36, 4, 40, 8, 24, 32};
constexpr size_t kSmallestCopyBuffer = 1024;
constexpr int kCopyBufferTries = 100;

}  // namespace

Result SetExportResolution(ResolutionSetting& self, Fixed horizontal, Fixed vertical) {
    self.resolution = Resolution{horizontal, vertical};
    return kOk;
}

Result GetExportResolution(ResolutionSetting& self, Fixed* horizontal, Fixed* vertical) {
    if (!horizontal && !vertical) return kBadParameter;
    const Resolution resolution = self.resolution.value_or(Resolution{});
    StoreIfWanted(horizontal, resolution.horizontal);
    StoreIfWanted(vertical, resolution.vertical);
    return kOk;
}

Result SetExportColorProfile(ProfileSetting& self, Handle profile) {
    return KeepCopy(self.colorProfile, profile);
}

Result GetExportColorProfile(ProfileSetting& self, Handle& out) {
    return HandOutCopy(self.colorProfile, out);
}

Result ExportUseCompressorDefault(TargetedStorage& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [](AtomContainer) { return kOk; });
}

Result GetCompressedInputDesc(const TargetedStorage& self, OwnedDesc& out) {
    out.Reset();
    bool isCompressed = false;
    TRY(Call(self.target, exporter::InputIsCompressedData, &isCompressed));
    if (!isCompressed) return kOk;
    return Call(self.target, exporter::GetInputImageDesc, out.Out());
}

Result AllocateCopyBuffer(size_t wanted, HostArray<uint8_t>& buffer) {
    const size_t smallest = std::clamp<size_t>(wanted, 1, kSmallestCopyBuffer);
    size_t size = std::max(wanted, smallest);
    for (int tries = 0; tries < kCopyBufferTries; ++tries, size = std::max(size / 2, smallest)) {
        if (buffer.Allocate(size) == kOk) return kOk;
    }
    return kOutOfMemory;
}

Result FixSettingsDepth(AtomContainer settings, TargetedStorage& self,
                        DepthCode (*nearest)(PixelFormat source)) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    SpatialSettings spatial;
    TRY(ReadSpatialSettings(video, &spatial));
    if (spatial.depth != 0) return kOk;

    PixelFormat depth = 24;
    TRY(Allow(kBadSelector, Call(self.target, exporter::GetSourceDepth, &depth)));
    spatial.depth = nearest(depth);
    return WriteSpatialSettings(video, spatial);
}

Result ExportPNGFixSettingsDepth(AtomContainer settings, TargetedStorage& self) {
    return FixSettingsDepth(settings, self, [](PixelFormat depth) -> DepthCode {
        return IsIndexedDepth(depth) || IsGreyDepth(depth) || depth == 32 ? DepthOfFormat(depth) : 24;
    });
}

uint32_t DepthFromMenuItem(std::span<const uint32_t> depths, int item) {
    const size_t index = item - kFirstDepthItem;
    return index < depths.size() ? depths[index] : 0;
}

int MenuItemFromDepth(std::span<const uint32_t> depths, uint32_t depth) {
    const auto found = std::ranges::find(depths, depth);
    return found != depths.end() ? kFirstDepthItem + int(found - depths.begin()) : kAutomaticDepthItem;
}

Result RunDepthDialog(ComponentInstance instance, ResourceId id, std::span<const uint32_t> depths,
                      ClientFilterProc filter, void* refCon, uint32_t& depth) {
    enum Item { kDepthPopUp = 3 };
    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(instance, id));
    HostDlgSetValue(dialog, kDepthPopUp, MenuItemFromDepth(depths, depth));
    TRY(dialog.Run());
    depth = DepthFromMenuItem(depths, HostDlgGetValue(dialog, kDepthPopUp));
    return kOk;
}

uint32_t DepthFromMenuItem(int item) {
    return DepthFromMenuItem(kMenuDepths, item);
}

int MenuItemFromDepth(uint32_t depth) {
    return MenuItemFromDepth(kMenuDepths, depth == 33 ? 1 : depth);
}

int DepthNameItem(uint32_t depth) {
    switch (depth) {
        case 1:
        case 33: return 5;
        case 34: return 6;
        case 2: return 7;
        case 36: return 8;
        case 4: return 9;
        case 40: return 10;
        case 8: return 11;
        case 16: return 12;
        case 24: return 13;
        case 32: return 14;
        default: return 2;
    }
}

}  // namespace zv
