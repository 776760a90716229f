// Dialogs without a window: a dialog is its items and their values.
#include "frame/host/dialogs.h"

#include <deque>
#include <optional>

#include "frame/bytes/reader.h"
#include "host/client.h"
#include "host/dialogs/menus.h"
#include "host/memory/records.h"
#include "host/resources/resource_set.h"

namespace zv {

using host::ItemKind;

// The entries stand in display order. Callers number them from 1, so entry n is entries[n - 1].
struct MenuRecord {
    std::vector<std::string> entries;
};

struct DialogRecord {
    struct Item {
        ItemKind kind = ItemKind::kLabel;
        int32_t minimum = 0;
        int32_t maximum = 0;
        // The meaning depends on the kind: a slider holds a number from minimum to maximum, a
        // pop-up the one-based number of its chosen entry.
        int32_t value = 0;
        bool isEnabled = true;
        std::string text;
        std::vector<std::string> entries;  // of a pop-up; "-" is a separator
    };

    std::vector<Item> items;
    void* refValue = nullptr;
};

namespace {

using Item = DialogRecord::Item;

// HostDlgModal and HostUtilPickColor both take from the front of this queue, so events must be
// posted in the order in which the dialogs will ask for them. Each thread has its own queue, and a
// dialog run on one thread doesn't see what another has posted.
thread_local std::deque<DialogEvent> pendingEvents;

// Item numbers count from 1: with three items, 1 to 3 are found, while 0, 4 and a null dialog give
// null. The pointer goes into the vector, so it holds only until an item is added.
Item* FindItem(Dialog dialog, int item) {
    return dialog && item >= 1 && item <= std::ssize(dialog->items) ? &dialog->items[item - 1] : nullptr;
}

const std::string* FindEntry(const Item& item, int32_t value) {
    return value >= 1 && value <= std::ssize(item.entries) ? &item.entries[value - 1] : nullptr;
}

// A slider takes both ends of its range. Any other kind needs an entry that is no separator: with
// "A", "-", "B" the values 1 and 3 pass, and 0, 2 and 4 do not. An item without entries therefore
// refuses every choice.
bool CanChoose(const Item& item, int32_t value) {
    if (item.kind == ItemKind::kSlider) return value >= item.minimum && value <= item.maximum;
    const std::string* entry = FindEntry(item, value);
    return entry && *entry != "-";
}

// Does what the user could have done, and answers whether that was a hit.
bool Deliver(const DialogEvent& event, Item* item) {
    if (!item || !item->isEnabled || item->kind == ItemKind::kLabel) return false;
    switch (event.kind) {
        // A click alters nothing in the item; the caller of HostDlgModal gets the item's number
        // and does the rest.
        case DialogEvent::Kind::kClick: return true;
        case DialogEvent::Kind::kChoose:
            if (!CanChoose(*item, event.value)) return false;
            item->value = event.value;
            return true;
        case DialogEvent::Kind::kType:
            if (item->kind != ItemKind::kField) return false;
            item->text = event.text.View();
            return true;
        default: return false;
    }
}

// The items of a dialog resource.
Result AppendItems(Dialog dialog, Handle itemList) {
    // Each record is a kind byte, a 16-bit menu id, two 32-bit limits and a counted text, back to
    // back until the block ends. An error leaves the items read so far in the dialog, so callers
    // hand the dialog out only after success.
    for (ByteReader reader(ContentsOf(itemList)); !reader.AtEnd();) {
        Item& item = dialog->items.emplace_back();
        item.kind = ItemKind{reader.U8()};
        const ResourceId menuId = reader.I16();
        item.minimum = reader.I32();
        item.maximum = reader.I32();
        item.text = reader.CountedText();
        // One check covers all the reads above, and it must come before the values are put to use.
        TRY(reader.Status(kBadParameter));

        // Entries count from 1, so a pop-up starts on its first one; 0 would match no entry and
        // read as empty text.
        item.value = item.kind == ItemKind::kPopUp ? 1 : item.minimum;
        if (menuId == 0) continue;
        OwnedMenu menu;
        TRY(HostMenuLoad(menuId, menu.Out()));
        // This is a copy, so later changes to a menu don't reach the item.
        item.entries = menu->entries;
    }
    return kOk;
}

}  // namespace

// The result is null unless the resource was found and a record could be made for it.
Result HostMenuLoad(ResourceId id, Menu* out) {
    *out = nullptr;
    OwnedHandle resource;
    TRY(HostResGet("MENU"_cc, id, resource.Out()));
    const auto entries = host::SplitStringList(ContentsOf(resource));
    TRY(host::NewRecord(out));
    (*out)->entries.assign(entries.begin(), entries.end());
    return kOk;
}

void HostMenuDispose(Menu menu) {
    host::DeleteRecord(menu);
}

// The dialog stays with a local owner until every item has been read, so a bad record or a menu
// that fails to load leaves the caller with null and not with half a dialog.
Result HostMovieNewDialog(ResourceId id, Dialog* out) {
    *out = nullptr;
    OwnedHandle items;
    TRY(HostResGet("DLOG"_cc, id, items.Out()));
    OwnedDialog dialog;
    TRY(host::NewRecord(dialog.Out()));
    TRY(AppendItems(dialog, items));
    *out = dialog.Release();
    return kOk;
}

void HostDlgDispose(Dialog dialog) {
    host::DeleteRecord(dialog);
}

int HostMenuCountItems(Menu menu) {
    return menu ? static_cast<int>(menu->entries.size()) : 0;
}

HostString HostMenuItemText(Menu menu, int item) {
    if (!menu || item < 1 || item > HostMenuCountItems(menu)) return {};
    return HostString(menu->entries[item - 1]);
}

void HostMenuAppendItem(Menu menu, std::string_view text) {
    if (menu) menu->entries.emplace_back(text);
}

// This only shortens: of five entries a count of 2 keeps the first two and 0 removes them all,
// while 5, 6 or -1 changes nothing.
void HostMenuTruncate(Menu menu, int count) {
    if (menu && count >= 0 && count < HostMenuCountItems(menu)) menu->entries.resize(count);
}

// The pointer is only kept for the caller, and disposal does not free what it points to. Unlike
// the item functions, this pair needs a dialog that is not null.
void HostWinSetRefValue(Dialog dialog, void* value) {
    dialog->refValue = value;
}

void* HostWinGetRefValue(Dialog dialog) {
    return dialog->refValue;
}

// The answer comes from the event queue: a kChoose event carries the colour as 0xRRGGBB, so
// 0xFF8000 gives red 255, green 128 and blue 0. Any other event is used up and counts as a
// refusal. When the answer is false, the output holds the current colour.
bool HostUtilPickColor(std::string_view, const HostRGB& current, HostRGB* out) {
    *out = current;
    if (pendingEvents.empty()) return false;
    const DialogEvent event = pendingEvents.front();
    pendingEvents.pop_front();
    if (event.kind != DialogEvent::Kind::kChoose) return false;
    const auto value = static_cast<uint32_t>(event.value);
    *out = HostRGB::FromBytes(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value));
    return true;
}

void HostDlgPostEvent(const DialogEvent& event) {
    pendingEvents.push_back(event);
}

// The filter sees each event first. If it returns true the event is used up, and a nonzero item
// ends the dialog while 0 goes on to the next event. Otherwise the event goes to its item, and a
// miss is dropped. Once the queue is empty the dialog counts as cancelled, so the loop doesn't
// wait for input.
int16_t HostDlgModal(Dialog dialog, ModalFilterProc filter) {
    while (!pendingEvents.empty()) {
        const DialogEvent event = pendingEvents.front();
        // The event leaves the queue before the filter runs, so a filter that opens a dialog of
        // its own does not meet the same event again.
        pendingEvents.pop_front();
        if (int16_t item = 0; filter && filter(dialog, &event, &item)) {
            if (item != 0) return item;
        } else if (Deliver(event, FindItem(dialog, event.item))) {
            return event.item;
        }
    }
    return kCancelItem;
}

bool HostDlgDefaultFilter(Dialog, const DialogEvent* event, int16_t* item) {
    if (!OneOf(event->kind, DialogEvent::Kind::kReturnKey, DialogEvent::Kind::kEscapeKey)) return false;
    *item = event->kind == DialogEvent::Kind::kReturnKey ? kOkItem : kCancelItem;
    return true;
}

int32_t HostDlgGetValue(Dialog dialog, int item) {
    const Item* found = FindItem(dialog, item);
    return found ? found->value : 0;
}

// The value is stored without the checks that a user's choice goes through. A pop-up set past its
// entries keeps that number and reads as empty text.
void HostDlgSetValue(Dialog dialog, int item, int32_t value) {
    if (Item* found = FindItem(dialog, item)) found->value = value;
}

void HostDlgSetEnabled(Dialog dialog, int item, bool enabled) {
    if (Item* found = FindItem(dialog, item)) found->isEnabled = enabled;
}

// A pop-up answers with its chosen entry and ignores its own text field; the other kinds answer
// with their text.
HostString HostDlgGetText(Dialog dialog, int item) {
    const Item* found = FindItem(dialog, item);
    if (!found) return {};
    const std::string* text =
        found->kind == ItemKind::kPopUp ? FindEntry(*found, found->value) : &found->text;
    return text ? HostString(*text) : HostString();
}

void HostDlgSetText(Dialog dialog, int item, std::string_view text) {
    if (Item* found = FindItem(dialog, item)) found->text = text;
}

// The entries are copied, and a null menu clears them. The item's value stays, so after a change
// to a shorter menu it may match no entry until it is set again.
void HostDlgSetMenu(Dialog dialog, int item, Menu menu) {
    if (Item* found = FindItem(dialog, item))
        found->entries = menu ? menu->entries : std::vector<std::string>();
}

}  // namespace zv

namespace zv::host {

Result NewMenu(std::span<const std::string> entries, Menu* out) {
    TRY(NewRecord(out));
    (*out)->entries.assign(entries.begin(), entries.end());
    return kOk;
}

// AppendItems reads from a handle, so the bytes are first put into a block; from there the path is
// the same as for a resource.
Result NewDialogFromItems(Bytes items, Dialog* out) {
    *out = nullptr;
    OwnedHandle list;
    TRY(HostMemBlockFromBytes(items, list.Out()));
    OwnedDialog dialog;
    TRY(NewRecord(dialog.Out()));
    TRY(AppendItems(dialog, list));
    *out = dialog.Release();
    return kOk;
}

}  // namespace zv::host
