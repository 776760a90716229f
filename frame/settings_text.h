// The text in which an exporter or codec sums up its settings, and the host's version as text.
#pragma once

#include <initializer_list>
#include <optional>

#include "frame/host/resources.h"

namespace zv {

// Appends the pattern, with the value in place of its "^0", and a carriage return.
Result AppendSettingsTextLine(std::string_view pattern, std::optional<std::string_view> value, Handle text);

// A line made of items of a string list. Its value is another item, a number, or absent.
struct SettingsLine {
    int item = 0;
    int valueItem = 0;
    std::optional<uint32_t> number{};
};

// A new handle with the lines; null when that fails.
Result MakeSettingsText(ComponentInstance instance, ResourceId list,
                        std::initializer_list<SettingsLine> lines, Handle& out);

// 0x07168000 is "7.1.6", and 0x06504003 is "6.5a3".
HostString FormatVersionText(uint32_t packedVersion);

}  // namespace zv
