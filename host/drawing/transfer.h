// Moving pixels from one map to another: depth conversion, scaling, any affine transformation, and blending.
#pragma once

#include "frame/host/imaging.h"
#include "host/math/affine.h"

namespace zv::host {

struct TransferSource {
    const PixMap& map;
    HostRect rect;
    bool isOpaque = false;  // whatever stands in the place of its alpha is not one
};

struct TransferTarget {
    const PixMap& map;
    GraphicsMode mode = GraphicsMode::kCopy;
    Region mask = nullptr;
};

constexpr bool IsBlend(GraphicsMode mode) {
    return OneOf(mode, GraphicsMode::kStraightAlpha, GraphicsMode::kPremultipliedWhite,
                 GraphicsMode::kPremultipliedBlack);
}

// Whether pixels of that format and table mean the same in `map`.
bool HasForm(const PixMap& map, PixelFormat format, const ColorTable* table);

Result TransferToRect(const TransferSource& source, const TransferTarget& target, const HostRect& to);
// Pixels whose centres fall outside the transformed rectangle stay as they are.
Result TransferTransformed(const TransferSource& source, const TransferTarget& target,
                           const Affine& transform);

// What HostDrawCopyPixels and HostDrawEraseRect do where no procedure of a port stands in between.
Result CopyPixelsInto(const PixMap& source, const PixMap& destination, const HostRect& from,
                      const HostRect& to, GraphicsMode mode, Region mask);
Result EraseInto(const PixMap& map, const HostRect& rect);
// What HostImgDecompressEx does where no procedure of a port stands in between.
Result DecompressInto(const DecompressRequest& request);

// Sets the alpha of 32-bit pixels to 255.
void MakeOpaque(const PixMap& map, const HostRect& rect);

}  // namespace zv::host
