// ExportPhotoshop writes a Photoshop file (version 1, 8 bits per channel, no layers) around the channels that
// PhotoShop_CD packs: it writes the header and sections with placeholders, has the base exporter compress the
// image behind them, and then fills in what depends on the compressed image.
#include "formats/photoshop/layout.h"
#include "frame/bytes/writer.h"
#include "frame/codec_support.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/image_resources.h"
#include "frame/profile.h"
#include "frame/settings_text.h"

namespace zv::photoshop {
namespace {

// Keeps the export settings and writes the file around the base exporter's output. The depth in
// the settings container, not the stored field, decides the form of the file: one indexed channel
// with a palette, or several RGB channels. WriteHeaderAndSections notes the output position of
// each field it cannot know yet, and FillInPlaceholders goes back to these once the base exporter
// has returned an image description. Since that moves the output position, the export notes the
// end of the image first and returns there last.
constexpr ResourceId kMIMEList = -18020;
constexpr ResourceId kDialog = -19122;
constexpr ResourceId kStrings = -19124;  // shared with the BMP exporter
constexpr uint8_t kPlaceholder = 0x78;
constexpr size_t kPaletteBytes = 768;
// The 12-byte block header and 16 bytes of data.
constexpr size_t kResolutionBlockBytes = 28;
// The signature takes 4 bytes, the resource number 2, the empty name 2 and the data length 4.
constexpr size_t kBlockHeaderBytes = 12;

struct ExportPhotoshop : ExporterStorage, ResolutionSetting, ProfileSetting {
    uint32_t depth = 0;
};

Result ExportPhotoshopSetPixelDepth(ExportPhotoshop& self, uint32_t depth) {
    // Zero is accepted and stands for an automatic depth, which ExportPhotoshopFixSettingsDepth
    // resolves from the source.
    if (!OneOf(depth, 0, 8, 24, 32, 40)) return kBadParameter;
    self.depth = depth;
    return kOk;
}

// The settings' 'sptl' atom, which must be there.
Result ReadRequiredSpatial(AtomContainer settings, AtomNode* video, SpatialSettings* spatial) {
    if (!settings) return kBadParameter;
    TRY(FindVideoSettings(settings, video));
    // Unlike ExportPhotoshopSetSettings, which lets settings without a video part pass, the export
    // cannot go on without them.
    if (!*video) return kBadParameter;
    return ReadSpatialSettings(*video, spatial);
}

// An automatic depth becomes one that the file can hold, near the source's.
Result ExportPhotoshopFixSettingsDepth(ExportPhotoshop& self, AtomContainer settings) {
    AtomNode video;
    SpatialSettings spatial;
    TRY(ReadRequiredSpatial(settings, &video, &spatial));
    if (spatial.depth != 0) return kOk;

    // A failed query for the source's depth is ignored, so this starting value then gives a file
    // of 24 bits.
    PixelFormat source = 24;
    Ignore(Call(self.target, exporter::GetSourceDepth, &source));
    if (OneOf(source, 1, 2, 4)) {
        spatial.depth = 8;
    } else if (OneOf(source, 8, 24, 32, 40)) {
        spatial.depth = static_cast<DepthCode>(source);
    } else {
        // The grey depths 34 and 36 become 40, as 1, 2 and 4 become 8 above. Whatever else
        // remains, such as 16, becomes 24.
        spatial.depth = OneOf(source, 34, 36) ? 40 : 24;
    }
    // The chosen depth goes into the container alone. The component's own depth stays automatic,
    // so another source can lead to another choice.
    return WriteSpatialSettings(video, spatial);
}

Result ExportPhotoshopUseCompressor(ExportPhotoshop& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [&](AtomContainer settings) {
        return ExportPhotoshopFixSettingsDepth(self, settings);
    });
}

struct FileForm {
    uint16_t channels = 0;
    bool isIndexed = false;
};

// One channel is of indices: grey is written with the host's grey table as its palette.
Result FormOfDepth(DepthCode depth, FileForm* out) {
    const int channels = ChannelsOfDepth(depth);
    if (channels == 0) return kBadParameter;
    *out = {static_cast<uint16_t>(channels), channels == 1};
    return kOk;
}

Result GetOutputPosition(const ExportPhotoshop& self, uint32_t* position) {
    return Call(self.target, exporter::GetOutputPosition, position);
}

Result WriteAt(const ExportPhotoshop& self, uint32_t position, Bytes bytes) {
    // Leaves the output position behind the bytes written, so whoever patches a field must set the
    // position again before more is appended.
    TRY(Call(self.target, exporter::SetOutputPosition, position));
    return WriteOutput(self, bytes);
}

template <size_t Capacity>
FieldWriter<Capacity>& ResolutionInfo(FieldWriter<Capacity>& fields, const Resolution& resolution) {
    // Makes 16 bytes, the length given in the block's header. The placeholder and the final value
    // both come from here, so the patch covers exactly the bytes set aside.
    return fields.U32(resolution.horizontal).U16(1).U16(1).U32(resolution.vertical).U16(1).U16(1);
}

// Where the fields that depend on the compressed image lie.
struct Placeholders {
    uint32_t size = 0;        // rows and columns
    uint32_t palette = 0;     // 768 bytes, when indexed
    uint32_t resolution = 0;  // the 16 data bytes of the resolution block
    uint32_t compression = 0;
};

// A profile of odd length is padded like every other resource, and the pad is counted in the section.
Result WriteHeaderAndSections(const ExportPhotoshop& self, const FileForm& form, Handle profile,
                              Placeholders* at) {
    // Signature, version 1, six zero bytes and the channel count: 14 bytes, after which the rows
    // and columns follow.
    TRY(WriteOutput(self, FieldWriter<14>().Text("8BPS").U16(1).Zeros(6).U16(form.channels)));
    TRY(GetOutputPosition(self, &at->size));
    const uint8_t x = kPlaceholder;
    TRY(WriteOutput(self, FieldWriter<8>().U8(x).Zeros(3).U8(x).Zeros(3)));
    // The bits per channel, the colour mode (2 for indexed, 3 for RGB) and the length of the
    // palette that follows. The length must be 0 without a palette, or a reader would take the
    // next section for colours.
    TRY(WriteOutput(
        self, FieldWriter<8>().U16(8).U16(form.isIndexed ? 2 : 3).U32(form.isIndexed ? kPaletteBytes : 0)));
    if (form.isIndexed) {
        TRY(GetOutputPosition(self, &at->palette));
        const std::array<uint8_t, kPaletteBytes> placeholder = [] {
            std::array<uint8_t, kPaletteBytes> bytes;
            bytes.fill(kPlaceholder);
            return bytes;
        }();
        TRY(WriteOutput(self, placeholder));
    }

    const Bytes profileBytes = ContentsOf(profile);
    // A profile of 557 bytes takes 12 + 557 + 1 = 570 bytes, and the section's length becomes 28 +
    // 570 = 598. The length in the profile's own header stays 557, without the pad.
    const size_t profileBlock =
        profile ? kBlockHeaderBytes + profileBytes.size() + profileBytes.size() % 2 : 0;
    // The sum must fit the 32-bit length field of the section; a larger one is refused before the
    // field is written.
    if (kResolutionBlockBytes + profileBlock > UINT32_MAX) return kBadParameter;
    TRY(WriteOutput(self, FieldWriter<4>().U32(kResolutionBlockBytes + profileBlock)));
    FieldWriter<12> resolutionHeader;
    resolutionHeader.Text("8BIM").U16(kResolutionResource).U16(0).U32(16);
    TRY(WriteOutput(self, resolutionHeader));
    TRY(GetOutputPosition(self, &at->resolution));
    FieldWriter<16> resolution;
    TRY(WriteOutput(self, ResolutionInfo(resolution, Resolution{})));
    if (profile) {
        TRY(WriteOutput(
            self, FieldWriter<12>().Text("8BIM").U16(kProfileResource).U16(0).U32(profileBytes.size())));
        TRY(WriteOutput(self, profileBytes));
        if (profileBytes.size() % 2 != 0) TRY(WriteOutput(self, FieldWriter<1>().U8(0)));
    }

    TRY(WriteOutput(self, FieldWriter<4>().U32(0)));  // no layer and mask information
    // These two bytes are the last before the image data, so the base exporter's output must
    // follow them directly.
    TRY(GetOutputPosition(self, &at->compression));
    return WriteOutput(self, FieldWriter<2>().U8(kPlaceholder).U8(0));
}

// The high byte of each component; entries past the table's end are black.
Result WritePalette(const ExportPhotoshop& self, uint32_t position, ColorTableHandle table) {
    if (!table) return kBadParameter;
    std::array<uint8_t, kPaletteBytes> planes{};
    for (size_t i = 0; i < table->Count(); ++i) {
        const HostRGB& rgb = table->entries[i].rgb;
        // The palette is stored by component: 256 reds, then 256 greens, then 256 blues. Entry 1
        // fills bytes 1, 257 and 513.
        planes[i] = rgb.red >> 8;
        planes[256 + i] = rgb.green >> 8;
        planes[512 + i] = rgb.blue >> 8;
    }
    return WriteAt(self, position, planes);
}

Result FillInPlaceholders(const ExportPhotoshop& self, const FileForm& form, DepthCode depth,
                          ImageDescHandle desc, const Placeholders& at) {
    OwnedColorTable table;
    // Indexed colours come from the table of the compressed image, and depth 40 uses the host's
    // grey table. The other depths leave the table empty, which is fine because they write no
    // palette.
    if (depth == 8) TRY(HostImgDescGetColorTable(desc, table.Out()));
    if (depth == 40) TRY(HostDrawGetColorTable(40, table.Out()));

    // Rows come before columns. Both are taken from the description, which is first available
    // after compression.
    TRY(WriteAt(self, at.size, FieldWriter<8>().U32(desc->height).U32(desc->width)));
    if (form.isIndexed) TRY(WritePalette(self, at.palette, table));
    // Records the layout that the compressor reports, so that the field agrees with the data
    // behind it.
    TRY(WriteAt(self, at.compression, FieldWriter<2>().U16(desc->codecVersion & kRunLengthLayout)));
    FieldWriter<16> resolution;
    return WriteAt(self, at.resolution, ResolutionInfo(resolution, {desc->horizRes, desc->vertRes}));
}

Result ExportPhotoshopExportWithCompressor(ExportPhotoshop& self, AtomContainer settings,
                                           ImageDescHandle* out) {
    AtomNode video;
    SpatialSettings spatial;
    TRY(ReadRequiredSpatial(settings, &video, &spatial));
    FileForm form;
    TRY(FormOfDepth(spatial.depth, &form));
    // The profile is written only if its flag allows it for this depth; null leaves the whole
    // block out.
    const Handle profile =
        QueryProfileFlag(self.colorProfile, spatial.depth) ? self.colorProfile.Get() : nullptr;

    Placeholders at;
    TRY(WriteHeaderAndSections(self, form, profile, &at));
    OwnedDesc desc;
    TRY(Call(self.base, exporter::ExportWithCompressor, settings, desc.Out()));
    uint32_t end = 0;
    // Must be read before the placeholders are filled in, since each of those writes moves the
    // output position.
    TRY(GetOutputPosition(self, &end));
    if (!desc) return kBadParameter;
    TRY(FillInPlaceholders(self, form, spatial.depth, ImageDescHandle(desc.Get()), at));
    TRY(Call(self.target, exporter::SetOutputPosition, end));  // later output follows the image data
    // Ownership passes to the caller only after all fields are filled in. On an earlier failure,
    // or if no description is wanted, it stays with the local owner.
    if (out) *out = ImageDescHandle(desc.Release());
    return kOk;
}

// Settings.

Result ExportPhotoshopGetSettings(ExportPhotoshop& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    // The depth is written as stored, so an automatic one goes out as 0 and is still automatic
    // when the settings are read back.
    TRY(WriteSpatialSettings(video, {.codecType = kCodecType, .depth = static_cast<DepthCode>(self.depth)}));
    TRY(WriteResolutionSettings(video, self.resolution));
    out = settings.Release();
    return kOk;
}

Result ExportPhotoshopSetSettings(ExportPhotoshop& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    if (!video) return kOk;
    if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk) {
        // The result is ignored: a depth that ExportPhotoshopSetPixelDepth refuses, such as 16,
        // leaves the former one in place, and the resolution below is still read.
        Ignore(Call(self.target, exporter::SetPixelDepth, uint32_t(spatial.depth)));
    }
    Ignore(ReadResolutionSettings(video, &self.resolution));
    return kOk;
}

Result ExportPhotoshopSettingsText(ExportPhotoshop& self, Handle& text) {
    enum Item { kDepthLine = 1 };
    // The text describes the stored depth, which may still be 0, and not the depth that an export
    // would choose for the source.
    return MakeSettingsText(self.instance, kStrings, {{kDepthLine, DepthNameItem(self.depth)}}, text);
}

// The depths of the pop-up, after Best Depth and a separator.
constexpr std::array<uint32_t, 4> kMenuDepths{40, 8, 24, 32};

Result ExportPhotoshopSettingsDialog(ExportPhotoshop& self, ClientFilterProc filter, void* refCon) {
    return RunDepthDialog(self.instance, kDialog, kMenuDepths, filter, refCon, self.depth);
}

// clang-format off
using Table = FormatTable<ExportPhotoshop, 0x10017,
    On<exporter::UseCompressor, ExportPhotoshopUseCompressor>,
    On<exporter::ExportWithCompressor, ExportPhotoshopExportWithCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<kCodecType>>,
    On<exporter::DefaultExtension, AnswerCode<"PSD "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportPhotoshopSettingsDialog>,
    On<exporter::SetSettings, ExportPhotoshopSetSettings>,
    On<exporter::GetSettings, ExportPhotoshopGetSettings>,
    On<exporter::SettingsText, ExportPhotoshopSettingsText>,
    On<exporter::SetResolution, SetExportResolution>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetPixelDepth, ExportPhotoshopSetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportPhotoshop::depth>>,
    On<exporter::SetColorProfile, SetExportColorProfile>,
    On<exporter::GetColorProfile, GetExportColorProfile>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportPhotoshop, Table)

}  // namespace zv::photoshop
