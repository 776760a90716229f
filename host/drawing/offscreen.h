#pragma once

#include "frame/owners.h"

namespace zv::host {

// As HostImgNewOffscreen, with a table that need not lie in a handle.
Result NewOffscreen(Port* out, PixelFormat format, const HostRect& bounds, const ColorTable* table);

}  // namespace zv::host
