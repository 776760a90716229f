// The 2-D drawing library: regions, ports, offscreens, copying pixels, and pictures.
#pragma once

#include "frame/host/pixels.h"

namespace zv {

using Region = struct RegionRecord*;

// Null, or all bits set, stands for no region.
inline bool IsRegion(Region region) {
    return region != nullptr && region != AllBitsSet<Region>();
}

Result HostDrawRectRegion(const HostRect& rect, Region* out);
void HostDrawDisposeRegion(Region region);
Result HostDrawSubtractRegions(Region from, Region what, Region destination);
bool HostDrawRegionIsEmpty(Region region);
bool HostDrawRegionIsRect(Region region);
HostRect HostDrawRegionBounds(Region region);

// Somewhere to draw. An offscreen is a port that owns its pixels.
struct PortRecord {
    PixMap pixMap;
    HostRect portRect;
    Region clipRegion = nullptr;                   // null: no clipping
    const struct DrawingProcs* procs = nullptr;    // null: the standard ones
    struct PictureRecording* recording = nullptr;  // while a picture is recorded in the port
};
using Port = PortRecord*;

// There are no screens, so the only device is the one that a port brings along.
enum class Device : uint32_t {};
inline constexpr Device kNoDevice{};

// The pixels start as zeros. The table is copied; without one an indexed offscreen gets the standard table.
Result HostImgNewOffscreen(Port* out, PixelFormat format, const HostRect& bounds,
                           ColorTableHandle table = {});
void HostImgDisposeOffscreen(Port offscreen);

// Each thread has a current port. Drawing into its pixel map honours its clip.
Port HostDrawGetPort();
void HostDrawSetPort(Port port);

// On the current port. The clip is exchanged with a region, or null, that the caller owns.
Result HostDrawClipRect(const HostRect& rect);
void HostDrawSwapClip(Region* clip);
Result HostDrawEraseRect(const HostRect& rect);  // to opaque white

enum class GraphicsMode : uint32_t {
    kSourceCopy = 0,
    kCopy = 64,  // both copy, alpha included; this one dithers into a map of indices
    kStraightAlpha = 256,
    kPremultipliedWhite = 257,
    kPremultipliedBlack = 258,
};

// Converts the depth and scales: reducing averages, enlarging is bilinear. A colour that the destination can
// hold arrives exactly; in kCopy other colours are dithered into a map of indices, in kSourceCopy they take
// the nearest colour.
Result HostDrawCopyPixels(const PixMap& source, const PixMap& destination, const HostRect& from,
                          const HostRect& to, GraphicsMode mode = GraphicsMode::kCopy, Region mask = nullptr);

// Maps `rect` as `from` maps onto `to`.
void HostDrawMapRect(HostRect* rect, const HostRect& from, const HostRect& to);

// PICT data without the 512 bytes that precede it in a file: a u16 size, the frame, then the opcodes.
using Picture = Handle;

// Draws into the current port so that the picture's frame lands on `destination`.
Result HostDrawPlayPicture(Picture picture, const HostRect& destination);

}  // namespace zv
