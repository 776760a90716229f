// User-data lists: the metadata of an image, as typed items. The items of a type count from 1.
#pragma once

#include "frame/host/memory.h"

namespace zv {

using UserData = struct UserDataList*;

// The types of text items begin with the byte 0xA9, written '©': TextItemType("nam") is '©nam'.
constexpr FourCC TextItemType(std::string_view threeCharacters) {
    return 0xA9000000 | MakeFourCC(threeCharacters) >> 8;
}

constexpr bool IsTextItemType(FourCC type) {
    return type >> 24 == 0xA9;
}

enum class TextRegion : uint16_t {
    kDefault = 0,     // 8-bit text
    kUnicode = 0x80,  // big-endian UTF-16
};

Result HostUserDataNew(UserData* out);
void HostUserDataDispose(UserData list);

Result HostUserDataAdd(UserData list, Bytes data, FourCC type);
// These two replace item `index`, or add it when it is the next one.
Result HostUserDataSetItem(UserData list, Bytes data, FourCC type, uint32_t index);
Result HostUserDataAddText(UserData list, Bytes text, FourCC type, uint32_t index, TextRegion region);

// The item's bytes in place, until the list next changes; kItemMissing when there is no such item.
Result HostUserDataGet(UserData list, FourCC type, uint32_t index, Bytes* out);
// Puts the item's text into `text`: 8-bit text as it is, Unicode text as UTF-8.
Result HostUserDataGetText(UserData list, Handle text, FourCC type, uint32_t index);

// The types in the order of their first items; 0 begins and ends the walk.
FourCC HostUserDataNextType(UserData list, FourCC previous);
uint32_t HostUserDataCountType(UserData list, FourCC type);

// The flattened form: for each item a big-endian u32 size that counts the 8 header bytes, the type, the data.
Result HostUserDataToHandle(UserData list, Handle flattened);
Result HostUserDataFromHandle(Handle flattened, UserData* out);  // kBadContainer when it is malformed

}  // namespace zv
