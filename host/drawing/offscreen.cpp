/*
 * Creates and frees ports that own their pixels, and keeps each thread's current port with its
 * clip region. NewOffscreen checks the format and bounds, then builds a record whose pixel map
 * points into the record's own pixels and colour table. The clip functions act on the port last
 * set with HostDrawSetPort.
 */
#include "host/drawing/offscreen.h"

#include "host/drawing/color_table.h"
#include "host/memory/records.h"
#include "host/pictures/recorder.h"

namespace zv {
namespace {

constexpr size_t kRowAlignment = 16;

// The pixel map in the base refers to the pixels and table held here, so they must live as long as
// the port. HostImgDisposeOffscreen casts back to this type and accepts only ports made by
// NewOffscreen.
struct Offscreen : PortRecord {
    HostArray<uint8_t> pixels;
    OwnedColorTable table;

    ~Offscreen() { HostDrawDisposeRegion(clipRegion); }
};

thread_local Port currentPort = nullptr;

}  // namespace

Result host::NewOffscreen(Port* out, PixelFormat format, const HostRect& bounds, const ColorTable* table) {
    *out = nullptr;
    const int pixelSize = HostImgPixelFormatDepth(format);
    if (pixelSize == 0) return kUnsupportedDepth;
    if (bounds.IsEmpty()) return kBadParameter;
    if (bounds.Width() > kMaxCoordinate || bounds.Height() > kMaxCoordinate) return kImageTooLarge;

    OwnedRecord<Offscreen> offscreen;
    TRY(NewRecord(offscreen.Out()));
    if (const ColorTable* standard = StandardColorTable(format)) {
        if (!table) table = standard;
        TRY(CopyColorTable(*table, offscreen->table.Out()));
        // Pixels are grey exactly when their table is the standard grey one.
        format = std::cmp_equal(table->seed, 32 + pixelSize) ? table->seed : pixelSize;
    }
    // Rows are padded to a multiple of 16 bytes: 13 packed bytes become 16, and 17 become 32.
    const size_t rowBytes =
        (PackedRowBytes(bounds.Width(), pixelSize) + kRowAlignment - 1) & ~(kRowAlignment - 1);
    TRY(offscreen->pixels.AllocateZeroed(rowBytes * bounds.Height()));

    offscreen->portRect = bounds;
    offscreen->pixMap = {.pixelBase = offscreen->pixels.data(),
                         .rowBytes = static_cast<int32_t>(rowBytes),
                         .frameRect = bounds,
                         .pixelSize = static_cast<int16_t>(pixelSize),
                         .pixelFormatCode = format == 24 ? 32 : format,
                         .colorTable = offscreen->table};
    *out = offscreen.Release();
    return kOk;
}

Result HostImgNewOffscreen(Port* out, PixelFormat format, const HostRect& bounds, ColorTableHandle table) {
    return host::NewOffscreen(out, format, bounds, table ? &*table : nullptr);
}

void HostImgDisposeOffscreen(Port offscreen) {
    // Otherwise this thread's current port would point to freed memory.
    if (currentPort == offscreen) currentPort = nullptr;
    host::DeleteRecord(static_cast<Offscreen*>(offscreen));
}

Port HostDrawGetPort() {
    return currentPort;
}

void HostDrawSetPort(Port port) {
    currentPort = port;
}

Result HostDrawClipRect(const HostRect& rect) {
    if (!currentPort) return kBadParameter;
    Region clip = nullptr;
    TRY(HostDrawRectRegion(rect, &clip));
    // The new clip is installed only after recording succeeds; on failure it is freed and the port
    // keeps its old one.
    if (const Result recorded = host::pict::RecordClip(rect); recorded != kOk) {
        HostDrawDisposeRegion(clip);
        return recorded;
    }
    HostDrawDisposeRegion(std::exchange(currentPort->clipRegion, clip));
    return kOk;
}

// The caller receives the port's old clip and owns it; a second call with the same variable puts
// it back. Without a current port nothing moves.
void HostDrawSwapClip(Region* clip) {
    if (currentPort) std::swap(currentPort->clipRegion, *clip);
}

}  // namespace zv
