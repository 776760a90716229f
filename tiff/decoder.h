// The decompressing half of TIFF_CD.
#pragma once

#include "frame/host/codec.h"
#include "tiff/codec.h"

namespace zv::tiff {

// Declares three decoder entry points that share the codec state in self; the first two also work
// on one BandDecodeParams.
Result TIFF_CDPrepareDecompress(TIFFCodecInstance& self, BandDecodeParams& params);
Result TIFF_CDBandDecompress(TIFFCodecInstance& self, BandDecodeParams& params);
Result TIFF_CDCompareDescriptions(TIFFCodecInstance& self, ImageDescHandle desc, bool& equivalent);

}  // namespace zv::tiff
