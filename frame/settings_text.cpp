/*
 * Builds the lines that sum up settings, from string list items and numbers, and formats a packed
 * version number. Each line's pattern and value are fetched first, then joined and appended to one
 * growing block, which goes to the caller only when all lines have succeeded.
 */
#include "frame/settings_text.h"

#include <string>

#include "frame/owners.h"

namespace zv {

Result AppendSettingsTextLine(std::string_view pattern, std::optional<std::string_view> value, Handle text) {
    constexpr std::string_view kPlaceholder = "^0";
    std::string line(pattern);
    // Without a value the placeholder stays in the line. With one, "Depth: ^0" and "24" give
    // "Depth: 24" and the return.
    if (const size_t at = line.find(kPlaceholder, 1); value && at != line.npos) {
        line.replace(at, kPlaceholder.size(), *value);
    }
    line += '\r';
    return HostMemAppendBytes(text, BytesOf(line));
}

Result MakeSettingsText(ComponentInstance instance, ResourceId list,
                        std::initializer_list<SettingsLine> lines, Handle& out) {
    out = nullptr;
    // The owner frees the partial text when a step below fails.
    OwnedHandle text;
    TRY(HostMemNewBlock(0, text.Out()));
    for (const SettingsLine& line : lines) {
        HostString pattern;
        HostString value;
        TRY(HostCompGetListString(instance, &pattern, list, line.item));
        if (line.valueItem != 0) TRY(HostCompGetListString(instance, &value, list, line.valueItem));
        // A number takes precedence over a value item, and 0 counts as a number.
        if (line.number) value = HostString(std::to_string(*line.number));
        const bool hasValue = line.valueItem != 0 || line.number;
        TRY(AppendSettingsTextLine(pattern.View(), hasValue ? std::optional(value.View()) : std::nullopt,
                                   text));
    }
    out = text.Release();
    return kOk;
}

HostString FormatVersionText(uint32_t packedVersion) {
    // Each group of four bits is taken as one decimal digit, so it must be at most 9.
    const auto digit = [&](int shift) { return static_cast<char>('0' + (packedVersion >> shift & 0xF)); };
    std::string text;
    if (digit(28) != '0') text += digit(28);
    text += {digit(24), '.', digit(20)};
    if (digit(16) != '0') text += {'.', digit(16)};

    switch (packedVersion >> 8 & 0xFF) {
        case 0x20: text += 'd'; break;
        case 0x40: text += 'a'; break;
        case 0x60: text += 'b'; break;
        case 0x80: return HostString(text);  // a release has no build number
        default: break;
    }
    // A leading zero is dropped: 0x10006012 gives "10.0b12".
    if (digit(4) != '0') text += digit(4);
    text += digit(0);
    return HostString(text);
}

}  // namespace zv
