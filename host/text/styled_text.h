// What the text media handler takes from a styled text record to make a sample of it.
#pragma once

#include "frame/host/text.h"

namespace zv::host {

Bytes TextOf(StyledText record);
int32_t JustificationOf(StyledText record);

}  // namespace zv::host
