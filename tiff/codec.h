// TIFF_CD, the TIFF compressor and decompressor. Its compressed data is always a whole TIFF file.
#pragma once

#include "frame/storage.h"
#include "tiff/settings.h"
#include "tiff/writer.h"

namespace zv::tiff {

struct TIFFCodecInstance : ComponentStorageHeader {
    // What the writer is asked for; LoadSettings and the dialog change it.
    uint32_t compressionSetting = kPackBitsCompression;
    uint32_t bigEndianOutput = 1;
    OwnedHandle iccProfile;
    OwnedUserData metadataList;
    uint32_t metadataBytes = 0;  // of the flattened list
    uint32_t exifFlag = 0;       // non-zero: Exif and GPS directories and a JPEG thumbnail
    OwnedHandle rgbThumbnail;
    TIFFThumbnailInfo rgbThumbnailInfo;
    OwnedHandle jpegThumbnail;
    uint32_t jpegThumbnailVersion = 0;

    // What PrepareDecompress learnt from the description.
    OwnedHandle decodeColourSpaceRecord;
    uint32_t decodeTileWidth = 0;
    uint32_t decodeTileHeight = 0;
    uint32_t decodeRowsPerStrip = 0;
    int32_t decodeDepth = 0;
    PixelFormat decodeColourSpace = "rgb "_cc;
    uint32_t decodePlanar = 0;
    uint32_t decodeImageIndex = 1;

    TIFFWriter writer;
};

// The room the writer needs beyond the pixels.
uint32_t TIFFWriterSizeEstimate(const TIFFCodecInstance& self);

}  // namespace zv::tiff
