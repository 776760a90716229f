#include "frame/dialog_frame.h"

namespace zv {
namespace {

template <class ClientFilter>
bool FilterEvent(Dialog dialog, const DialogEvent* event, int16_t* item) {
    if (HostDlgDefaultFilter(dialog, event, item)) return true;
    const auto* client = static_cast<const ClientFilter*>(HostWinGetRefValue(dialog));
    return client && *client && (*client)(dialog, event, item);
}

}  // namespace

bool ExportDialogFilter(Dialog dialog, const DialogEvent* event, int16_t* item) {
    return FilterEvent<CallbackPair<ClientFilterProc>>(dialog, event, item);
}

bool TIFF_CDSettingsDialogFilter(Dialog dialog, const DialogEvent* event, int16_t* item) {
    return FilterEvent<ModalFilterProc>(dialog, event, item);
}

void ToggleCheckBox(Dialog dialog, int item) {
    HostDlgSetValue(dialog, item, !HostDlgGetValue(dialog, item));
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
    if (filter_ == ExportDialogFilter) {
        HostWinSetRefValue(dialog_, &exporterClient_);
    } else {
        HostWinSetRefValue(dialog_, &codecClient_);
    }
    return kOk;
}

}  // namespace zv
