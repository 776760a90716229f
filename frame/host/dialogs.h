// Modal dialogs, their controls and their menus. Items count from 1.
#pragma once

#include "frame/host/resources.h"

namespace zv {

using Dialog = struct DialogRecord*;
using Menu = struct MenuRecord*;

inline constexpr int16_t kOkItem = 1;
inline constexpr int16_t kCancelItem = 2;

struct DialogEvent {
    enum class Kind {
        kClick,   // on `item`
        kChoose,  // `value` in the pop-up or slider `item`
        kType,    // `text` replaces that of the field `item`
        kReturnKey,
        kEscapeKey,
    };

    Kind kind = Kind::kClick;
    int16_t item = 0;
    int32_t value = 0;
    HostString text{};
};

// A filter answers true, and the item hit if any, when it has dealt with the event.
using ModalFilterProc = bool (*)(Dialog dialog, const DialogEvent* event, int16_t* item);
using ClientFilterProc = bool (*)(Dialog dialog, const DialogEvent* event, int16_t* item, void* refCon);

// From the dialog resource of that id in the open resource files.
Result HostMovieNewDialog(ResourceId id, Dialog* out);
void HostDlgDispose(Dialog dialog);

void HostWinSetRefValue(Dialog dialog, void* value);
void* HostWinGetRefValue(Dialog dialog);

// Waits for a hit on an enabled item and answers its number. A pop-up, slider or field has its new value by
// then; a check box is left for the caller to toggle.
int16_t HostDlgModal(Dialog dialog, ModalFilterProc filter);
// Turns the Return and Escape keys into OK and Cancel.
bool HostDlgDefaultFilter(Dialog dialog, const DialogEvent* event, int16_t* item);

// An item that the dialog lacks reads as 0, disabled and empty, and takes no value.
int32_t HostDlgGetValue(Dialog dialog, int item);
void HostDlgSetValue(Dialog dialog, int item, int32_t value);
void HostDlgSetEnabled(Dialog dialog, int item, bool enabled);
HostString HostDlgGetText(Dialog dialog, int item);  // of a pop-up: that of the chosen entry
void HostDlgSetText(Dialog dialog, int item, std::string_view text);

// The colour picker. Without a window it takes the next event of the queue: a kChoose whose value is
// 0xRRGGBB picks that colour, any other event cancels. True when a colour was picked.
bool HostUtilPickColor(std::string_view prompt, const HostRGB& current, HostRGB* out);

// From the menu resource of that id in the open resource files.
Result HostMenuLoad(ResourceId id, Menu* out);
void HostMenuDispose(Menu menu);
int HostMenuCountItems(Menu menu);
HostString HostMenuItemText(Menu menu, int item);  // items count from 1; "-" is a separator
void HostMenuAppendItem(Menu menu, std::string_view text);
// Keeps the first `count` items.
void HostMenuTruncate(Menu menu, int count);

// Gives a pop-up the entries of the menu, or none.
void HostDlgSetMenu(Dialog dialog, int item, Menu menu);

}  // namespace zv
