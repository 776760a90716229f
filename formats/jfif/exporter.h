// ExportJFIF keeps the options. The base exporter drives the export: the host's JPEG compressor makes the
// data, or the input's JPEG stream passes through with segments of the exporter's own.
#pragma once

#include "frame/exporter_support.h"
#include "frame/metadata_setting.h"
#include "frame/thumbnail.h"

namespace zv::jfif {

struct ExportJFIF : ExporterStorage, ResolutionSetting, ProfileSetting, MetadataSetting, ThumbnailSetting {
    bool noRecompress = false;
    bool exifOn = false;
    uint8_t exifByteOrder = 0;  // the TIFF codec's: 0 "MM", 1 "II"
    bool copyUserMarkers = false;
    uint32_t pixelDepth = 0;  // 0 automatic, 24 or 40
    uint32_t quality = kNormalQuality;
    uint32_t targetSize = 0;
    OwnedHandle codecExtra;  // handed on to the compressor unchanged
};

// With Exif the file is always in colour.
void ExportJFIFForceExifDepth(ExportJFIF& self);

// Whether the TIFF codec, which writes the Exif block, is there.
bool FindTIFFCompressor();

// The TIFF structure of the Exif segment, with its thumbnail.
Result JFIFMakeExifBlock(ExportJFIF& self, OwnedHandle& out);

Result ExportJFIFPassThrough(ExportJFIF& self);

Result ExportJFIFSettingsDialog(ExportJFIF& self, ClientFilterProc filter, void* refCon);
Result ExportJFIFSettingsText(ExportJFIF& self, Handle& text);

}  // namespace zv::jfif
