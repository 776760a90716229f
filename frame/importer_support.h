// What the graphics importers have in common.
#pragma once

#include "frame/host/importer.h"
#include "frame/shared_bodies.h"

namespace zv {

// Fills the buffer from the importer's data; kEndOfData when the data ends first.
inline Result CallImporterReadData(const TargetedStorage& self, uint64_t offset, MutableBytes buffer) {
    if (offset + buffer.size() > UINT32_MAX) return kEndOfData;
    return Call(self.target, importer::ReadData, buffer.data(), offset, buffer.size());
}

// Reads `size` bytes into a new handle, which is made only once the data is known to hold them.
Result ReadDataToHandle(const ImporterStorage& self, uint64_t offset, uint64_t size, Handle* out);

// The fields that importers give all their descriptions: the library's vendor code, lossless quality, 72 dpi
// and the name of the codec, where the host knows it.
ImageDesc DescribeImage(FourCC codecType, int width, int height, DepthCode depth);

// The host's 256 greys in the other order, with 0 for black, as the files of several formats have them.
Result MakeBlackFirstGreys(OwnedColorTable& out);

}  // namespace zv
