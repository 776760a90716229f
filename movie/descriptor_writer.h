// The writing side of the descriptor format: the exporter's buffered writer, and the commands and time
// stamps that it writes through it.
#pragma once

#include "movie/spit_text.h"

namespace zv::movie {

struct DescriptorWriter {
    SpitText* self = nullptr;
    TextOutput* output = nullptr;
    TimeScale mediaScale = 0;   // of the times that stamps are given in
    TimeScale outputScale = 0;  // of the stamps written
};

inline constexpr std::string_view kLineEnd = "\r\n";

void Put(DescriptorWriter& e, std::string_view text);
void PutKeyword(DescriptorWriter& e, int entry, bool withBrace = true);
// {k}, {k:value}, {k:N}, {k: a, b, ...}, {k: r, g, b}, and {k:word} with a word of the list.
void Command(DescriptorWriter& e, int entry);
void Command(DescriptorWriter& e, int entry, std::string_view value);
void NumberCommand(DescriptorWriter& e, int entry, int32_t value);
void ListCommand(DescriptorWriter& e, int entry, std::initializer_list<int32_t> values);
void ColorCommand(DescriptorWriter& e, int entry, const HostRGB& color);
void WordCommand(DescriptorWriter& e, int entry, int word);
Result PutStamp(DescriptorWriter& e, TimeValue time);

}  // namespace zv::movie
