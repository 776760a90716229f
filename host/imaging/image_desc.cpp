// An attached colour table is the host's own extension 'clut': red, green and blue words for each entry.
#include "frame/host/image_desc.h"

#include <new>
#include <optional>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "frame/host/imaging.h"
#include "frame/owners.h"
#include "host/drawing/color_table.h"

namespace zv {
namespace {

constexpr FourCC kColorTableExtension = "clut"_cc;
constexpr size_t kExtensionHeaderSize = 8;
constexpr size_t kStoredColorSize = 6;

// Calls `visit(type, payload)` for each extension.
template <class Visit>
Result WalkExtensions(ImageDescHandle desc, Visit visit) {
    const Bytes block = ContentsOf(desc);
    // The block must hold the fixed record before descSize can be read from it, and descSize must
    // then lie between that record and the block's end.
    if (block.size() < sizeof(ImageDesc)) return kBadImageDesc;
    if (desc->descSize < int{sizeof(ImageDesc)} || desc->descSize > std::ssize(block)) return kBadImageDesc;

    ByteReader reader(block.first(desc->descSize).subspan(sizeof(ImageDesc)));
    while (!reader.AtEnd()) {
        const uint32_t size = reader.U32();
        const FourCC type = reader.U32();
        // The stored size includes the header, so 6 bytes of payload are stored as 14. A size
        // below 8 would wrap round in the subtraction below.
        if (size < kExtensionHeaderSize) return kBadImageDesc;
        const Bytes payload = reader.Take(size - kExtensionHeaderSize);
        TRY(reader.Status(kBadImageDesc));
        // The payload is a view into the block, so it is good only until the block is resized or
        // freed.
        visit(type, payload);
    }
    return kOk;
}

// Swapping is its own inverse, so one function serves both directions. Only the fixed record
// changes; extensions are left as they are. A new multi-byte field has to join this list.
Result SwapRecord(ImageDescHandle desc) {
    if (HostMemBlockSize(desc) < sizeof(ImageDesc)) return kBadImageDesc;
    if constexpr (std::endian::native == std::endian::little) {
        const auto swap = [](auto&... fields) { ((fields = SwapBytes(fields)), ...); };
        ImageDesc& d = *desc;
        swap(d.descSize, d.codecType, d.reserved1, d.reserved2, d.dataRefSlot, d.codecVersion,
             d.codecRevision, d.vendorCode, d.temporalQ, d.spatialQ, d.width, d.height, d.horizRes, d.vertRes,
             d.dataSize, d.frameTotal, d.depth, d.colorTableId);
    }
    return kOk;
}

Result ReadColorTable(Bytes stored, ColorTableHandle* out) {
    const size_t count = stored.size() / kStoredColorSize;
    // Accepts 1 to 256 whole entries: 96 bytes make 16 colours, while 97 bytes are refused.
    if (count == 0 || count > 256 || stored.size() % kStoredColorSize != 0) return kBadImageDesc;
    TRY(HostDrawNewColorTable(count, out));
    ByteReader reader(stored);
    for (size_t i = 0; i < count; ++i) (*out)->entries[i].rgb = reader.RGB();
    return kOk;
}

}  // namespace

// Whatever descSize the caller's fields hold, the new description gets the size of the bare
// record, since no extension is copied.
Result HostImgDescNew(const ImageDesc& fields, ImageDescHandle* out) {
    *out = nullptr;
    Handle block = nullptr;
    TRY(HostMemNewBlock(sizeof fields, &block));
    (new (block->data) ImageDesc(fields))->descSize = sizeof fields;
    *out = ImageDescHandle(block);
    return kOk;
}

// Walks the extensions with a visitor that does nothing, so only the structure is tested, not what
// the payloads mean.
Result HostImgDescCheck(ImageDescHandle desc) {
    return WalkExtensions(desc, [](FourCC, Bytes) {});
}

Result HostImgDescDuplicate(ImageDescHandle desc, ImageDescHandle* out) {
    *out = nullptr;
    TRY(HostImgDescCheck(desc));
    Handle copy = nullptr;
    TRY(HostMemDuplicateBlock(desc, &copy));
    *out = ImageDescHandle(copy);
    return kOk;
}

Result HostImgDescForPixMap(const PixMap& map, ImageDescHandle* out) {
    *out = nullptr;
    // The owner frees the half-built description if a later step fails; `out` gets it only at the
    // end.
    OwnedDesc desc;
    TRY(HostImgDescNew({.codecType = "raw "_cc,
                        .spatialQ = kLosslessQuality,
                        .width = static_cast<int16_t>(map.frameRect.Width()),
                        .height = static_cast<int16_t>(map.frameRect.Height()),
                        .horizRes = map.horizRes,
                        .vertRes = map.vertRes,
                        .dataSize = static_cast<int32_t>(int64_t{map.rowBytes} * map.frameRect.Height()),
                        .depth = DepthOfFormat(map.Format())},
                       desc.Out()));
    if (IsIndexedDepth(desc->depth) && map.colorTable) TRY(HostImgDescSetColorTable(desc, map.colorTable));
    *out = desc.Release();
    return kOk;
}

// Appends without looking for an extension of the same type. The payload must not lie in this
// description's own block, which is resized before the payload is read.
Result HostImgDescAddExtension(ImageDescHandle desc, Bytes payload, FourCC type) {
    TRY(HostImgDescCheck(desc));
    const size_t offset = desc->descSize;
    const size_t size = kExtensionHeaderSize + payload.size();
    // The new extension starts at descSize, so the block ends exactly with it and bytes that lay
    // beyond descSize are not kept. A descSize of 100 and a payload of 6 bytes give 114.
    TRY(HostMemSetBlockSize(desc, offset + size));
    const MutableBytes extension = ContentsOf(desc).subspan(offset);
    std::ranges::copy(FieldWriter<kExtensionHeaderSize>().U32(size).U32(type).Written(), extension.begin());
    std::ranges::copy(payload, extension.begin() + kExtensionHeaderSize);
    desc->descSize = static_cast<int32_t>(offset + size);
    return kOk;
}

Result HostImgDescGetExtension(ImageDescHandle desc, FourCC type, Bytes* payload) {
    std::optional<Bytes> found;
    TRY(WalkExtensions(desc, [&](FourCC candidate, Bytes bytes) {
        // The first match wins, but the walk goes on, so damage behind it is still reported.
        if (candidate == type && !found) found = bytes;
    }));
    *payload = found.value_or(Bytes{});
    return found ? kOk : kItemMissing;
}

Result HostImgDescRemoveExtension(ImageDescHandle desc, FourCC type) {
    Bytes payload;
    TRY(HostImgDescGetExtension(desc, type, &payload));
    const size_t size = kExtensionHeaderSize + payload.size();
    // The payload's address less the header gives where the extension starts in the block. Only
    // the first extension of the type is removed.
    TRY(HostMemReplaceBytes(desc, payload.data() - kExtensionHeaderSize - ContentsOf(desc).data(), size, {}));
    desc->descSize -= static_cast<int32_t>(size);
    return kOk;
}

Result HostImgDescSetColorTable(ImageDescHandle desc, ColorTableHandle table) {
    if (!table || table->Count() == 0) return kBadParameter;
    FieldWriter<256 * kStoredColorSize> stored;
    for (size_t i = 0; i < table->Count(); ++i) stored.RGB(table->entries[i].rgb);
    // The old table has to go first, because a lookup finds the first one and would never reach a
    // new one behind it. Having none to remove is no error.
    TRY(Allow(kItemMissing, HostImgDescRemoveExtension(desc, kColorTableExtension)));
    TRY(HostImgDescAddExtension(desc, stored, kColorTableExtension));
    desc->colorTableId = -1;
    return kOk;
}

// An attached table comes first, then the standard one for grey and 1-bit depths, then the one
// that colorTableId names. If none applies the result is kOk with a null table, so callers must
// test the handle.
Result HostImgDescGetColorTable(ImageDescHandle desc, ColorTableHandle* out) {
    *out = nullptr;
    Bytes stored;
    const Result attached = HostImgDescGetExtension(desc, kColorTableExtension, &stored);
    if (attached == kOk) return ReadColorTable(stored, out);
    TRY(Allow(kItemMissing, attached));
    if (IsGreyDepth(desc->depth) || desc->depth == 1) return HostDrawGetColorTable(desc->depth, out);
    return host::StandardColorTable(desc->colorTableId) ? HostDrawGetColorTable(desc->colorTableId, out)
                                                        : kOk;
}

// Afterwards the fields are no longer in native order on a little-endian machine, so the other
// functions here cannot read the description until it is swapped back.
Result HostUtilDescToBigEndian(ImageDescHandle desc) {
    return SwapRecord(desc);
}

Result HostUtilDescFromBigEndian(ImageDescHandle desc) {
    // The check reads native sizes, so the swap comes first. If the check fails, the record stays
    // swapped.
    TRY(SwapRecord(desc));
    return HostImgDescCheck(desc);
}

Result HostImgNewOffscreenForPict(Port* out, ImageDescHandle desc) {
    *out = nullptr;
    OwnedColorTable table;
    TRY(HostImgDescGetColorTable(desc, table.Out()));
    TRY(HostImgNewOffscreen(out, desc->depth, desc->Bounds(), table));
    (*out)->pixMap.horizRes = desc->horizRes;
    (*out)->pixMap.vertRes = desc->vertRes;
    return kOk;
}

}  // namespace zv
