/*
 * Supplies the filters, control helpers and opening steps that settings dialogs share. Each
 * DialogFrame constructor stores one kind of client callback and picks the filter function for
 * that kind. Open puts the callback's address in the dialog's reference value, and the filter
 * casts it back during the modal loop. Filter and callback must therefore match, since nothing
 * checks the cast.
 */
#include "frame/dialog_frame.h"

namespace zv {
namespace {

template <class ClientFilter>
bool FilterEvent(Dialog dialog, const DialogEvent* event, int16_t* item) {
    if (HostDlgDefaultFilter(dialog, event, item)) return true;
    const auto* client = static_cast<const ClientFilter*>(HostWinGetRefValue(dialog));
    return client && *client && (*client)(dialog, event, item);
}

// The standard filter, then the caller's. The window's reference value points to the caller's filter: for an
// exporter's dialog a CallbackPair<ClientFilterProc>, for a codec's a ModalFilterProc.
bool ExportDialogFilter(Dialog dialog, const DialogEvent* event, int16_t* item) {
    return FilterEvent<CallbackPair<ClientFilterProc>>(dialog, event, item);
}

bool TIFF_CDSettingsDialogFilter(Dialog dialog, const DialogEvent* event, int16_t* item) {
    return FilterEvent<ModalFilterProc>(dialog, event, item);
}

}  // namespace

void ToggleCheckBox(Dialog dialog, int item) {
    HostDlgSetValue(dialog, item, !HostDlgGetValue(dialog, item));
}

bool DigitsOnlyFilter(Dialog dialog, const DialogEvent* event, int16_t* item) {
    if (HostDlgDefaultFilter(dialog, event, item)) return true;
    if (event->kind != DialogEvent::Kind::kType) return false;
    // One character that is not a digit swallows the whole event. Empty text passes, since all_of
    // holds for an empty range.
    return !std::ranges::all_of(event->text.View(), [](char c) { return c >= '0' && c <= '9'; });
}

Result SelectOrAppend(Dialog dialog, int item, ResourceId menuId, std::string_view value, int kept) {
    OwnedMenu menu;
    TRY(HostMenuLoad(menuId, menu.Out()));
    // Cut before the search, so that a match can only be one of the kept entries.
    HostMenuTruncate(menu, kept);
    int chosen = 0;
    for (int entry = 1; entry <= HostMenuCountItems(menu) && chosen == 0; ++entry) {
        if (HostMenuItemText(menu, entry).View() == value) chosen = entry;
    }
    if (chosen == 0) {
        HostMenuAppendItem(menu, "-");
        HostMenuAppendItem(menu, value);
        // The value is now last: with three entries kept and no match, the separator is entry 4
        // and the value entry 5.
        chosen = HostMenuCountItems(menu);
    }
    HostDlgSetMenu(dialog, item, menu);
    HostDlgSetValue(dialog, item, chosen);
    return kOk;
}

DialogFrame::DialogFrame(ClientFilterProc filter, void* refCon)
    : filter_(ExportDialogFilter), exporterClient_{filter, refCon} {}

DialogFrame::DialogFrame(ModalFilterProc filter)
    : filter_(TIFF_CDSettingsDialogFilter), codecClient_(filter) {}

Result DialogFrame::Open(ComponentInstance instance, ResourceId id) {
    TRY(HostMovieOpenResFile(hostFile_.Out()));
    TRY(HostCompOpenResFileErr(instance, componentFile_.Out()));
    // Callers know a dialog that cannot be made only as a lack of memory.
    if (HostMovieNewDialog(id, dialog_.Out()) != kOk) return kOutOfMemory;
    // The filter tells which constructor ran, and so which member holds the callback. The dialog
    // keeps a pointer into this object, so the frame must not move while the dialog is in use.
    if (filter_ == ExportDialogFilter) {
        HostWinSetRefValue(dialog_, &exporterClient_);
    } else {
        HostWinSetRefValue(dialog_, &codecClient_);
    }
    return kOk;
}

}  // namespace zv
