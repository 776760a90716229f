// The importer's settings dialog: the default style, the justification, the display flags and the track's
// size. Its choices then hold over whatever a descriptor says.
#include "frame/dialog_frame.h"
#include "frame/host/data.h"
#include "frame/text_records.h"
#include "movie/eat_text.h"
#include "movie/keywords.h"

namespace zv::movie {
namespace {

constexpr ResourceId kDialog = -19180;
constexpr ResourceId kFontMenu = -19180;
constexpr ResourceId kSizeMenu = -19177;
constexpr ResourceId kJustificationMenu = -19178;
constexpr int kSizeMenuItems = 6;

// The order matters to the arithmetic below: boxes 8 to 10 follow face bits 0 to 2, a fixed-size
// button comes right after its automatic one, and the flag boxes run on from 21 in the order of
// kFlagOfBox.
enum Item {
    kFontPopUp = 3,
    kSizeField = 4,
    kSizePopUp = 5,
    kJustificationPopUp = 6,
    kPlainBox = 7,
    kBoldBox = 8,
    kItalicBox = 9,
    kUnderlineBox = 10,
    kOutlineBox = 11,
    kShadowBox = 12,
    kTextColorSwatch = 13,
    kBackColorSwatch = 14,
    kAutomaticHeight = 15,
    kFixedHeight = 16,
    kHeightField = 17,
    kAutomaticWidth = 18,
    kFixedWidth = 19,
    kWidthField = 20,
    kFirstFlagBox = 21,
    kHeightUnits = 28,
    kWidthUnits = 29,
};

constexpr std::array<uint32_t, 4> kFlagOfBox{0x2000, 0x4000, 0x1000, 0x2};
// Indexed by menu item less one, so item 3 gives 1, centred. SetUp searches it the other way, and
// both need the order of the menu resource.
constexpr std::array<int32_t, 4> kJustificationOfItem{-2, -1, 1, 0};
// Fits the 16-bit style size, and a track side in 16.16 form: 2000 << 16 is 131,072,000, well
// inside 32 bits.
constexpr int kLargestSize = 2000;

// The font pop-up lists every font of the host; a font that it lacks goes on top.
Result FillFonts(Dialog dialog, int16_t font) {
    OwnedMenu menu;
    TRY(HostMenuLoad(kFontMenu, menu.Out()));
    HostMenuTruncate(menu, 0);
    int chosen = 0;
    const HostString name = HostFontGetName(font);
    for (int i = 1; i <= HostFontCount(); ++i) {
        HostMenuAppendItem(menu, HostFontIndName(i).View());
        if (HostFontIndName(i).View() == name.View()) chosen = i;
    }
    // Items are only appended at the end, so putting the missing font first means building the
    // list again in a fresh menu. OnHit reads the chosen item's text, not its number, so the two
    // extra items on top do not shift the choice.
    if (chosen == 0) {
        OwnedMenu listed;
        TRY(HostMenuLoad(kFontMenu, listed.Out()));
        HostMenuTruncate(listed, 0);
        HostMenuAppendItem(listed, name.View());
        HostMenuAppendItem(listed, "-");
        for (int i = 1; i <= HostFontCount(); ++i) HostMenuAppendItem(listed, HostFontIndName(i).View());
        menu = std::move(listed);
        chosen = 1;
    }
    HostDlgSetMenu(dialog, kFontPopUp, menu);
    HostDlgSetValue(dialog, kFontPopUp, chosen);
    return kOk;
}

// Plain is on only for face 0. Face 5, bits 0 and 2, turns on bold and underline and turns off
// plain and italic.
void ShowFace(Dialog dialog, uint8_t face) {
    HostDlgSetValue(dialog, kPlainBox, face == 0);
    for (int bit = 0; bit < 3; ++bit) HostDlgSetValue(dialog, kBoldBox + bit, (face >> bit) & 1);
}

// The fixed button is taken to be the item after the automatic one. The number and its units can
// be used only while the size is fixed.
void ShowSizeChoice(Dialog dialog, bool automatic, int automaticItem, int field, int units) {
    HostDlgSetValue(dialog, automaticItem, automatic);
    HostDlgSetValue(dialog, automaticItem + 1, !automatic);
    HostDlgSetEnabled(dialog, field, !automatic);
    HostDlgSetEnabled(dialog, units, !automatic);
}

int32_t FieldNumber(Dialog dialog, int item, int32_t low, int32_t high) {
    const int32_t value = std::clamp(HostStrToNumber(HostDlgGetText(dialog, item).View()), low, high);
    // The limited number goes back into the field, so the user sees what is kept: 5000 with a
    // limit of 2000 becomes 2000, in the field and in the result.
    HostDlgSetText(dialog, item, HostStrFromNumber(value).View());
    return value;
}

Result SetUp(EatText& self, Dialog dialog) {
    const TextSampleDescription& fields = HeldDescription(self);
    // Sizes are held as 16.16 fixed numbers and shown as whole ones: 320 << 16 appears as 320. A
    // size of 0 means automatic and selects that button below.
    HostDlgSetText(dialog, kHeightField, HostStrFromNumber(self.trackHeight >> 16).View());
    HostDlgSetText(dialog, kWidthField, HostStrFromNumber(self.trackWidth >> 16).View());
    ShowSizeChoice(dialog, self.trackHeight == 0, kAutomaticHeight, kHeightField, kHeightUnits);
    ShowSizeChoice(dialog, self.trackWidth == 0, kAutomaticWidth, kWidthField, kWidthUnits);
    HostDlgSetText(dialog, kSizeField, HostStrFromNumber(fields.defaultStyle.size).View());
    TRY(FillFonts(dialog, fields.defaultStyle.font));
    ShowFace(dialog, fields.defaultStyle.face);
    // OnHit has no case for these two boxes, so they stay disabled.
    HostDlgSetEnabled(dialog, kOutlineBox, false);
    HostDlgSetEnabled(dialog, kShadowBox, false);
    TRY(SelectOrAppend(dialog, kSizePopUp, kSizeMenu, HostStrFromNumber(fields.defaultStyle.size).View(),
                       kSizeMenuItems));
    OwnedMenu justification;
    TRY(HostMenuLoad(kJustificationMenu, justification.Out()));
    HostDlgSetMenu(dialog, kJustificationPopUp, justification);
    // Menu items count from 1, so a justification found at index 2 selects item 3. A value the
    // table lacks selects 0, no item.
    const auto chosen = std::ranges::find(kJustificationOfItem, fields.justification);
    HostDlgSetValue(dialog, kJustificationPopUp,
                    chosen == kJustificationOfItem.end()
                        ? 0
                        : static_cast<int32_t>(chosen - kJustificationOfItem.begin()) + 1);
    for (size_t i = 0; i < kFlagOfBox.size(); ++i)
        HostDlgSetValue(dialog, kFirstFlagBox + static_cast<int>(i),
                        (fields.displayFlags & kFlagOfBox[i]) != 0);
    return kOk;
}

void SetSize(EatText& self, int32_t size) {
    HostStyleRun& style = HeldDescription(self).defaultStyle;
    // Clamped before the narrowing cast, so the size stays positive and fits 16 bits. The run is
    // then measured again, as after a change of font, because its measurements depend on the size.
    style.size = static_cast<int16_t>(std::clamp(size, 1, kLargestSize));
    HostTextMeasureRun(&style);
}

// Style, justification, colour and flag changes go straight into the held description, which is
// why the caller keeps a copy to restore on a cancel. Track sizes are only shown here and are
// stored by TakeChoices.
Result OnHit(EatText& self, Dialog dialog, int item) {
    TextSampleDescription& fields = HeldDescription(self);
    HostStyleRun& style = fields.defaultStyle;
    switch (item) {
        case kFontPopUp:
            style.font = HostFontGetNumber(HostDlgGetText(dialog, item).View());
            HostTextMeasureRun(&style);
            return kOk;
        case kSizePopUp: {
            const int32_t size = HostStrToNumber(HostDlgGetText(dialog, item).View());
            // An item or field without a positive number changes nothing, so a field emptied while
            // typing keeps the last size.
            if (size <= 0) return kOk;
            HostDlgSetText(dialog, kSizeField, HostStrFromNumber(size).View());
            SetSize(self, size);
            return kOk;
        }
        case kSizeField: {
            const int32_t size = HostStrToNumber(HostDlgGetText(dialog, item).View());
            if (size <= 0) return kOk;
            SetSize(self, size);
            return SelectOrAppend(dialog, kSizePopUp, kSizeMenu, HostStrFromNumber(size).View(),
                                  kSizeMenuItems);
        }
        case kJustificationPopUp:
            // 0 means that no item is chosen and would index before the table, so the
            // justification then stays as it is.
            if (const int32_t chosen = HostDlgGetValue(dialog, item); chosen >= 1 && chosen <= 4)
                fields.justification = kJustificationOfItem[chosen - 1];
            return kOk;
        case kTextColorSwatch:
        case kBackColorSwatch: {
            HostRGB& color = item == kTextColorSwatch ? style.color : fields.background;
            const HostString prompt = TextDescriptorKeyword(
                self.keywordList, item == kTextColorSwatch ? kTextColorPrompt : kBackColorPrompt, false);
            HostRGB picked;
            // The picker writes to a separate colour, so declining it leaves the old one in place.
            if (HostUtilPickColor(prompt.View(), color, &picked)) color = picked;
            return kOk;
        }
        // Clears the whole face, including bits that have no usable box here.
        case kPlainBox: style.face = 0; break;
        case kBoldBox:
        case kItalicBox:
        // Flips one bit of the face: the italic box, item 9, gives 1 << 1, so a second click takes
        // italic off again.
        case kUnderlineBox: style.face ^= static_cast<uint8_t>(1 << (item - kBoldBox)); break;
        case kAutomaticHeight:
        case kFixedHeight:
            // Only the controls change. The track height stays untouched until the dialog is
            // accepted, so a cancel has nothing to undo here.
            ShowSizeChoice(dialog, item == kAutomaticHeight, kAutomaticHeight, kHeightField, kHeightUnits);
            return kOk;
        case kAutomaticWidth:
        case kFixedWidth:
            ShowSizeChoice(dialog, item == kAutomaticWidth, kAutomaticWidth, kWidthField, kWidthUnits);
            return kOk;
        default:
            // The range check keeps other items from indexing past the table. Box 23 flips its
            // third entry, 0x1000; the check mark and the flag change together, so they stay in
            // step with what SetUp showed.
            if (item >= kFirstFlagBox && item < kFirstFlagBox + static_cast<int>(kFlagOfBox.size())) {
                ToggleCheckBox(dialog, item);
                fields.displayFlags ^= kFlagOfBox[item - kFirstFlagBox];
            }
            return kOk;
    }
    // Reached only from the face cases, which break instead of returning. All four boxes are set
    // again because plain depends on the other three.
    ShowFace(dialog, style.face);
    return kOk;
}

// Called only after the dialog is accepted. It reads the fields once more, so a number typed last
// counts even if no hit followed it.
void TakeChoices(EatText& self, Dialog dialog) {
    const int32_t height = FieldNumber(dialog, kHeightField, 0, kLargestSize);
    const int32_t width = FieldNumber(dialog, kWidthField, 0, kLargestSize);
    SetSize(self, FieldNumber(dialog, kSizeField, 1, kLargestSize));
    self.trackHeight = HostDlgGetValue(dialog, kAutomaticHeight) ? 0 : height << 16;
    self.trackWidth = HostDlgGetValue(dialog, kAutomaticWidth) ? 0 : width << 16;
    // An automatic side is 0 in the box too: a fixed height of 240 with automatic width gives a
    // box 0 wide and 240 high.
    HeldDescription(self).defaultBox = HostRect::OfSize(self.trackWidth >> 16, self.trackHeight >> 16);
    self.dialogSettingsFixed = true;
}

// A file's descriptor header gives the settings that the dialog starts from.
Result PresetFromFile(EatText& self, const FileSpec& file) {
    OwnedHandle alias;
    TRY(HostAliasFromFile(file, alias.Out()));
    OwnedInstance handler;
    TRY(HostDataRefOpenHandler(alias, kAliasRef, handler.Out()));
    TRY(Call(handler, data_handler::OpenRead));
    uint32_t size = 0;
    TRY(Call(handler, data_handler::GetDataSize, &size));
    OwnedHandle text;
    TRY(HostMemNewBlock(size, text.Out()));
    // An empty file skips the read, and the header commands then run over an empty block.
    if (size != 0) TRY(Call(handler, data_handler::ReadAt, text->data, 0, size));
    return RunHeaderCommands(self, text);
}

}  // namespace

Result EatTextSettingsDialog(EatText& self, const FileSpec* file, Handle, bool& cancelled) {
    cancelled = false;
    // Only a first run with a file reads the header. A description already held, perhaps from an
    // earlier dialog, is kept as the starting point.
    if (!self.sampleDescription && file) TRY(PresetFromFile(self, *file));
    TRY(EnsureSampleDescription(self));
    // OnHit edits the held description in place, so this copy, taken before the dialog opens, is
    // what a cancel returns to.
    OwnedHandle saved;
    TRY(HostMemDuplicateBlock(self.sampleDescription, saved.Out()));

    DialogFrame dialog(DigitsOnlyFilter);
    if (dialog.Open(self.instance, kDialog) != kOk) return kOutOfMemory;
    TRY(SetUp(self, dialog));
    Result failed = kOk;
    // A failed hit does not stop the dialog. The first failure is kept and returned after the run,
    // ahead of the dialog's own result.
    const Result ran =
        dialog.Run([&](int item) { failed = FirstFailure(failed, OnHit(self, dialog, item)); });
    TRY(failed);
    // A cancel is not an error for the caller: it gets kOk with `cancelled` set, and the copy
    // replaces the edited description.
    if (ran == kUserCancelled) {
        self.sampleDescription = std::move(saved);
        cancelled = true;
        return kOk;
    }
    TRY(ran);
    TakeChoices(self, dialog);
    return kOk;
}

}  // namespace zv::movie
