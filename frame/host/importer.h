// The selectors of graphics importers. What a getter hands out, the caller owns; a port stays its owner's.
#pragma once

#include "frame/host/atoms.h"
#include "frame/host/codec.h"
#include "frame/host/user_data.h"

namespace zv {

inline constexpr FourCC kImporterType = "grip"_cc;

namespace importer {
inline constexpr Selector<1, Handle, FourCC> SetDataRef;
inline constexpr Selector<2, Handle*, FourCC*> GetDataRef;
inline constexpr Selector<7, ImageDescHandle*> GetImageDesc;
inline constexpr Selector<8, uint32_t*, uint32_t*> GetDataOffsetAndSize;
// (buffer, offset, size), counted from the data reference's offset. A short read gives the bytes there are,
// and kEndOfData.
inline constexpr Selector<9, uint8_t*, uint32_t, uint32_t> ReadData;
inline constexpr Selector<10, Region> SetClipRegion;
inline constexpr Selector<11, Region*> GetClipRegion;
inline constexpr Selector<12, const HostRect*> SetSourceRect;
inline constexpr Selector<13, HostRect*> GetSourceRect;
inline constexpr Selector<14, HostRect*> GetFullBounds;
inline constexpr Selector<15> Draw;
inline constexpr Selector<16, Port, Device> SetDrawTarget;  // null: the current port
inline constexpr Selector<17, Port*, Device*> GetDrawTarget;
inline constexpr Selector<18, const HostMatrix*> SetMatrix;
inline constexpr Selector<19, HostMatrix*> GetMatrix;
inline constexpr Selector<23, GraphicsMode> SetGraphicsMode;
inline constexpr Selector<24, GraphicsMode*> GetGraphicsMode;
inline constexpr Selector<26, const ProgressHook*> SetProgressCallback;
inline constexpr Selector<28, uint32_t, uint32_t> SetDataRefOffsetAndLimit;
inline constexpr Selector<30, Handle*, FourCC*> GetImageDataRef;  // of image data that lies in another file
inline constexpr Selector<31, bool*> Validate;
inline constexpr Selector<32, UserData> GetMetadata;
inline constexpr Selector<33, AtomContainer*> MIMETypes;
inline constexpr Selector<43, uint32_t*> ImageCount;
inline constexpr Selector<44, uint32_t> SetImageIndex;
inline constexpr Selector<45, uint32_t*> GetImageIndex;
inline constexpr Selector<48, int64_t, int64_t> SetDataRefOffsetAndLimit64;
inline constexpr Selector<49, int64_t*, int64_t*> GetDataRefOffsetAndLimit64;
inline constexpr Selector<50, HostMatrix*> DefaultMatrix;
inline constexpr Selector<52, GraphicsMode*, HostRGB*> DefaultGraphicsMode;
inline constexpr Selector<53, HostRect*> DefaultSourceRect;
inline constexpr Selector<54, Handle*> GetColorProfile;  // null when there is none
inline constexpr Selector<56, HostRect*> GetDrawBounds;
inline constexpr Selector<57, uint32_t> SetFlags;
inline constexpr Selector<58, uint32_t*> GetFlags;
inline constexpr Selector<72, bool*>
    GetDrawOptionFlag;  // set when drawing needs more than the importer's data
inline constexpr Selector<74, uint8_t> SetStoredFlagByte;
inline constexpr Selector<75, uint8_t*> GetStoredFlagByte;
}  // namespace importer

}  // namespace zv
