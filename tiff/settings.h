// The TIFF codec's settings container, which the TIFF exporter and the JFIF exporter fill too.
#pragma once

#include "frame/settings.h"

namespace zv::tiff {

inline constexpr FourCC kCodecType = "tiff"_cc;

inline constexpr uint32_t kNoCompression = 1;
inline constexpr uint32_t kPackBitsCompression = 32773;

inline constexpr FourCC kByteOrderAtom = "tife"_cc;  // 1 byte: 0 big-endian, 1 little-endian
inline constexpr FourCC kCompressionAtom = "tifc"_cc;
inline constexpr FourCC kProfileAtom = "iccp"_cc;
inline constexpr FourCC kMetadataAtom = "meta"_cc;  // a flattened user-data list
inline constexpr FourCC kExifAtom = "exif"_cc;
inline constexpr FourCC kThumbnailInfoAtom = "titi"_cc;
inline constexpr FourCC kThumbnailAtom = "tith"_cc;
inline constexpr FourCC kJPEGThumbnailVersionAtom = "jpti"_cc;
inline constexpr FourCC kJPEGThumbnailAtom = "jpth"_cc;

inline constexpr uint8_t kBigEndianByte = 0;
inline constexpr uint8_t kLittleEndianByte = 1;

// The size and layout of an uncompressed RGB thumbnail, stored as five big-endian words.
struct TIFFThumbnailInfo {
    uint32_t version = 0;  // 1
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;  // 24
    uint32_t rowBytes = 0;
};

// What a container may hold. Each member is read only where the caller asks for it, and keeps the value it
// was given when its atom is missing or ignored.
struct TIFFSettingsOut {
    uint8_t* byteOrder = nullptr;
    uint32_t* compression = nullptr;
    OwnedHandle* profile = nullptr;  // replaced, by nothing when the atom is empty
    OwnedUserData* metadata = nullptr;
    uint32_t* metadataBytes = nullptr;
    uint8_t* exif = nullptr;
    TIFFThumbnailInfo* thumbnailInfo = nullptr;  // with thumbnail
    OwnedHandle* thumbnail = nullptr;
    OwnedHandle* jpegThumbnail = nullptr;  // with jpegThumbnailVersion
    uint32_t* jpegThumbnailVersion = nullptr;
};

// A null or empty container holds nothing; one shorter than its header, or of another root type, gives
// kBadParameter.
Result TIFF_CDReadSettings(Handle settings, const TIFFSettingsOut& out);

uint32_t TIFFCompressionFromMenuItem(int item);
int TIFFMenuItemFromCompression(uint32_t compression);

}  // namespace zv::tiff
