// The encoding driver of JP2Comp: it has the kit write a JP2 file of the source pixels, and cuts that file
// into the header box and the code-stream box.
#pragma once

#include <vector>

#include "frame/owners.h"
#include "frame/pixel_rows.h"

namespace zv::jp2 {

struct CompressJob {
    ConstPixelRows rows;  // from the first pixel: grey bytes, or ARGB
    int components = 0;   // 1, 3 or 4
    int width = 0;
    int height = 0;
    int tileWidth = 0;  // below 16 in either: no tiles
    int tileHeight = 0;
    uint32_t quality = 512;
    bool reversible = false;
    uint32_t targetSize = 0;
    int layerCount = 4;
};

// Writes the JP2 file into `output` and answers its size. What does not fit the buffer is kCodecFailed.
Result JP2K_Compress(const CompressJob& job, MutableBytes output, size_t* totalSize);

// The byte target of each layer: the last from the quality or the target size (none for lossless), the
// lower ones spaced as the layers' slope thresholds are.
std::vector<uint64_t> JP2AssignLayerBytes(uint32_t quality, uint32_t targetSize, uint64_t pixels,
                                          int layerCount);
std::vector<uint16_t> JP2AssignLayerThresholds(int layerCount, uint32_t quality);

// Moves the code-stream box of the JP2 file in `buffer` to its start, and copies the header box out of it.
// `codestreamSize` counts the code-stream box with its header.
Result SplitJP2(MutableBytes buffer, HostArray<uint8_t>* header, size_t* codestreamSize);

}  // namespace zv::jp2
