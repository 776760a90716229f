// ExportJP2 has the base compress its input with JP2Comp into memory, and then writes the JP2 file around
// that code-stream box: the signature, the file type, and the header box from the description.
#include <charconv>
#include <string>

#include "frame/bytes/writer.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/host/data.h"
#include "jpeg2000/boxes.h"
#include "jpeg2000/options.h"
#include "jpeg2000/shared.h"

namespace zv::jp2 {
namespace {

constexpr ResourceId kMIMEList = -18763;
constexpr ResourceId kDialog = -19111;
constexpr FourCC kFileType = "jp2 "_cc;
constexpr FourCC kCreator = "MPLY"_cc;

// One set of settings serves the single setters, the settings container, the dialog and
// UseCompressor. A target size of 0 means that none is asked for.
struct ExportJP2 : ExporterStorage {
    uint32_t depth = 0;  // 0: from the source
    uint32_t quality = kNormalQuality;
    uint32_t compressionMode = kIrreversible;
    uint32_t jp2pSetting = 0;
    uint32_t targetSize = 0;
};

// Relies on kIrreversible being the highest mode value: a larger one is refused, and the mode set
// before stays.
Result ExportJP2SetCompression(ExportJP2& self, uint32_t mode) {
    if (mode > kIrreversible) return kBadParameter;
    self.compressionMode = mode;
    return kOk;
}

Result ExportJP2SetQuality(ExportJP2& self, uint32_t quality) {
    if (quality > kLosslessQuality) return kBadParameter;
    self.quality = quality;
    return kOk;
}

// 0 leaves the choice to ResolveDepth, and 40 is the grey depth. A depth of 8 is refused here,
// although SetSettings can bring one in, which the dialog then shows as grey.
Result ExportJP2SetPixelDepth(ExportJP2& self, uint32_t depth) {
    if (!OneOf(depth, 0, 24, 32, 40)) return kBadParameter;
    self.depth = depth;
    return kOk;
}

Result WriteOptions(const AtomNode& node, const ExportJP2& self) {
    return WriteCodingOptions(node, self.jp2pSetting, self.compressionMode, self.targetSize);
}

// The quality is a parameter because the two callers differ in it: GetSettings raises it to at
// least 1, while UseCompressor hands over the stored value.
Result WriteExporterSettings(const ExportJP2& self, uint32_t quality, OwnedContainer& settings) {
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(
        video,
        {.codecType = kCodecType, .depth = static_cast<DepthCode>(self.depth), .spatialQuality = quality}));
    return WriteOptions(video, self);
}

Result ExportJP2GetSettings(ExportJP2& self, AtomContainer& out) {
    OwnedContainer settings;
    TRY(WriteExporterSettings(self, std::max<uint32_t>(self.quality, 1), settings));
    out = settings.Release();
    return kOk;
}

// Values are taken as they are; the compressor limits them.
Result ExportJP2SetSettings(ExportJP2& self, AtomContainer settings) {
    // An empty container, or one without video settings, counts as success and changes nothing.
    if (HostMemBlockSize(settings) == 0) return kOk;
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    if (!video) return kOk;
    // Without a spatial atom the depth and quality set before stay, and the coding options are
    // still read.
    if (video.Child(kSpatialAtom)) {
        SpatialSettings spatial;
        TRY(ReadSpatialSettings(video, &spatial));
        // The cast keeps the low 16 bits of the depth, so that a negative code cannot widen into a
        // huge unsigned value. The next line cuts the quality to 16 bits likewise.
        self.depth = static_cast<uint16_t>(spatial.depth);
        self.quality = spatial.spatialQuality & 0xFFFF;
    }
    return ReadCodingOptions(video, self.jp2pSetting, self.compressionMode, self.targetSize);
}

// An automatic depth follows the source: grey stays grey, alpha stays, and everything else, indices too,
// becomes RGB.
Result ResolveDepth(ExportJP2& self) {
    if (self.depth != 0) return kOk;
    PixelFormat format = 24;
    TRY(Call(self.base, exporter::GetSourceDepth, &format));
    const DepthCode depth = DepthOfFormat(format);
    // The format is first turned into a depth code, so that greys are recognised by code. An
    // indexed colour source matches neither test and becomes 24; a source of 32 stays 32. The
    // result is stored, so a later call returns at once with the same depth.
    self.depth = IsGreyDepth(depth) ? 40 : depth == 32 ? 32 : 24;
    return kOk;
}

// Resolves the depth first, because the settings written below must carry a definite one and not
// 0. The answer turns to yes only after each step has succeeded, and the container passes to the
// caller at that point.
Result ExportJP2UseCompressor(ExportJP2& self, bool& yes, AtomContainer& out) {
    yes = false;
    TRY(ResolveDepth(self));
    OwnedContainer settings;
    TRY(WriteExporterSettings(self, self.quality, settings));
    OwnedContainer options;
    TRY(HostAtomNewContainer(options.Out()));
    // The coding options go into a container of their own as well, which is then stored in the
    // settings as the codec's options.
    TRY(WriteOptions(AtomNode(options), self));
    TRY(WriteCodecOptions(settings, options));
    yes = true;
    out = settings.Release();
    return kOk;
}

// The output as the caller set it, put back when the scope ends.
class SavedOutput {
public:
    explicit SavedOutput(const ExportJP2& self) : self_(self) {}
    SavedOutput(const SavedOutput&) = delete;
    SavedOutput& operator=(const SavedOutput&) = delete;
    // Runs on every way out of the scope, failures included. The results are dropped, since a
    // destructor has no way to report them and the export's own result is already decided.
    ~SavedOutput() {
        if (!isSaved_) return;
        Ignore(Call(self_.target, exporter::SetOutputDataRef, reference_, type_));
        Ignore(Call(self_.target, exporter::SetOutputOffsetAndLimit, offset_, limit_, truncate_));
        Ignore(Call(self_.target, exporter::SetOutputPosition, position_));
    }

    Result Save() {
        TRY(Call(self_.target, exporter::GetOutputDataRef, reference_.Out(), &type_));
        TRY(Call(self_.target, exporter::GetOutputOffsetAndLimit, &offset_, &limit_, &truncate_));
        TRY(Call(self_.target, exporter::GetOutputPosition, &position_));
        // Set last, so that a Save that failed halfway restores nothing: the fields not yet read
        // hold defaults and not the caller's output.
        isSaved_ = true;
        return kOk;
    }

private:
    const ExportJP2& self_;
    bool isSaved_ = false;
    OwnedHandle reference_;
    FourCC type_ = 0;
    uint32_t offset_ = 0;
    uint32_t limit_ = kNoLimit;
    bool truncate_ = false;
    uint32_t position_ = 0;
};

// The base writes the compressed data into `data`, through an output that is switched to it for the while.
Result CompressIntoHandle(ExportJP2& self, AtomContainer settings, Handle data, OwnedDesc* desc) {
    // Must come before the first change of the output. From here on, each early return puts the
    // caller's output back.
    SavedOutput saved(self);
    TRY(saved.Save());
    OwnedHandle reference;
    TRY(HostDataRefFromHandle(data, reference.Out()));
    TRY(Call(self.target, exporter::SetOutputDataRef, reference, kHandleRef));
    TRY(Call(self.target, exporter::SetOutputOffsetAndLimit, 0, kNoLimit, true));
    TRY(Call(self.target, exporter::SetOutputPosition, 0));
    uint32_t start = 0;
    uint32_t end = 0;
    // The size of the data is taken as the distance between two positions, so it does not depend
    // on the output starting at 0.
    TRY(Call(self.target, exporter::GetOutputPosition, &start));
    // The result is held back while the end position is asked for. If both calls fail, the error
    // of the position is the one returned.
    const Result result = Call(self.base, exporter::ExportWithCompressor, settings, desc->Out());
    TRY(Call(self.target, exporter::GetOutputPosition, &end));
    TRY(result);
    // The base may report success without giving a description, and the data size has to be stored
    // in one.
    if (!*desc) return kBadParameter;
    (*desc)->dataSize = static_cast<int32_t>(end - start);
    return kOk;
}

// Expects the output to be the caller's again, which holds once CompressIntoHandle has returned.
// The header box is rebuilt from the description's extension, which holds the payload without a
// box header.
Result ExportJP2WriteJP2File(ExportJP2& self, ImageDescHandle desc, Handle data) {
    Bytes header;
    TRY(HostImgDescGetExtension(desc, kHeaderExtension, &header));
    HostArray<uint8_t> box;
    // A box's length counts its own header of two 32-bit fields: a payload of 37 bytes makes a box
    // of 45, and 45 is the length written.
    TRY(box.Allocate(kBoxHeaderSize + header.size()));
    const auto boxHeader =
        FieldWriter<kBoxHeaderSize>().U32(static_cast<uint32_t>(box.size())).U32(kHeaderBox);
    // The inner copy answers where the box header ended, and the payload continues there.
    std::ranges::copy(header, std::ranges::copy(boxHeader.Written(), box.data()).out);

    // The lock has to last until the final write, because the contents are a view into the
    // handle's block.
    const HandleLock lock(data);
    const Bytes contents = lock.Contents();
    // A negative size counts as 0. One beyond the block is refused before anything is written,
    // since a span cannot be cut longer than it is.
    const auto dataSize = static_cast<size_t>(std::max(desc->dataSize, 0));
    if (dataSize > contents.size()) return kBadParameter;
    // The order is fixed by the JP2 format: signature first, file type straight after it, and the
    // header box before the code-stream.
    TRY(WriteOutput(self, kSignatureBox));
    TRY(WriteOutput(self, kFileTypeBox));
    TRY(WriteOutput(self, box.Span()));
    return WriteOutput(self, contents.first(dataSize));
}

Result ExportJP2ExportWithCompressor(ExportJP2& self, AtomContainer settings, ImageDescHandle* descOut) {
    if (!settings) return kBadParameter;
    OwnedHandle data;
    TRY(HostMemNewBlock(0, data.Out()));
    OwnedDesc desc;
    TRY(CompressIntoHandle(self, settings, data, &desc));
    TRY(ExportJP2WriteJP2File(self, desc, data));
    // Handed out only once the file is written; after a failure the description is freed here and
    // the caller's variable stays untouched.
    if (descOut) *descOut = desc.Release();
    return kOk;
}

enum DialogItem {
    kDepthPopUp = 3,
    kQualitySlider = 4,
    kFirstUnusedItem = 6,
    kLastUnusedItem = 10,
    kProgressionPopUp = 12,
    kLosslessBox = 13,
    kTargetSizeBox = 14,
    kTargetSizeField = 15,
};

// 0 and any depth the menu lacks select the first item. DepthOfMenuItem is the way back, except
// that 8 returns as 40 and an unlisted depth as 0.
int MenuItemOfDepth(uint32_t depth) {
    switch (depth) {
        case 8:
        case 40: return 3;
        case 24: return 4;
        case 32: return 5;
        default: return 1;
    }
}

uint32_t DepthOfMenuItem(int item) {
    switch (item) {
        case 3: return 40;
        case 4: return 24;
        case 5: return 32;
        default: return 0;
    }
}

void SetTargetSizeOn(Dialog dialog, bool on, std::string_view text = {}) {
    HostDlgSetValue(dialog, kTargetSizeBox, on);
    HostDlgSetEnabled(dialog, kTargetSizeField, on);
    HostDlgSetText(dialog, kTargetSizeField, text);
}

// Keeps three controls in agreement: lossless, quality and target size. Ticking lossless moves the
// slider to its lossless value and drops the target; ticking the target unticks lossless and sets
// normal quality; moving the slider drops the target and ticks lossless exactly at the lossless
// value.
void OnDialogItem(Dialog dialog, int item) {
    switch (item) {
        case kLosslessBox:
            ToggleCheckBox(dialog, item);
            if (HostDlgGetValue(dialog, item)) {
                HostDlgSetValue(dialog, kQualitySlider, kLosslessQuality);
                SetTargetSizeOn(dialog, false);
            }
            break;
        case kTargetSizeBox:
            ToggleCheckBox(dialog, item);
            HostDlgSetEnabled(dialog, kTargetSizeField, HostDlgGetValue(dialog, item));
            if (HostDlgGetValue(dialog, item)) {
                HostDlgSetValue(dialog, kLosslessBox, 0);
                HostDlgSetValue(dialog, kQualitySlider, kNormalQuality);
            }
            break;
        case kQualitySlider:
            HostDlgSetValue(dialog, kLosslessBox, HostDlgGetValue(dialog, item) == int32_t{kLosslessQuality});
            SetTargetSizeOn(dialog, false);
            break;
        default: break;
    }
}

Result ReadTargetSize(Dialog dialog, uint32_t* size) {
    *size = 0;
    if (!HostDlgGetValue(dialog, kTargetSizeBox)) return kOk;
    const HostString text = HostDlgGetText(dialog, kTargetSizeField);
    const std::string_view digits = text.View();
    // Parsing stops at the first character that is no digit, so "5000 bytes" gives 5000. Text that
    // starts otherwise, or a number beyond 32 bits, is an error and leaves the size at 0.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *size);
    return error == std::errc() && end != digits.data() ? kOk : kBadParameter;
}

Result ExportJP2SettingsDialog(ExportJP2& self, ClientFilterProc filter, void* refCon) {
    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(self.instance, kDialog));
    HostDlgSetValue(dialog, kDepthPopUp, MenuItemOfDepth(self.depth));
    HostDlgSetValue(dialog, kQualitySlider, static_cast<int32_t>(self.quality));
    // Menu items count from 1 and the setting from 0, so setting 0 shows as item 1. Reading back
    // subtracts the 1 again and stops at 0.
    HostDlgSetValue(dialog, kProgressionPopUp, static_cast<int32_t>(self.jp2pSetting + 1));
    HostDlgSetValue(dialog, kLosslessBox, self.compressionMode == kReversible);
    SetTargetSizeOn(dialog, self.targetSize != 0, self.targetSize ? std::to_string(self.targetSize) : "");
    for (int item = kFirstUnusedItem; item <= kLastUnusedItem; ++item) HostDlgSetEnabled(dialog, item, false);

    // If the run does not succeed, the function returns here and the stored settings stay as they
    // were.
    TRY(dialog.Run([&](int item) { OnDialogItem(dialog, item); }));
    self.depth = DepthOfMenuItem(HostDlgGetValue(dialog, kDepthPopUp));
    self.quality =
        static_cast<uint32_t>(std::clamp<int32_t>(HostDlgGetValue(dialog, kQualitySlider), 0, 1024));
    // A bad number does not stop the reading: the remaining settings are still stored, the target
    // size becomes 0, and the error is returned at the end.
    const Result typed = ReadTargetSize(dialog, &self.targetSize);
    self.compressionMode = HostDlgGetValue(dialog, kLosslessBox) ? kReversible : kIrreversible;
    self.jp2pSetting = static_cast<uint32_t>(std::max(HostDlgGetValue(dialog, kProgressionPopUp) - 1, 0));
    return typed;
}

// clang-format off
using Table = FormatTable<ExportJP2, kComponentVersion,
    Marked<10>,
    On<exporter::UseCompressor, ExportJP2UseCompressor>,
    On<exporter::ExportWithCompressor, ExportJP2ExportWithCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<kFileType, kCreator>>,
    On<exporter::DefaultExtension, AnswerCode<"JP2 "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportJP2SettingsDialog>,
    On<exporter::SetSettings, ExportJP2SetSettings>,
    On<exporter::GetSettings, ExportJP2GetSettings>,
    On<exporter::SetTargetSize, SetStorageField<&ExportJP2::targetSize>>,
    On<exporter::GetTargetSize, GetStorageField<&ExportJP2::targetSize>>,
    On<exporter::SetCompression, ExportJP2SetCompression>,
    On<exporter::GetCompression, GetStorageField<&ExportJP2::compressionMode>>,
    On<exporter::SetQuality, ExportJP2SetQuality>,
    On<exporter::GetQuality, GetStorageField<&ExportJP2::quality>>,
    On<exporter::SetPixelDepth, ExportJP2SetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportJP2::depth>>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportJP2, Table)

}  // namespace zv::jp2
