// What the PICT and zvif exporters share: both wrap the compressed data of whichever codec their settings
// name, keep the settings that the standard compression dialog makes, and may pass a compressed input
// through unchanged.
#pragma once

#include "frame/exporter_support.h"

namespace zv {

struct WrappedExportSettings : ResolutionSetting, ProfileSetting {
    bool noRecompress = true;
    OwnedContainer compressionSettings;  // the whole container given or chosen; none: 'raw '
};

template <class Storage>
concept WrappingExporter =
    std::is_base_of_v<TargetedStorage, Storage> && std::is_base_of_v<WrappedExportSettings, Storage>;

// Yes for compressed input other than a picture.
Result WrappedExportCanPassThrough(TargetedStorage& self, bool& answer);

Result WrappedExportGetSettings(WrappedExportSettings& self, AtomContainer& out);
// Takes 'dntr' and 'reso' from the container, and keeps all of it for the compressor.
Result WrappedExportSetSettings(WrappedExportSettings& self, AtomContainer settings);

// Items 3 (don't recompress) and 4 (the compression options) of the dialog.
Result WrappedExportSettingsDialog(TargetedStorage& storage, WrappedExportSettings& self, ResourceId dialogId,
                                   ClientFilterProc filter, void* refCon);

// Item 1 of the list when the input passes through; else the compression dialog's text.
Result WrappedExportSettingsText(ComponentInstance instance, WrappedExportSettings& self, ResourceId list,
                                 Handle& text);

template <WrappingExporter Storage, ResourceId dialogId>
Result WrappedExportSettingsDialogOf(Storage& self, ClientFilterProc filter, void* refCon) {
    return WrappedExportSettingsDialog(self, self, dialogId, filter, refCon);
}

template <WrappingExporter Storage, ResourceId list>
Result WrappedExportSettingsTextOf(Storage& self, Handle& text) {
    return WrappedExportSettingsText(self.instance, self, list, text);
}

}  // namespace zv
