#include "tiff/tag_tables.h"

#include "tiff/directories.h"

namespace zv::tiff {
namespace {

constexpr PassThroughTag kTIFF[] = {
    {33550, kDouble, 3},   // ModelPixelScale
    {34264, kDouble, 16},  // ModelTransformation
    {33922, kDouble, 0},   // ModelTiepoint
    {34735, kShort, 0},    // GeoKeyDirectory
    {34736, kDouble, 0},   // GeoDoubleParams
    {34737, kASCII, 0},    // GeoAsciiParams
    {33920, kDouble, 0},   // IntergraphMatrix
    {274, kShort, 1},      // Orientation
    {301, kShort, 0},      // TransferFunction
    {318, kRational, 2},   // WhitePoint
    {319, kRational, 6},   // PrimaryChromaticities
    {342, kShort, 6},      // TransferRange
    {532, kRational, 0},   // ReferenceBlackWhite
};

constexpr PassThroughTag kExif[] = {
    {40960, kUndefined, 4},    // FlashpixVersion
    {40961, kShort, 1},        // ColorSpace
    {37121, kUndefined, 4},    // ComponentsConfiguration
    {37122, kRational, 1},     // CompressedBitsPerPixel
    {40962, kShortOrLong, 1},  // PixelXDimension
    {40963, kShortOrLong, 1},  // PixelYDimension
    {37500, kUndefined, 0},    // MakerNote
    {37510, kUndefined, 0},    // UserComment
    {40964, kASCII, 13},       // RelatedSoundFile
    {36867, kASCII, 20},       // DateTimeOriginal
    {36868, kASCII, 20},       // DateTimeDigitized
    {37520, kASCII, 0},        // SubsecTime
    {37521, kASCII, 0},        // SubsecTimeOriginal
    {37522, kASCII, 0},        // SubsecTimeDigitized
    {33434, kRational, 1},     // ExposureTime
    {33437, kRational, 1},     // FNumber
    {34850, kShort, 1},        // ExposureProgram
    {34852, kASCII, 0},        // SpectralSensitivity
    {34855, kShort, 0},        // ISOSpeedRatings
    {37377, kSRational, 1},    // ShutterSpeedValue
    {37378, kRational, 1},     // ApertureValue
    {37379, kSRational, 1},    // BrightnessValue
    {37380, kSRational, 1},    // ExposureBiasValue
    {37381, kRational, 1},     // MaxApertureValue
    {37382, kRational, 1},     // SubjectDistance
    {37383, kShort, 1},        // MeteringMode
    {37384, kShort, 1},        // LightSource
    {37385, kShort, 1},        // Flash
    {37386, kRational, 1},     // FocalLength
    {41483, kRational, 1},     // FlashEnergy
    {41486, kRational, 1},     // FocalPlaneXResolution
    {41487, kRational, 1},     // FocalPlaneYResolution
    {41488, kShort, 1},        // FocalPlaneResolutionUnit
    {41492, kShort, 2},        // SubjectLocation
    {41493, kRational, 1},     // ExposureIndex
    {41495, kShort, 1},        // SensingMethod
    {41728, kUndefined, 1},    // FileSource
    {41729, kUndefined, 1},    // SceneType
    {41985, kShort, 1},        // CustomRendered
    {41986, kShort, 1},        // ExposureMode
    {41987, kShort, 1},        // WhiteBalance
    {41988, kRational, 1},     // DigitalZoomRatio
    {41989, kShort, 1},        // FocalLengthIn35mmFilm
    {41990, kShort, 1},        // SceneCaptureType
    {41991, kShort, 1},        // GainControl
    {41992, kShort, 1},        // Contrast
    {41993, kShort, 1},        // Saturation
    {41994, kShort, 1},        // Sharpness
    {41996, kShort, 1},        // SubjectDistanceRange
    {37396, kShort, 0},        // SubjectArea
    {42016, kASCII, 33},       // ImageUniqueID
};

constexpr PassThroughTag kGPS[] = {
    {0, kByte, 4},       // GPSVersionID
    {1, kASCII, 2},      // GPSLatitudeRef
    {2, kRational, 3},   // GPSLatitude
    {3, kASCII, 2},      // GPSLongitudeRef
    {4, kRational, 3},   // GPSLongitude
    {5, kByte, 1},       // GPSAltitudeRef
    {6, kRational, 1},   // GPSAltitude
    {7, kRational, 3},   // GPSTimeStamp
    {8, kASCII, 0},      // GPSSatellites
    {9, kASCII, 2},      // GPSStatus
    {10, kASCII, 2},     // GPSMeasureMode
    {11, kRational, 1},  // GPSDOP
    {12, kASCII, 2},     // GPSSpeedRef
    {13, kRational, 1},  // GPSSpeed
    {14, kASCII, 2},     // GPSTrackRef
    {15, kRational, 1},  // GPSTrack
    {16, kASCII, 2},     // GPSImgDirectionRef
    {17, kRational, 1},  // GPSImgDirection
    {18, kASCII, 0},     // GPSMapDatum
    {19, kASCII, 2},     // GPSDestLatitudeRef
    {20, kRational, 3},  // GPSDestLatitude
    {21, kASCII, 2},     // GPSDestLongitudeRef
    {22, kRational, 3},  // GPSDestLongitude
    {23, kASCII, 2},     // GPSDestBearingRef
    {24, kRational, 1},  // GPSDestBearing
    {25, kASCII, 2},     // GPSDestDistanceRef
    {26, kRational, 1},  // GPSDestDistance
};

}  // namespace

const std::span<const PassThroughTag> kTIFFPassThroughTags = kTIFF;
const std::span<const PassThroughTag> kExifPassThroughTags = kExif;
const std::span<const PassThroughTag> kGPSPassThroughTags = kGPS;

}  // namespace zv::tiff
