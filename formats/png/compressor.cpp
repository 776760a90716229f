// PNG_C takes the whole image as one band; its compressed data is a complete PNG file.
#include "formats/png/writer.h"
#include "frame/codec_support.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/settings_text.h"

namespace zv::png {
namespace {

// Answers the host's codec calls for PNG: it bounds the compressed size, asks for the image in one
// band, and has WriteFile turn the rows into a file. PNG_CPrepareCompress must run before
// PNG_CBandCompress, because it notes the source format that the band call passes on. Options and
// profile live in the component's storage, from which settings are saved and into which they are
// loaded. The panel functions copy the options into dialog items and back, and the codec's own
// dialog is built on the same functions.
constexpr ResourceId kCodecInfo = -19092;
constexpr ResourceId kDialog = -19117;
constexpr ResourceId kPanelItems = -19117;
constexpr ResourceId kStrings = -19117;
constexpr ResourceId kFilterMenu = -19127;

// Counted from the item before the panel.
enum PanelItem { kInterlaceBox = 1, kFilterPopUp = 2 };

struct PNG_C : ComponentStorageHeader {
    Options options;
    OwnedHandle colorProfile;
    PixelFormat sourceFormat = 0;  // of the image being compressed, before the host converted it
};

// Answers with an upper bound, made of the estimate for the header chunks and the larger of two
// bounds for the image data. The format is resolved from the depth first, since it decides both
// the row size and the layout.
Result PNG_CMaxCompressedSize(PNG_C& self, const PixMap& source, const HostRect& bounds, DepthCode depth,
                              uint32_t, uint32_t& size) {
    PixelFormat format = depth;
    uint32_t bitsPerPixel = 0;
    TRY(PixelFormatBitDepth(depth, source.Format(), nullptr, &format, &bitsPerPixel));
    if (bounds.IsEmpty()) return kBadParameter;
    const uint64_t header = EstimateHeaderSize(self.colorProfile, format);
    const uint64_t raw = PackedRowBytes(bounds.Width(), bitsPerPixel) * bounds.Height();

    // The usual allowance is too small for the filter bytes of a narrow image that does not compress.
    const uint64_t worst =
        WorstImageDataSize(bounds, FindLayout(format)->BitsPerPixel(), self.options.interlace != 0);
    // A raw size of 30000 is allowed 30000 + 300 + 2080 = 32380. An 8-bit image one pixel wide and
    // 10000 rows high is allowed 12180, yet its filter bytes alone double the raw 10000 to 20000;
    // there the worst case wins.
    return AnswerSize(header + std::max(raw + raw / 100 + 2080, worst), size);
}

// Tells the host which pixel format to deliver. The format before that conversion is kept, as the
// band call sees the converted map alone.
Result PNG_CPrepareCompress(PNG_C& self, BandEncodeParams& params) {
    const PixelFormat format = params.srcPixMap.Format();
    TRY(PixelFormatBitDepth(params.imageDesc->depth, format, &params.capabilities->wantedPixelSize,
                            &params.encodePixelFormat, nullptr));
    AskForOneBand(*params.capabilities, *params.imageDesc);
    self.sourceFormat = format;
    return kOk;
}

Result PNG_CBandCompress(PNG_C& self, BandEncodeParams& params) {
    const ProgressScope progress(params.progressHook);
    Image image{.desc = params.imageDesc,
                .format = params.srcPixMap.Format(),
                .originalFormat = self.sourceFormat,
                .profile = self.colorProfile};
    // For 24 and 32 bits the description's depth decides, not the map: a 32-bit map with a depth
    // of 24 is treated as 24, and any depth other than 24 as 32.
    if (OneOf(image.format, 24, 32)) image.format = params.imageDesc->depth == 24 ? 24 : 32;
    TRY(GetSourceRows(params, &image.rows));
    if (params.bandFlags & kFirstBand) params.imageDesc->dataSize = 0;

    OutputSink sink(params);
    TRY(WriteFile(sink, image, self.options));
    // Buffered bytes must be out before the band is finished, and a failure to write them must
    // fail the call.
    TRY(sink.Flush());
    FinishCompressedBand(params, sink.Size());
    return kOk;
}

// Fills the caller's handle instead of replacing it. The container is built first, so a failure
// there leaves the handle's contents alone.
Result PNG_CSaveSettings(PNG_C& self, Handle settings) {
    if (!settings) return kBadParameter;
    OwnedContainer container;
    TRY(MakeCodecSettings(self.options, self.colorProfile, container));
    return HostMemSetBlockBytes(settings, ContentsOf(container));
}

Result PNG_CLoadSettings(PNG_C& self, Handle settings) {
    return PNGParseCodecSettings(settings, self.options, &self.colorProfile);
}

Result PNG_CSettingsText(PNG_C& self, Handle& text) {
    enum Item { kNotInterlaced = 1, kInterlaced = 2, kFilterLine = 3 };
    return MakeSettingsText(self.instance, kStrings,
                            {{self.options.interlace ? kInterlaced : kNotInterlaced},
                             {kFilterLine, FilterNameItem(kFilterLine, self.options.filter)}},
                            text);
}

Result PNG_CGetSettingsPanelItems(PNG_C&, Handle& items, const SettingsPanelSize& size) {
    // The items are given out for a width of -1; any other size is answered with kBadSelector.
    return size.width == -1 ? HostResGet("dito"_cc, kPanelItems, &items) : kBadSelector;
}

// Item numbers are relative to first: with first at 10, the check box is item 11 and the pop-up
// item 12.
Result PNG_CInstallSettingsPanel(PNG_C& self, Dialog dialog, int16_t first) {
    OwnedMenu menu;
    TRY(HostMenuLoad(kFilterMenu, menu.Out()));
    HostDlgSetValue(dialog, first + kInterlaceBox, self.options.interlace != 0);
    HostDlgSetMenu(dialog, first + kFilterPopUp, menu);
    // Set after the menu, because the value picks one of its items.
    HostDlgSetValue(dialog, first + kFilterPopUp, PNGMenuItemFromFilter(self.options.filter));
    return kOk;
}

// Claims no event, so all of them are left to the caller.
Result PNG_CSettingsPanelEvent(PNG_C&, Dialog, int16_t, const DialogEvent*, int16_t*, bool& handled) {
    handled = false;
    return kOk;
}

Result PNG_CSettingsPanelItemHit(PNG_C&, Dialog dialog, int16_t first, int16_t item) {
    if (item == first + kInterlaceBox) ToggleCheckBox(dialog, item);
    return kOk;
}

// The counterpart of PNG_CInstallSettingsPanel. The options change here and not while the items
// are being clicked.
Result PNG_CRemoveSettingsPanel(PNG_C& self, Dialog dialog, int16_t first) {
    self.options.interlace = HostDlgGetValue(dialog, first + kInterlaceBox) != 0;
    self.options.filter = PNGFilterFromMenuItem(HostDlgGetValue(dialog, first + kFilterPopUp));
    HostDlgSetMenu(dialog, first + kFilterPopUp, nullptr);
    return kOk;
}

Result PNG_CSettingsPanelValid(PNG_C&, bool* valid) {
    StoreIfWanted(valid, true);
    return kOk;
}

Result RunPanelDialog(PNG_C& self, Handle settings, ModalFilterProc filter) {
    DialogFrame dialog(filter);
    TRY(dialog.Open(self.instance, kDialog));
    // Settings that cannot be parsed do not stop the dialog. The null argument means that no
    // profile is taken from them.
    Ignore(PNGParseCodecSettings(settings, self.options, nullptr));
    // Passing kCancelItem as first makes the panel's items those that follow the Cancel button.
    TRY(PNG_CInstallSettingsPanel(self, dialog, kCancelItem));
    TRY(dialog.Run(
        [&](int16_t item) { Ignore(PNG_CSettingsPanelItemHit(self, dialog, kCancelItem, item)); }));
    // Reached when the dialog was confirmed; a cancelled Run returns above, before the items are
    // read.
    TRY(PNG_CRemoveSettingsPanel(self, dialog, kCancelItem));
    return PNG_CSaveSettings(self, settings);
}

// Cancel is no failure here.
Result PNG_CSettingsDialog(PNG_C& self, Handle settings, const HostRect*, ModalFilterProc filter) {
    // Parsing the settings already overwrites the options, so they are put back after a cancel or
    // any failure. Only then is a cancel turned into success.
    const Options before = self.options;
    const Result result = RunPanelDialog(self, settings, filter);
    if (result != kOk) self.options = before;
    return Allow(kUserCancelled, result);
}

// clang-format off
using Table = SelectorTable<PNG_C, 0x20019,
    On<codec::CodecInfo, AnswerCodecInfo<kCodecInfo>>,
    On<codec::CompressionTimeAndQuality, CodecLosslessQuality>,
    On<codec::MaxCompressedSize, PNG_CMaxCompressedSize>,
    On<codec::PrepareCompress, PNG_CPrepareCompress>,
    On<codec::BandCompress, PNG_CBandCompress>,
    On<codec::StatusCheck, SelectorNoOp>,
    On<codec::SettingsDialog, PNG_CSettingsDialog>,
    On<codec::SaveSettings, PNG_CSaveSettings>,
    On<codec::LoadSettings, PNG_CLoadSettings>,
    On<codec::SettingsText, PNG_CSettingsText>,
    On<codec::GetSettingsPanelItems, PNG_CGetSettingsPanelItems>,
    On<codec::InstallSettingsPanel, PNG_CInstallSettingsPanel>,
    On<codec::SettingsPanelEvent, PNG_CSettingsPanelEvent>,
    On<codec::SettingsPanelItemHit, PNG_CSettingsPanelItemHit>,
    On<codec::RemoveSettingsPanel, PNG_CRemoveSettingsPanel>,
    On<codec::SettingsPanelValid, PNG_CSettingsPanelValid>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(PNG_C, Table)

}  // namespace zv::png
