// The Roman text encoding: one byte a character, ASCII below 0x80, and a table of its own above.
#pragma once

#include <optional>

#include "frame/host/text.h"

namespace zv::host {

// The Unicode code point of a Roman byte.
char32_t RomanToUnicode(uint8_t byte);

// The Roman byte of a code point; none for one that the encoding cannot hold.
std::optional<uint8_t> RomanFromUnicode(char32_t code);

}  // namespace zv::host
