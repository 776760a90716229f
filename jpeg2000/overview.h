// What the decompressor learns from the code-stream's main header (ISO/IEC 15444-1, A.5 and A.6) and the JP2
// header before it decodes anything: the path it takes and the size it asks the host for.
#pragma once

#include <optional>

#include "frame/host/math.h"

namespace zv::jp2 {

enum class DecodePath : uint32_t { kUndecided, kSlow, kFast };

inline constexpr uint16_t kSOC = 0xFF4F;
inline constexpr uint16_t kSIZ = 0xFF51;
inline constexpr uint16_t kCOD = 0xFF52;

struct Overview {
    DecodePath path = DecodePath::kUndecided;
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
    int numComps = 0;  // at most 4
    int numResl = 1;
    int numLayer = 0;
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
    int64_t tilesAcross = 0;
    int64_t tilesDown = 0;
};

// The position of a marker segment of the main header, if it lies whole within the bytes.
std::optional<size_t> FindJ2CMainHeaderMarkers(Bytes codestream, uint16_t marker);
// The position of a box among those that fill the bytes, if it lies whole within them.
std::optional<size_t> FindZVTokenNormal(Bytes boxes, FourCC type);

// `header` is the JP2 header payload, if the data has one. kNotFound when the header is not one that
// either path can draw; kBadImageData for an image too large for the host.
Result GetOverview(std::optional<Bytes> header, Bytes codestream, Overview* out);

// The size of the drawing at that many discarded levels.
struct WantedSize {
    int discarded = 0;
    int width = 0;  // of the image at that level
    int height = 0;
    int bufferWidth = 0;  // asked of the host
    int bufferHeight = 0;
};

// The level that suits the scale of the matrix (none: the identity): the smallest one that is at least as
// large as wanted, or one smaller still when that is under 0.618 of it. `discardPref`, between 1 and the
// levels there are, discards at least that many.
WantedSize GetWantedSize(const Overview& overview, int descHeight, const HostMatrix* matrix, int discardPref);

}  // namespace zv::jp2
