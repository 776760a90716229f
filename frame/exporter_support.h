// What the format exporters have in common. A storage takes on a setting by deriving from its record.
#pragma once

#include <optional>

#include "frame/host/exporter.h"
#include "frame/settings.h"
#include "frame/shared_bodies.h"

namespace zv {

// The creator of most files that the library writes.
inline constexpr FourCC kViewerCreator = "vizr"_cc;

template <FourCC type, FourCC creator = kViewerCreator>
Result AnswerTypeAndCreator(ComponentStorageHeader&, FourCC* typeOut, FourCC* creatorOut) {
    if (!typeOut && !creatorOut) return kBadParameter;
    StoreIfWanted(typeOut, type);
    StoreIfWanted(creatorOut, creator);
    return kOk;
}

struct ResolutionSetting {
    std::optional<Resolution> resolution;  // none: the input's
};

Result SetExportResolution(ResolutionSetting& self, Fixed horizontal, Fixed vertical);
Result GetExportResolution(ResolutionSetting& self, Fixed* horizontal, Fixed* vertical);

struct ProfileSetting {
    OwnedHandle colorProfile;
};

Result SetExportColorProfile(ProfileSetting& self, Handle profile);
Result GetExportColorProfile(ProfileSetting& self, Handle& out);

// Answers yes, and with the target's settings, which `complete` then adds to.
template <class Complete>
Result UseCompressorWith(TargetedStorage& self, bool* yes, AtomContainer* out, Complete complete) {
    if (!yes && !out) return kBadParameter;
    StoreIfWanted(yes, true);
    if (!out) return kOk;
    OwnedContainer settings;
    TRY(Call(self.target, exporter::GetSettings, settings.Out()));
    TRY(complete(settings.Get()));
    *out = settings.Release();
    return kOk;
}

Result ExportUseCompressorDefault(TargetedStorage& self, bool* yes, AtomContainer* out);

// The description of the input when that is compressed data, for an exporter to say whether it can pass it
// through; none otherwise.
Result GetCompressedInputDesc(const TargetedStorage& self, OwnedDesc& out);

// A buffer for copying the input through: `wanted` bytes, or while they cannot be had half as many, never
// fewer than 1024 (nor than `wanted`), in at most 100 tries. kOutOfMemory when none could be had.
Result AllocateCopyBuffer(size_t wanted, HostArray<uint8_t>& buffer);

// Turns an automatic depth in the settings into what `nearest` makes of the source's depth: a depth that the
// format holds.
Result FixSettingsDepth(AtomContainer settings, TargetedStorage& self,
                        DepthCode (*nearest)(PixelFormat source));

// Turns an automatic depth in the settings into the source's, or into 24 where PNG and TIFF have no such
// depth.
Result ExportPNGFixSettingsDepth(AtomContainer settings, TargetedStorage& self);

// A depth pop-up: Best Depth (the automatic depth 0), a separator, then an item for each of `depths`. A depth
// without an item of its own shows as Best Depth.
uint32_t DepthFromMenuItem(std::span<const uint32_t> depths, int item);
int MenuItemFromDepth(std::span<const uint32_t> depths, uint32_t depth);

// A settings dialog whose only control is such a pop-up, item 3. OK keeps the depth that it shows.
Result RunDepthDialog(ComponentInstance instance, ResourceId id, std::span<const uint32_t> depths,
                      ClientFilterProc filter, void* refCon, uint32_t& depth);

// The depth pop-up of the PNG and TIFF dialogs.
uint32_t DepthFromMenuItem(int item);
int MenuItemFromDepth(uint32_t depth);

// The item that names a depth in an exporter's string list; the lists all number them alike.
int DepthNameItem(uint32_t depth);

// The row of a setter whose exporter keeps its settings to a rule: `set` stores, then `rule` runs.
template <auto set, auto rule, class Storage, class... Arguments>
Result SetThenApplyRule(Storage& self, Arguments... arguments) {
    TRY(set(self, arguments...));
    rule(self);
    return kOk;
}

inline Result WriteOutput(const TargetedStorage& self, Bytes bytes) {
    return Call(self.target, exporter::WriteOutputData, bytes.data(), bytes.size());
}

}  // namespace zv
