/*
 * Holds the settings side of the JPEG exporter and answers the host's calls through one dispatch
 * table. Setters store into ExportJFIF and then apply the depth rule, which keeps the depth at 24
 * while Exif is on. GetSettings and SetSettings carry the same fields to and from an atom
 * container. For the export itself, the fields either become options for the host's compressor,
 * through UseCompressor, or steer the copying of the input's own JPEG stream, which CanPassThrough
 * allows or refuses.
 */
#include "formats/jfif/exporter.h"

#include "frame/dispatch.h"

namespace zv::jfif {
namespace {

constexpr FourCC kCodecType = "jpeg"_cc;
constexpr ResourceId kMIMEList = -18021;

// Stored settings are found again by these codes, so a changed code makes its value in existing
// settings unreadable.
constexpr FourCC kNoRecompressAtom = "dntr"_cc;
constexpr FourCC kExifAtom = "exif"_cc;
constexpr FourCC kByteOrderAtom = "tife"_cc;
constexpr FourCC kUserMarkersAtom = "cpum"_cc;
constexpr FourCC kCodecExtraAtom = "jpzv"_cc;
// In the compressor's options.
constexpr FourCC kProfileAtom = "iccp"_cc;
constexpr FourCC kExifBlockAtom = "exdi"_cc;

// Setters run the rule after they have stored their value.
template <auto set, class... Arguments>
constexpr auto ThenForceExifDepth = SetThenApplyRule<set, ExportJFIFForceExifDepth, ExportJFIF, Arguments...>;

Result SetNoRecompress(ExportJFIF& self, bool on) {
    self.noRecompress = on;
    return kOk;
}

Result SetTargetSize(ExportJFIF& self, uint32_t size) {
    self.targetSize = size;
    return kOk;
}

Result SetQuality(ExportJFIF& self, uint32_t quality) {
    self.quality = quality;
    return kOk;
}

// A depth outside the list is refused and the old one stays. 32 is stored as 24, so the getter
// never gives 32 back after this call. With Exif on, 40 is accepted but becomes 24 through the
// rule.
Result ExportJFIFSetPixelDepth(ExportJFIF& self, uint32_t depth) {
    if (!OneOf(depth, 0, 24, 32, 40)) return kBadParameter;
    self.pixelDepth = depth == 32 ? 24 : depth;
    ExportJFIFForceExifDepth(self);
    return kOk;
}

// Turning Exif on needs the TIFF codec; without it the call fails and the flag stays as it was.
// Turning it off leaves the depth at 24, since the earlier depth is not remembered.
Result ExportJFIFSetExif(ExportJFIF& self, bool on) {
    if (on && !FindTIFFCompressor()) return kComponentMissing;
    self.exifOn = on;
    ExportJFIFForceExifDepth(self);
    return kOk;
}

Result ExportJFIFCanPassThrough(ExportJFIF& self, bool& answer) {
    answer = false;
    OwnedDesc desc;
    TRY(GetCompressedInputDesc(self, desc));
    // The input must already be JPEG data. With Exif it must also have depth 24, because the
    // copied frame cannot be converted: a grey stream of depth 40 passes without Exif and is
    // refused with it.
    answer = desc && desc->codecType == kCodecType && (!self.exifOn || desc->depth == 24);
    return kOk;
}

// The container is owned locally until everything is written, so a failure on the way frees it and
// leaves the caller's variable untouched. On success the caller becomes the owner.
Result ExportJFIFGetSettings(ExportJFIF& self, AtomContainer& out) {
    OwnedContainer settings;
    AtomNode video;
    TRY(NewVideoSettings(settings, &video));
    TRY(video.SetU8(kNoRecompressAtom, self.noRecompress));
    TRY(WriteSpatialSettings(video, {.codecType = kCodecType,
                                     .depth = static_cast<DepthCode>(self.pixelDepth),
                                     .spatialQuality = self.quality}));
    TRY(WriteResolutionSettings(video, self.resolution));
    // A size of 0 means no limit and is left out.
    if (self.targetSize != 0) TRY(video.SetU32(kTargetSizeAtom, self.targetSize));
    TRY(WriteMetadataAtom(video, self.metadata));
    TRY(video.SetU8(kExifAtom, self.exifOn));
    TRY(video.SetU8(kByteOrderAtom, self.exifByteOrder));
    TRY(WriteThumbnailSettings(video, self));
    if (self.copyUserMarkers) TRY(video.SetU8(kUserMarkersAtom, 1));
    if (self.codecExtra) TRY(video.SetData(kCodecExtraAtom, ContentsOf(self.codecExtra)));
    out = settings.Release();
    return kOk;
}

// Atoms of another size than their own are passed over.
Result ExportJFIFSetSettings(ExportJFIF& self, AtomContainer settings) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    // Only a missing codec is kept here to be reported at the end, so that the remaining atoms are
    // still read. A field whose atom is absent keeps its present value.
    Result result = kOk;
    if (video) {
        if (const auto on = video.U8(kNoRecompressAtom)) self.noRecompress = *on != 0;
        if (SpatialSettings spatial; ReadSpatialSettings(video, &spatial) == kOk) {
            // The depth takes the way of an ordinary setter call, so a depth that is refused there
            // is ignored here and the old one stays.
            Ignore(Call(self.target, exporter::SetPixelDepth, static_cast<uint32_t>(spatial.depth)));
            // A quality above the highest value is passed over, whereas the dialog lowers it to
            // that value.
            if (spatial.spatialQuality <= kLosslessQuality) self.quality = spatial.spatialQuality;
        }
        if (const auto size = video.U32(kTargetSizeAtom)) self.targetSize = *size;
        Ignore(ReadResolutionSettings(video, &self.resolution));
        if (const auto metadata = video.Data(kMetadataAtom)) self.metadata = MetadataFromAtom(*metadata);
        if (const auto on = video.U8(kExifAtom)) {
            self.exifOn = *on != 0;
            // Settings made where the codec was present may be loaded where it is not. Exif is
            // then switched off again and the caller learns of it through the result.
            if (self.exifOn && !FindTIFFCompressor()) {
                self.exifOn = false;
                result = kComponentMissing;
            }
        }
        if (const auto order = video.U8(kByteOrderAtom)) self.exifByteOrder = *order;
        ReadThumbnailSettings(video, self);
        if (const auto on = video.U8(kUserMarkersAtom)) self.copyUserMarkers = *on != 0;
        if (const auto extra = video.Data(kCodecExtraAtom)) {
            OwnedHandle copy;
            // The old data is replaced only once the copy has succeeded.
            if (HostMemBlockFromBytes(*extra, copy.Out()) == kOk) self.codecExtra = std::move(copy);
        }
    }
    // This runs last because the Exif flag is read after the depth: settings with depth 40 and
    // Exif on end at 24.
    ExportJFIFForceExifDepth(self);
    return result;
}

// Collects the options in a container of their own and adds them to the compressor's settings in
// the last step, so a failure before it leaves those settings unchanged.
Result JFIFAddCodecOptions(ExportJFIF& self, AtomContainer settings) {
    OwnedContainer options;
    TRY(HostAtomNewContainer(options.Out()));
    const AtomNode root(options);
    if (self.colorProfile) TRY(root.SetData(kProfileAtom, ContentsOf(self.colorProfile)));
    // The metadata travels once: directly in the options without Exif, or inside the Exif block,
    // where JFIFMakeExifBlock puts it.
    if (!self.exifOn) TRY(WriteMetadataAtom(root, self.metadata));
    TRY(root.SetU8(kExifAtom, self.exifOn));
    if (self.exifOn) {
        OwnedHandle block;
        TRY(JFIFMakeExifBlock(self, block));
        TRY(root.SetData(kExifBlockAtom, ContentsOf(block)));
    }
    if (self.codecExtra) TRY(root.SetData(kCodecExtraAtom, ContentsOf(self.codecExtra)));
    return WriteCodecOptions(settings, options);
}

Result ExportJFIFUseCompressor(ExportJFIF& self, bool* yes, AtomContainer* out) {
    return UseCompressorWith(self, yes, out,
                             [&](AtomContainer settings) { return JFIFAddCodecOptions(self, settings); });
}

// clang-format off
using Table = FormatTable<ExportJFIF, 0x10011,
    On<exporter::CanPassThrough, ExportJFIFCanPassThrough>,
    On<exporter::PassThrough, ExportJFIFPassThrough>,
    On<exporter::UseCompressor, ExportJFIFUseCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"JPEG"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"JPG "_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, ExportJFIFSettingsDialog>,
    On<exporter::SetSettings, ExportJFIFSetSettings>,
    On<exporter::GetSettings, ExportJFIFGetSettings>,
    On<exporter::SettingsText, ExportJFIFSettingsText>,
    On<exporter::SetNoRecompress, ThenForceExifDepth<SetNoRecompress, bool>>,
    On<exporter::GetNoRecompress, GetStorageField<&ExportJFIF::noRecompress>>,
    On<exporter::SetMetadataList, ThenForceExifDepth<SetExportMetadataList, UserData>>,
    On<exporter::GetMetadataList, GetExportMetadataList>,
    On<exporter::SetTargetSize, ThenForceExifDepth<SetTargetSize, uint32_t>>,
    On<exporter::GetTargetSize, GetStorageField<&ExportJFIF::targetSize>>,
    On<exporter::SetQuality, ThenForceExifDepth<SetQuality, uint32_t>>,
    On<exporter::GetQuality, GetStorageField<&ExportJFIF::quality>>,
    On<exporter::SetResolution, ThenForceExifDepth<SetExportResolution, Fixed, Fixed>>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetPixelDepth, ExportJFIFSetPixelDepth>,
    On<exporter::GetPixelDepth, GetStorageField<&ExportJFIF::pixelDepth>>,
    On<exporter::SetColorProfile, ThenForceExifDepth<SetExportColorProfile, Handle>>,
    On<exporter::GetColorProfile, GetExportColorProfile>,
    On<exporter::SetThumbnail, ThenForceExifDepth<SetExportThumbnail, bool, int32_t, int32_t>>,
    On<exporter::GetThumbnail, GetExportThumbnail>,
    On<exporter::SetExif, ExportJFIFSetExif>,
    On<exporter::GetExif, GetStorageField<&ExportJFIF::exifOn>>>;
// clang-format on

}  // namespace

// Overrides both automatic (0) and 40. It must run after any change to the depth or to the Exif
// flag.
void ExportJFIFForceExifDepth(ExportJFIF& self) {
    if (self.exifOn) self.pixelDepth = 24;
}

ZV_DISPATCH_ENTRY(ExportJFIF, Table)

}  // namespace zv::jfif
