/*
 * Gives importers checked reads into new handles, image descriptions with common defaults, and a
 * reversed grey table.
 */
#include "frame/importer_support.h"

#include "frame/host/imaging.h"

namespace zv {

Result ReadDataToHandle(const ImporterStorage& self, uint64_t offset, uint64_t size, Handle* out) {
    *out = nullptr;
    uint32_t dataSize = 0;
    TRY(Call(self.base, importer::GetDataOffsetAndSize, nullptr, &dataSize));
    // Comparing with what remains avoids the overflow of offset + size: with 100 bytes of data,
    // offset 90 allows a size of 10 but not 11.
    if (offset > dataSize || size > dataSize - offset) return kEndOfData;

    OwnedHandle block;
    TRY(HostMemNewBlock(size, block.Out()));
    TRY(CallImporterReadData(self, offset, ContentsOf(block)));
    *out = block.Release();
    return kOk;
}

ImageDesc DescribeImage(FourCC codecType, int width, int height, DepthCode depth) {
    CodecInfoRecord info;
    // A failed lookup costs only the codec's name, so it does not stop the description.
    Ignore(HostImgGetCodecInfo(codecType, &info));
    return {.codecType = codecType,
            .vendorCode = kLibraryVendor,
            .spatialQ = kLosslessQuality,
            .width = static_cast<int16_t>(width),
            .height = static_cast<int16_t>(height),
            .codecName = info.name,
            .depth = depth};
}

Result MakeBlackFirstGreys(OwnedColorTable& out) {
    TRY(HostDrawGetColorTable(40, out.Out()));
    auto& entries = out->entries;
    // Stops halfway, since going on would swap each pair back; of 256 entries, the last swap is
    // 127 with 128.
    for (size_t i = 0; i < entries.size() / 2; ++i)
        std::swap(entries[i].rgb, entries[entries.size() - 1 - i].rgb);
    // The colours have changed, so the table must not share a seed with the host's unreversed
    // greys.
    out->seed = HostDrawNewColorSeed();
    return kOk;
}

}  // namespace zv
