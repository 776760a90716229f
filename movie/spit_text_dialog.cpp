// The exporter's settings dialog: plain lines or a descriptor, the kind of stamps and their time scale.
#include "frame/dialog_frame.h"
#include "movie/spit_text.h"

namespace zv::movie {
namespace {

// Runs the settings dialog on local copies of the mode and stores them when the user confirms.
// ShowMode sets the radio buttons and enables the stamp items after each item hit, while the scale
// field and its pop-up are kept in step with each other. The field is what gets read at the end.
constexpr ResourceId kDialog = -19178;
constexpr ResourceId kScaleMenu = -19179;
constexpr TimeScale kScaleWithoutMovie = 600;
constexpr int32_t kLargestDialogScale = 4999;

enum Item {
    kTextOnlyRadio = 3,
    kDescriptorRadio = 4,
    kFirstStampItem = 5,
    kRelativeRadio = 7,
    kAbsoluteRadio = 8,
    kScaleField = 10,
    kScalePopUp = 11,
};

// Selects the scale among the menu's entries, or appends a separator and the scale.
Result ShowScale(Dialog dialog, std::string_view scale) {
    return SelectOrAppend(dialog, kScalePopUp, kScaleMenu, scale);
}

void ShowMode(Dialog dialog, bool textOnly, bool relative) {
    HostDlgSetValue(dialog, kTextOnlyRadio, textOnly);
    HostDlgSetValue(dialog, kDescriptorRadio, !textOnly);
    // Covers the items 5 to 11 as one run, including those without a name above, so the stamp
    // controls must stay numbered together in the dialog resource.
    for (int item = kFirstStampItem; item <= kScalePopUp; ++item) HostDlgSetEnabled(dialog, item, !textOnly);
    HostDlgSetValue(dialog, kRelativeRadio, relative);
    HostDlgSetValue(dialog, kAbsoluteRadio, !relative);
}

}  // namespace

Result SpitTextSettingsDialog(SpitText& self, Movie movie, Track track, TimeValue, TimeValue,
                              bool& cancelled) {
    cancelled = false;
    if (movie) {
        Track found = nullptr;
        Media media = nullptr;
        // A movie without a usable text track fails here, before any window opens.
        TRY(FindTextTrack(movie, track, &found, &media));
        // Settled in storage before the dialog opens, so this scale stays even when the user
        // cancels.
        if (self.outputTimeScale == 0)
            self.outputTimeScale = static_cast<uint32_t>(HostMediaTimeScale(media));
    } else if (self.outputTimeScale == 0) {
        self.outputTimeScale = kScaleWithoutMovie;
    }

    DialogFrame dialog(DigitsOnlyFilter);
    if (dialog.Open(self.instance, kDialog) != kOk) return kOutOfMemory;
    bool textOnly = self.textOnly;
    bool relative = self.relativeStamps;
    ShowMode(dialog, textOnly, relative);
    const HostString scale = HostStrFromNumber(static_cast<int32_t>(self.outputTimeScale));
    HostDlgSetText(dialog, kScaleField, scale.View());
    TRY(ShowScale(dialog, scale.View()));

    // The item callback has no result of its own, so a failure to update the pop-up is kept here
    // and returned once the dialog has ended, ahead of a cancel.
    Result failed = kOk;
    const Result ran = dialog.Run([&](int item) {
        if (item == kTextOnlyRadio || item == kDescriptorRadio) textOnly = item == kTextOnlyRadio;
        if (item == kRelativeRadio || item == kAbsoluteRadio) relative = item == kRelativeRadio;
        if (item == kScalePopUp) HostDlgSetText(dialog, kScaleField, HostDlgGetText(dialog, item).View());
        if (item == kScaleField)
            failed = FirstFailure(failed, ShowScale(dialog, HostDlgGetText(dialog, item).View()));
        ShowMode(dialog, textOnly, relative);
    });
    TRY(failed);
    if (ran == kUserCancelled) {
        cancelled = true;
        return kOk;
    }
    TRY(ran);
    self.textOnly = textOnly;
    self.relativeStamps = relative;
    const int32_t chosen = HostStrToNumber(HostDlgGetText(dialog, kScaleField).View());
    // A number outside 1 to 4999 leaves the earlier scale in force: 1000 is taken, 0 and 5000 are
    // ignored.
    if (chosen >= 1 && chosen <= kLargestDialogScale) self.outputTimeScale = static_cast<uint32_t>(chosen);
    return kOk;
}

}  // namespace zv::movie
