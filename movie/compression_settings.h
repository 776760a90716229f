// The settings container that the picture movie importer and the picture frame exporters hand out: the
// standard compression dialog's.
#pragma once

#include "frame/host/compression_dialog.h"

namespace zv::movie {

// Clears the flag in the dialog, then hands out the dialog's settings.
inline Result GetCompressionDialogSettings(ComponentInstance dialog, AtomContainer& out) {
    uint32_t preferences = 0;
    TRY(Call(dialog, compression_dialog::GetInfo, kPreferenceInfo, &preferences));
    preferences &= ~kFirstPreference;
    TRY(Call(dialog, compression_dialog::SetInfo, kPreferenceInfo, &preferences));
    return Call(dialog, compression_dialog::GetSettings, &out);
}

}  // namespace zv::movie
