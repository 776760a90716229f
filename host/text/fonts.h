// What the host's fonts tell its own text layout.
#pragma once

#include "frame/host/text.h"

namespace zv::host {

// The width of text set in a font, byte by byte.
int32_t TextWidth(int16_t font, int16_t size, uint8_t face, Bytes text);

}  // namespace zv::host
