// ExportTIFF keeps the options. The base exporter drives the export, and TIFF_CD makes the file.
#include "frame/bytes/writer.h"
#include "frame/dialog_frame.h"
#include "frame/dispatch.h"
#include "frame/exporter_support.h"
#include "frame/metadata_setting.h"
#include "frame/pixel_convert.h"
#include "frame/pixel_rows.h"
#include "frame/settings_text.h"
#include "frame/thumbnail.h"
#include "tiff/writer.h"

namespace zv::tiff {
namespace {

// Holds the settings of a TIFF export and hands them on in two forms: as settings atoms that a
// caller can read and give back, and as codec options packed for the compressor. Calls arrive
// through the handler table at the end, and the handlers share one ExportTIFF record. Values enter
// through setters, settings atoms or the dialog, and each of these ways finishes with the Exif
// rule, so depth and compression agree with the Exif flag whatever the order of calls.
constexpr ResourceId kMIMEList = -18010;
constexpr ResourceId kDialog = -19118;
constexpr ResourceId kStrings = -19119;

struct ExportTIFF : ExporterStorage, ResolutionSetting, ProfileSetting, MetadataSetting, ThumbnailSetting {
    uint32_t pixelDepth = 0;
    uint32_t compression = kPackBitsCompression;
    uint8_t byteOrderByte = 0;  // 0 "MM", 1 "II"
    // While this is set, pixelDepth and compression are held at fixed values by the rule below.
    bool exifOn = false;
};

// With Exif the file is always 24-bit and uncompressed.
void ExportTIFFEnforceExifRule(ExportTIFF& self) {
    // Nothing is remembered for later: a depth of 8 becomes 24 when Exif goes on, and stays 24
    // when it goes off again.
    if (!self.exifOn) return;
    self.pixelDepth = 24;
    self.compression = kNoCompression;
}

// Setters run the rule after they have stored their value.
template <auto set, class... Arguments>
constexpr auto ThenEnforceExifRule =
    SetThenApplyRule<set, ExportTIFFEnforceExifRule, ExportTIFF, Arguments...>;

Result ExportTIFFSetPixelDepth(ExportTIFF& self, uint32_t depth) {
    // A refused depth leaves the old one in place. With Exif on, an accepted 8 still returns kOk,
    // but the rule that runs after the setter turns it into 24.
    if (!OneOf(depth, 0, 1, 2, 4, 8, 24, 32, 33, 34, 36, 40)) return kBadParameter;
    self.pixelDepth = depth;
    return kOk;
}

Result ExportTIFFSetCompression(ExportTIFF& self, uint32_t compression) {
    if (!OneOf(compression, kNoCompression, kPackBitsCompression)) return kBadParameter;
    self.compression = compression;
    return kOk;
}

Result ExportTIFFSetByteOrder(ExportTIFF& self, uint8_t order) {
    // Keeps the byte at 0 or 1, which the dialog also relies on when it uses the value as the
    // state of its box.
    if (order > 1) return kBadParameter;
    self.byteOrderByte = order;
    return kOk;
}

Result ExportTIFFSetExif(ExportTIFF& self, bool on) {
    self.exifOn = on;
    return kOk;
}

// The colour profile is not among these settings; it reaches the codec through
// ExportTIFFAddCodecOptions.
Result ExportTIFFGetSettings(ExportTIFF& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(WriteSpatialSettings(video,
                             {.codecType = kCodecType, .depth = static_cast<DepthCode>(self.pixelDepth)}));
    TRY(WriteResolutionSettings(video, self.resolution));
    TRY(video.SetU8(kByteOrderAtom, self.byteOrderByte));
    TRY(video.SetU32(kCompressionAtom, self.compression));
    TRY(WriteMetadataAtom(video, self.metadata));
    TRY(video.SetU8(kExifAtom, self.exifOn));
    TRY(WriteThumbnailSettings(video, self));
    // Assigned only once every write has succeeded, so a failure on the way leaves the caller's
    // container as it was.
    out = settings.Release();
    return kOk;
}

// Atoms of another size than their own are passed over.
Result ExportTIFFSetSettings(ExportTIFF& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    // Without video settings the stored values stay as they are and the call still succeeds. The
    // same holds for a single missing atom, so a partial container changes only what it names.
    if (video) {
        if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk)
            Ignore(Call(self.target, exporter::SetPixelDepth, static_cast<uint32_t>(spatial.depth)));
        Ignore(ReadResolutionSettings(video, &self.resolution));
        // The setter checks the range, and its refusal is ignored: a byte of 2 leaves the present
        // order and the remaining atoms are still read.
        if (const auto order = video.U8(kByteOrderAtom)) Ignore(ExportTIFFSetByteOrder(self, *order));
        if (const auto compression = video.U32(kCompressionAtom))
            Ignore(Call(self.target, exporter::SetCompression, *compression));
        if (const auto metadata = video.Data(kMetadataAtom)) self.metadata = MetadataFromAtom(*metadata);
        if (const auto on = video.U8(kExifAtom)) self.exifOn = *on != 0;
        ReadThumbnailSettings(video, self);
    }
    // The Exif flag was stored directly, after depth and compression, so the rule has to run once
    // more. Atoms with depth 8, PackBits and Exif on end as 24 and uncompressed.
    ExportTIFFEnforceExifRule(self);
    return kOk;
}

// The thumbnail as RGB rows, with the record that describes them.
Result AddThumbnail(ExportTIFF& self, const AtomNode& options) {
    OwnedOffscreen offscreen;
    TRY(DrawThumbnail(self, self, offscreen));
    const PixMap& map = offscreen->pixMap;
    const uint32_t width = map.frameRect.Width();
    const uint32_t height = map.frameRect.Height();
    // Five 32-bit fields fill the 20 bytes. The last is the length of a row without padding: a
    // thumbnail 80 wide gives 240.
    TRY(options.SetData(kThumbnailInfoAtom,
                        FieldWriter<20>().U32(1).U32(width).U32(height).U32(24).U32(width * 3)));

    HostArray<uint8_t> pixels;
    // Widened before multiplying, so the product is formed in size_t. For 80 by 60 it is 14400
    // bytes.
    TRY(pixels.Allocate(size_t{width} * 3 * height));
    const PixelRows rows = RowsOf(map);
    // Source rows are reached through RowsOf, since a pixel map may pad them; the packed rows
    // follow each other with no gap, as the record says.
    for (uint32_t y = 0; y < height; ++y) PackRGB(rows[y], pixels.data() + size_t{y} * width * 3, width);
    return options.SetData(kThumbnailAtom, pixels.Span());
}

Result ExportTIFFAddCodecOptions(ExportTIFF& self, AtomContainer settings) {
    OwnedContainer options;
    TRY(HostAtomNewContainer(options.Out()));
    const AtomNode root(options);
    TRY(root.SetU8(kByteOrderAtom, self.byteOrderByte));
    TRY(root.SetU32(kCompressionAtom, self.compression));
    if (self.colorProfile) {
        // The lock must last until SetData has read the contents, hence the block of its own.
        const HandleLock lock(self.colorProfile);
        TRY(root.SetData(kProfileAtom, lock.Contents()));
    }
    TRY(WriteMetadataAtom(root, self.metadata));
    TRY(root.SetU8(kExifAtom, self.exifOn));
    // Drawn anew on each call, and only when wanted; a failure to draw it fails the whole call.
    if (self.thumbnailOn) TRY(AddThumbnail(self, root));
    return WriteCodecOptions(settings, options);
}

Result ExportTIFFUseCompressor(ExportTIFF& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out, [&](AtomContainer settings) {
        // The depth step comes first, and its failure keeps the codec options from being added.
        TRY(ExportPNGFixSettingsDepth(settings, self));
        return ExportTIFFAddCodecOptions(self, settings);
    });
}

Result ExportTIFFSettingsDialog(ExportTIFF& self, ClientFilterProc filter, void* refCon) {
    enum Item { kDepthPopUp = 3, kByteOrderBox = 4, kCompressionPopUp = 6 };
    // The dialog works on copies. When opening or running it fails, the function returns before
    // they are stored and the settings are unchanged.
    uint32_t depth = self.pixelDepth;
    uint32_t compression = self.compression;
    uint8_t order = self.byteOrderByte;
    DialogFrame dialog(filter, refCon);
    TRY(dialog.Open(self.instance, kDialog));
    const auto refresh = [&] {
        HostDlgSetValue(dialog, kDepthPopUp, MenuItemFromDepth(depth));
        // The order byte doubles as the state of the box: checked means "II".
        HostDlgSetValue(dialog, kByteOrderBox, order);
        HostDlgSetValue(dialog, kCompressionPopUp, TIFFMenuItemFromCompression(compression));
    };
    refresh();
    TRY(dialog.Run([&](int item) {
        if (item == kDepthPopUp) depth = DepthFromMenuItem(HostDlgGetValue(dialog, item));
        if (item == kCompressionPopUp)
            compression = TIFFCompressionFromMenuItem(HostDlgGetValue(dialog, item));
        if (item == kByteOrderBox) {
            // The box is flipped here and redrawn from the copy, whereas the pop-ups are read back
            // from their controls.
            order = !order;
            refresh();
        }
    }));
    self.pixelDepth = depth;
    self.compression = compression;
    self.byteOrderByte = order;
    // The pop-ups offer their choices whatever the Exif flag is, so a depth chosen against the
    // rule is overridden here.
    ExportTIFFEnforceExifRule(self);
    return kOk;
}

Result ExportTIFFSettingsText(ExportTIFF& self, Handle& text) {
    enum Item { kDepthLine = 1, kBigEndian = 15, kLittleEndian = 16, kCompressionLine = 17 };
    // Byte order picks one of two whole strings, while the depth and compression lines each take a
    // further item: 18 for no compression, 19 for anything else.
    return MakeSettingsText(self.instance, kStrings,
                            {{kDepthLine, DepthNameItem(self.pixelDepth)},
                             {self.byteOrderByte ? kLittleEndian : kBigEndian},
                             {kCompressionLine, self.compression == kNoCompression ? 18 : 19}},
                            text);
}

// clang-format off
using Table = FormatTable<ExportTIFF, 0x10017,
    On<exporter::UseCompressor, ExportTIFFUseCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"TIFF"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"TIF "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportTIFFSettingsDialog>,
    On<exporter::SetSettings, ExportTIFFSetSettings>,
    On<exporter::GetSettings, ExportTIFFGetSettings>,
    On<exporter::SettingsText, ExportTIFFSettingsText>,
    On<exporter::SetMetadataList, ThenEnforceExifRule<SetExportMetadataList, UserData>>,
    On<exporter::GetMetadataList, GetExportMetadataList>,
    On<exporter::SetCompression, ThenEnforceExifRule<ExportTIFFSetCompression, uint32_t>>,
    On<exporter::GetCompression, GetStorageField<&ExportTIFF::compression>>,
    On<exporter::SetResolution, ThenEnforceExifRule<SetExportResolution, Fixed, Fixed>>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetPixelDepth, ThenEnforceExifRule<ExportTIFFSetPixelDepth, uint32_t>>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportTIFF::pixelDepth>>,
    On<exporter::SetColorProfile, ThenEnforceExifRule<SetExportColorProfile, Handle>>,
    On<exporter::GetColorProfile, GetExportColorProfile>,
    On<exporter::SetThumbnail, ThenEnforceExifRule<SetExportThumbnail, bool, int32_t, int32_t>>,
    On<exporter::GetThumbnail, GetExportThumbnail>,
    On<exporter::SetExif, ThenEnforceExifRule<ExportTIFFSetExif, bool>>,
    On<exporter::GetExif, GetStorageField<&ExportTIFF::exifOn>>>;
// clang-format on

}  // namespace

// Ties the storage type to the table; a new setter that touches depth, compression or Exif needs
// its table entry wrapped in ThenEnforceExifRule to keep the rule.
ZV_DISPATCH_ENTRY(ExportTIFF, Table)

}  // namespace zv::tiff
