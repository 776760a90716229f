#pragma once

#include "frame/host/types.h"

namespace zv::png {

// The CRC of ISO/IEC 15948, annex D. Pass the result of one piece on to the next.
uint32_t UpdateCRC(uint32_t crc, Bytes bytes);

}  // namespace zv::png
