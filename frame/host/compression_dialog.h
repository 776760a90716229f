// The host's standard compression dialog ('scdi'/'imag'): it keeps the settings with which images are
// compressed, offers them in a dialog without a window, and compresses pixels and pictures with them.
#pragma once

#include "frame/host/atoms.h"
#include "frame/host/image_desc.h"
#include "frame/host/pictures.h"

namespace zv {

inline constexpr ComponentKind kCompressionDialog{"scdi"_cc, "imag"_cc};

// The settings that GetInfo and SetInfo take, by type; each value is the record behind the pointer.
inline constexpr FourCC kSpatialInfo = "sptl"_cc;        // SpatialSettings
inline constexpr FourCC kTemporalInfo = "tprl"_cc;       // TemporalSettings
inline constexpr FourCC kPreferenceInfo = "pref"_cc;     // uint32_t flags, kFirstPreference at first
inline constexpr FourCC kCompressFlagsInfo = "cflg"_cc;  // uint32_t flags
inline constexpr FourCC kCodecTypeListInfo = "ctyl"_cc;  // Handle of big-endian codec types, or null for all

// The 'pref' flag that a new dialog has set. The dialog acts on none of its flags; the settings that the
// picture components hand out never carry this one.
inline constexpr uint32_t kFirstPreference = 0x1;

// 'sptl': the codec and how it compresses. A settings atom holds its 14 bytes field by field.
struct SpatialSettings {
    FourCC codecType = 0;
    Component codec = kNoComponent;
    DepthCode depth = 0;
    uint32_t spatialQuality = kLosslessQuality;
};

struct TemporalSettings {
    uint32_t temporalQuality = 0;
    Fixed frameRate = 0;
    int32_t keyFrameRate = 0;
};

// 'cflg': recompress every image of a picture, also those of the chosen codec already.
inline constexpr uint32_t kForceRecompress = 0x10;

namespace compression_dialog {
inline constexpr Selector<1, FourCC, void*> GetInfo;
inline constexpr Selector<2, FourCC, const void*> SetInfo;
inline constexpr Selector<3, AtomContainer*> GetSettings;
inline constexpr Selector<4, AtomContainer> SetSettings;
// (picture, rectangle or null for its frame, flags)
inline constexpr Selector<5, Picture, const HostRect*, int16_t> SetTestPicture;
// (picture, motion): the settings become those that suit the picture: 'raw ' at its depth.
inline constexpr Selector<7, Picture, int16_t> DefaultsFromPicture;
inline constexpr Selector<8> RunDialog;  // 0 when confirmed, kUserCancelled
// (out offscreen, rectangle, flags): at the depth that the settings name.
inline constexpr Selector<9, Port*, const HostRect*, uint32_t> NewOffscreen;
// (pixels, rectangle, out description, out data)
inline constexpr Selector<10, const PixMap*, const HostRect*, ImageDescHandle*, Handle*> CompressPixmap;
// (picture, handle that gets the recompressed picture)
inline constexpr Selector<11, Picture, Handle> RecompressPicture;
inline constexpr Selector<12, Handle*> SettingsText;
}  // namespace compression_dialog

}  // namespace zv
