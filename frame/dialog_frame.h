// The frame of every settings dialog: its resource files, the dialog itself, and the modal loop.
#pragma once

#include <limits>

#include "frame/owners.h"

namespace zv {

void ToggleCheckBox(Dialog dialog, int item);

// The standard filter, and then typing anything but digits goes nowhere: for dialogs whose fields take
// numbers only.
bool DigitsOnlyFilter(Dialog dialog, const DialogEvent* event, int16_t* item);

// Shows `value` in the pop-up `item` with the menu `menuId`, of which the first `kept` entries stay: the
// entry with that text, or else a separator and the value appended.
Result SelectOrAppend(Dialog dialog, int item, ResourceId menuId, std::string_view value,
                      int kept = std::numeric_limits<int>::max());

// Open it, set its controls, run it, and on success read the controls back.
class DialogFrame {
public:
    // For an exporter, with the filter that its SettingsDialog was given; for a codec or a movie component,
    // with the filter that it was given or one of its own.
    DialogFrame(ClientFilterProc filter, void* refCon);
    explicit DialogFrame(ModalFilterProc filter = nullptr);

    Result Open(ComponentInstance instance, ResourceId id);

    // Hands every other item to `onHit` until OK is hit, or Cancel, which gives kUserCancelled.
    template <class OnHit>
    Result Run(OnHit onHit) {
        while (true) {
            const int16_t item = HostDlgModal(dialog_, filter_);
            if (item == kOkItem) return kOk;
            if (item == kCancelItem) return kUserCancelled;
            onHit(item);
        }
    }

    // For a dialog whose controls look after themselves.
    Result Run() {
        return Run([](int) {});
    }

    operator Dialog() const { return dialog_; }

private:
    // In the order in which they are taken.
    ResourceFileScope currentFile_;
    OwnedResourceFile hostFile_;
    OwnedResourceFile componentFile_;
    OwnedDialog dialog_;

    ModalFilterProc filter_;
    CallbackPair<ClientFilterProc> exporterClient_;
    ModalFilterProc codecClient_ = nullptr;
};

}  // namespace zv
