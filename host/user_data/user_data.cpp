// A text item's data is a big-endian u16 region code and then the text.
#include "frame/host/user_data.h"

#include <unordered_map>
#include <vector>

#include "frame/bytes/reader.h"
#include "frame/bytes/writer.h"
#include "host/memory/records.h"

namespace zv {

// Keeps items of user data by type, numbered from 1 within each type, and flattens them to and
// from one block. The types form a chain in the order they first gained an item: firstType begins
// it, nextType leads on and 0 ends it, which is why 0 is refused as a type. Calls that add or
// replace build the item first and leave the rest to PutItem, which alone extends the chain.
// HostUserDataGet gives a view of the stored item, so its bytes last no longer than the item does.
struct UserDataList {
    struct Items {
        FourCC nextType = 0;
        std::vector<OwnedHandle> data;
    };

    std::unordered_map<FourCC, Items> byType;
    FourCC firstType = 0;
    FourCC lastType = 0;
};

namespace {

constexpr size_t kItemHeaderSize = 8;

const UserDataList::Items* FindItems(UserData list, FourCC type) {
    if (!list) return nullptr;
    const auto found = list->byType.find(type);
    return found != list->byType.end() ? &found->second : nullptr;
}

Result PutItem(UserData list, OwnedHandle item, FourCC type, uint32_t index) {
    const uint32_t count = HostUserDataCountType(list, type);
    // The index may be one past the last item, which appends, but no further, as that would leave
    // a gap: with two items, 1 to 3 are valid. A null list has a count of 0 and is refused here.
    if (!list || type == 0 || index == 0 || index > count + 1) return kBadParameter;
    // A type's first item puts the type at the end of the chain. After A and then B, firstType is
    // A, A leads to B, lastType is B, and B's nextType is still 0.
    if (count == 0) {
        (list->lastType == 0 ? list->firstType : list->byType[list->lastType].nextType) = type;
        list->lastType = type;
    }
    auto& items = list->byType[type].data;
    // Grows by one when appending and keeps the size when replacing.
    items.resize(std::max(count, index));
    items[index - 1] = std::move(item);
    return kOk;
}

Result AppendUTF8(Handle text, uint32_t point) {
    constexpr std::array<uint8_t, 4> kLeads{0x00, 0xC0, 0xE0, 0xF0};
    // The number of bytes after the lead. U+20AC has two: the lead is 0xE0 | 2 = 0xE2, then come
    // 0x82 and 0xAC.
    const int tails = (point >= 0x80) + (point >= 0x800) + (point >= 0x10000);
    FieldWriter<4> bytes;
    bytes.U8(kLeads[tails] | point >> 6 * tails);
    for (int i = tails - 1; i >= 0; --i) bytes.U8(0x80 | (point >> 6 * i & 0x3F));
    return HostMemAppendBytes(text, bytes);
}

Result AppendUTF16AsUTF8(Handle text, ByteReader units) {
    const auto isSurrogate = [](uint32_t unit, uint32_t half) { return (unit & ~0x3FFu) == half; };
    while (units.Remaining() >= 2) {
        uint32_t point = units.U16();
        // The second half is read through a copy of the reader, so a unit that does not complete a
        // pair is still there for the next round. D83D and DE00 give 0x10000 + 0xF600 = 0x1F600.
        if (isSurrogate(point, 0xD800) && isSurrogate(ByteReader(units).U16(), 0xDC00)) {
            point = 0x10000 + ((point & 0x3FF) << 10 | (units.U16() & 0x3FF));
        } else if (isSurrogate(point, 0xD800) || isSurrogate(point, 0xDC00)) {
            // A half without its partner becomes the replacement character.
            point = 0xFFFD;
        }
        // A zero unit ends the text, and whatever follows it is ignored.
        if (point == 0) break;
        TRY(AppendUTF8(text, point));
    }
    return kOk;
}

}  // namespace

Result HostUserDataNew(UserData* out) {
    return host::NewRecord(out);
}

void HostUserDataDispose(UserData list) {
    host::DeleteRecord(list);
}

Result HostUserDataAdd(UserData list, Bytes data, FourCC type) {
    return HostUserDataSetItem(list, data, type, HostUserDataCountType(list, type) + 1);
}

Result HostUserDataSetItem(UserData list, Bytes data, FourCC type, uint32_t index) {
    OwnedHandle item;
    TRY(HostMemBlockFromBytes(data, item.Out()));
    return PutItem(list, std::move(item), type, index);
}

Result HostUserDataAddText(UserData list, Bytes text, FourCC type, uint32_t index, TextRegion region) {
    OwnedHandle item;
    TRY(HostMemBlockFromBytes(FieldWriter<2>().U16(static_cast<uint16_t>(region)), item.Out()));
    TRY(HostMemAppendBytes(item, text));
    return PutItem(list, std::move(item), type, index);
}

Result HostUserDataGet(UserData list, FourCC type, uint32_t index, Bytes* out) {
    // A null list or an unknown type counts 0 items, so it stops here and the lookup below always
    // finds its type.
    if (index == 0 || index > HostUserDataCountType(list, type)) return kItemMissing;
    *out = ContentsOf(FindItems(list, type)->data[index - 1]);
    return kOk;
}

Result HostUserDataGetText(UserData list, Handle text, FourCC type, uint32_t index) {
    Bytes data;
    // Fails before the text is emptied, so a missing item leaves the caller's text alone.
    TRY(HostUserDataGet(list, type, index, &data));
    ByteReader item(data);
    const TextRegion region{item.U16()};
    TRY(HostMemSetBlockSize(text, 0));
    // Unicode text comes out as UTF-8; text of other regions keeps its bytes as stored.
    return region == TextRegion::kUnicode ? AppendUTF16AsUTF8(text, item)
                                          : HostMemAppendBytes(text, item.Rest());
}

FourCC HostUserDataNextType(UserData list, FourCC previous) {
    // Start with 0 and pass each result back in until 0 returns. A null list or an unknown type
    // also gives 0.
    if (list && previous == 0) return list->firstType;
    const auto* items = FindItems(list, previous);
    return items ? items->nextType : 0;
}

uint32_t HostUserDataCountType(UserData list, FourCC type) {
    const auto* items = FindItems(list, type);
    return items ? items->data.size() : 0;
}

Result HostUserDataToHandle(UserData list, Handle flattened) {
    if (!list) return kBadParameter;
    TRY(HostMemSetBlockSize(flattened, 0));
    for (FourCC type = list->firstType; type != 0; type = HostUserDataNextType(list, type)) {
        for (const OwnedHandle& item : FindItems(list, type)->data) {
            // The stored size counts its own header: 5 bytes of data are written with a size of
            // 13.
            const size_t size = kItemHeaderSize + HostMemBlockSize(item);
            TRY(HostMemAppendBytes(flattened, FieldWriter<kItemHeaderSize>().U32(size).U32(type)));
            TRY(HostMemAppendBytes(flattened, ContentsOf(item)));
        }
    }
    return kOk;
}

Result HostUserDataFromHandle(Handle flattened, UserData* out) {
    *out = nullptr;
    if (!flattened) return kBadParameter;
    // Owned here until the whole block has been read, so a failure frees the partial list and the
    // caller keeps the null set above.
    OwnedUserData list;
    TRY(HostUserDataNew(list.Out()));
    for (ByteReader reader(ContentsOf(flattened)); !reader.AtEnd();) {
        const uint32_t size = reader.U32();
        const FourCC type = reader.U32();
        // A size below the header's would wrap in the subtraction that follows.
        if (size < kItemHeaderSize || type == 0) return kBadContainer;
        const Bytes data = reader.Take(size - kItemHeaderSize);
        // Covers the header reads as well as the data, and has to come before the item is added.
        TRY(reader.Status(kBadContainer));
        // Appends, so items of one type are numbered in the order they stand in the block.
        TRY(HostUserDataAdd(list, data, type));
    }
    *out = list.Release();
    return kOk;
}

}  // namespace zv
