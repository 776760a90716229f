/*
 * Reads the bitmaps and pixel maps stored in a picture into offscreens. ReadLayout takes the
 * header and settles how the rows are packed; ReadRows then makes the offscreen and, for each row,
 * has ReadRow unpack it and StoreRow spread it into pixels. ReadPixels reads the placement, mode
 * and mask between header and rows, while a pattern has none of these. All of them advance the
 * same reader, so the calls must keep the order in which the data is stored.
 */
#include "host/pictures/stored_pixels.h"

#include "frame/bytes/packbits.h"
#include "frame/pixel_convert.h"
#include "frame/pixel_rows.h"
#include "host/drawing/transfer.h"
#include "host/pictures/opcodes.h"
#include "host/pictures/stored_region.h"

namespace zv::host::pict {
namespace {

// How the rows lie in the picture.
enum class Packing {
    kNone,
    kBytes,       // PackBits
    kWords,       // PackBits on 16-bit pixels
    kThreeBytes,  // 32-bit pixels without their first byte
    kComponents,  // 32-bit pixels as a row for each component, with PackBits over all of them
};

// The defaults describe a 1-bit bitmap, whose header gives neither depth nor components. `table`
// is filled for indexed pixel maps only.
struct Layout {
    size_t rowBytes = 0;
    HostRect bounds;
    int pixelSize = 1;
    int components = 1;
    Packing packing = Packing::kNone;
    OwnedColorTable table;
};

// The depth must have been checked, as it sizes the table: 8 bits make 256 entries. The stored
// count is one less than the number of entries, so -1 means none.
Result ReadColorTable(ByteReader& reader, int pixelSize, ColorTableHandle* out) {
    reader.Skip(4);  // the seed
    const bool isInOrder = reader.U16() & 0x8000;
    const int count = reader.I16() + 1;
    TRY(HostDrawNewColorTable(size_t{1} << pixelSize, out));
    for (int i = 0; i < count && !reader.Overran(); ++i) {
        const uint16_t value = reader.U16();
        const HostRGB color = reader.RGB();
        // Tables in order go by position and ignore the stored value. Entries beyond the depth's
        // table are read but dropped.
        if (const size_t index = isInOrder ? i : value; index < (*out)->Count())
            (*out)->entries[index].rgb = color;
    }
    return reader.Status();
}

Packing ChoosePacking(const Layout& layout, bool isPacked, int packType) {
    // Rows under 8 bytes are stored plain whatever the pack type says, which RecordPixelStrip also
    // keeps to.
    if (!isPacked || layout.rowBytes < 8 || (packType == 1 && layout.pixelSize > 8)) return Packing::kNone;
    if (layout.pixelSize == 32) return packType == 2 ? Packing::kThreeBytes : Packing::kComponents;
    return layout.pixelSize == 16 ? Packing::kWords : Packing::kBytes;
}

Result ReadLayout(uint16_t opcode, ByteReader& reader, Layout* layout) {
    const bool isDirect = OneOf(opcode, kDirectBitsRect, kDirectBitsRegion);
    if (isDirect) reader.Skip(4);  // a base address
    const uint16_t rowWord = reader.U16();
    // The top bit only marks a pixel map: 0x8050 means rows of 80 bytes.
    layout->rowBytes = rowWord & 0x7FFF;
    layout->bounds = reader.Rect();

    int packType = 0;
    if (isDirect || rowWord & 0x8000) {  // a pixel map, not a bitmap
        reader.Skip(2);
        packType = reader.U16();
        // The packed size, the two resolutions and the pixel type: 4 + 4 + 4 + 2 bytes.
        reader.Skip(14);
        layout->pixelSize = reader.U16();
        layout->components = reader.U16();
        reader.Skip(14);
        if (isDirect ? !OneOf(layout->pixelSize, 16, 32) : !IsIndexedDepth(layout->pixelSize))
            return kBadImageData;
        if (!isDirect) TRY(ReadColorTable(reader, layout->pixelSize, layout->table.Out()));
    }
    layout->packing = ChoosePacking(*layout, !OneOf(opcode, kBitsRect, kBitsRegion), packType);

    if (layout->bounds.IsEmpty() || (layout->pixelSize == 32 && !OneOf(layout->components, 3, 4)))
        return kBadImageData;
    // StoreRow copies a full width out of each such row, so rowBytes must cover it. The other two
    // packings take their row size from the width.
    const bool usesRowBytes = !OneOf(layout->packing, Packing::kThreeBytes, Packing::kComponents);
    if (usesRowBytes && layout->rowBytes < PackedRowBytes(layout->bounds.Width(), layout->pixelSize)) {
        return kBadImageData;
    }
    return reader.Status();
}

// The size of a row once unpacked. With 100 pixels in three components it is 300, though rowBytes
// may say 400.
size_t StoredRowSize(const Layout& layout) {
    if (layout.packing == Packing::kThreeBytes) return size_t{3} * layout.bounds.Width();
    if (layout.packing == Packing::kComponents) return size_t(layout.components) * layout.bounds.Width();
    return layout.rowBytes;
}

Result ReadRow(ByteReader& reader, const Layout& layout, MutableBytes row) {
    if (OneOf(layout.packing, Packing::kNone, Packing::kThreeBytes)) {
        std::ranges::copy(reader.Take(row.size()), row.begin());
        return reader.Status();
    }
    // The choice goes by rowBytes, not by the unpacked size, also for components. The bytes 0x00
    // 0xCA in front of a row of at most 250 bytes are read as 0, then as 202.
    size_t count = layout.rowBytes > 250 ? reader.U16() : reader.U8();
    // Some writers count in words from rows of 202 bytes on. No row packs into nothing, so a count byte of 0
    // is the high byte of such a word.
    if (layout.rowBytes <= 250 && count == 0) count = reader.U8();
    Bytes packed = reader.Take(count);
    return UnpackBits(packed, row, PackBitsHeader128::kNoOperation,
                      layout.packing == Packing::kWords ? 2 : 1);
}

void StoreRow(const Layout& layout, Bytes stored, uint8_t* row) {
    const size_t width = layout.bounds.Width();
    if (layout.packing == Packing::kThreeBytes) {
        UnpackRGB(stored.data(), row, width);
    } else if (layout.packing == Packing::kComponents) {
        // Three components fill bytes 1 to 3 of a pixel, four fill 0 to 3. With width 2 and three
        // components, stored[5] is the last component of the second pixel and lands in row[7].
        for (int c = 0; c < layout.components; ++c) {
            for (size_t x = 0; x < width; ++x) row[4 * x + 4 - layout.components + c] = stored[c * width + x];
        }
    } else {
        std::copy_n(stored.data(), PackedRowBytes(width, layout.pixelSize), row);
    }
}

// The rows that the layout describes, into an offscreen of its bounds. Rows that are not packed are all
// there; nothing packs better than 128 to 1.
Result ReadRows(ByteReader& reader, const Layout& layout, OwnedOffscreen* out) {
    const size_t rowSize = StoredRowSize(layout);
    const bool isPacked = !OneOf(layout.packing, Packing::kNone, Packing::kThreeBytes);
    // Checked before anything is allocated, so that large bounds with little data behind them cost
    // no memory. Packed rows of 400 bytes, 300 of them, need at least 937 bytes.
    if (rowSize * layout.bounds.Height() / (isPacked ? 128 : 1) > reader.Remaining()) return kBadImageData;
    HostArray<uint8_t> stored;
    TRY(stored.Allocate(rowSize));
    TRY(HostImgNewOffscreen(out->Out(), layout.pixelSize, layout.bounds, layout.table));

    const PixMap& map = (*out)->pixMap;
    for (int y = 0; y < layout.bounds.Height(); ++y) {
        TRY(ReadRow(reader, layout, stored.Span()));
        StoreRow(layout, stored.Span(), RowsOf(map)[y]);
    }
    // Three components bring no alpha, so it is set here for the whole image.
    if (layout.components == 3) MakeOpaque(map, layout.bounds);
    return kOk;
}

}  // namespace

Result ReadPixels(uint16_t opcode, ByteReader& reader, const Affine& placement, StoredPixels* out) {
    Layout layout;
    TRY(ReadLayout(opcode, reader, &layout));
    out->from = reader.Rect();
    out->to = reader.Rect();
    placement.TransformRect(&out->to);
    out->mode = reader.U16();
    // The odd opcodes are those with a region, which stands between the mode and the rows.
    if (opcode % 2 == 1) TRY(ReadRegion(reader, placement, out->mask.Out()));
    return ReadRows(reader, layout, &out->pixels);
}

Result ReadPatternPixels(ByteReader& reader, Port* out) {
    Layout layout;
    // A pattern's pixel map has no base address and may be packed, as with this opcode. The caller
    // owns the result, and `out` is untouched on failure.
    TRY(ReadLayout(kPackBitsRect, reader, &layout));
    OwnedOffscreen pixels;
    TRY(ReadRows(reader, layout, &pixels));
    *out = pixels.Release();
    return kOk;
}

}  // namespace zv::host::pict
