// ExportZarveniteImage writes a zvif file: the compressed data of one image beside its description, and the
// exporter's profile when the host agrees to it. The data is the input's own, passed through, or what the
// base exporter compressed with the codec of the settings. The settings are those of the PICT exporter.
#include "formats/zvif/atoms.h"
#include "frame/bytes/writer.h"
#include "frame/dispatch.h"
#include "frame/extensions.h"
#include "frame/profile.h"
#include "frame/wrapped_export.h"

namespace zv::zvif {
namespace {

constexpr ResourceId kMIMEList = -18018;
constexpr ResourceId kDialog = -19120;
constexpr ResourceId kStrings = -19121;

struct ExportZarveniteImage : ExporterStorage, WrappedExportSettings {};

Result WriteAtomHeader(ExportZarveniteImage& self, FourCC type, uint64_t payloadSize) {
    if (payloadSize > UINT32_MAX - kAtomHeaderSize) return kImageTooLarge;
    return WriteOutput(self,
                       FieldWriter<8>().U32(static_cast<uint32_t>(payloadSize + kAtomHeaderSize)).U32(type));
}

// The description with its extensions, big-endian.
Result WriteDescriptionAtom(ExportZarveniteImage& self, ImageDescHandle desc) {
    OwnedDesc stored;
    TRY(HostImgDescDuplicate(desc, stored.Out()));
    TRY(HostUtilDescToBigEndian(stored));
    const HandleLock lock(stored.Get());
    TRY(WriteAtomHeader(self, kDescriptionAtom, lock.Contents().size()));
    return WriteOutput(self, lock.Contents());
}

Result WriteProfileAtom(ExportZarveniteImage& self, PixelFormat colorSpace) {
    if (!QueryProfileFlag(self.colorProfile, colorSpace)) return kOk;
    const HandleLock lock(self.colorProfile);
    TRY(WriteAtomHeader(self, kProfileAtom, lock.Contents().size()));
    return WriteOutput(self, lock.Contents());
}

// The 8 bytes in front of the data are its atom's header, written once the data's size is known.
Result ExportZarveniteImageExportWithCompressor(ExportZarveniteImage& self, AtomContainer settings,
                                                ImageDescHandle* out) {
    if (!settings) return kBadParameter;
    uint32_t headerAt = 0;
    uint32_t dataStart = 0;
    uint32_t dataEnd = 0;
    TRY(Call(self.target, exporter::GetOutputPosition, &headerAt));
    TRY(WriteOutput(self, std::array<uint8_t, kAtomHeaderSize>{}));
    TRY(Call(self.target, exporter::GetOutputPosition, &dataStart));
    OwnedDesc desc;
    {
        ImageDescHandle made;
        const Result result = Call(self.base, exporter::ExportWithCompressor, settings, &made);
        desc.Reset(made);
        TRY(result);
    }
    TRY(Call(self.target, exporter::GetOutputPosition, &dataEnd));
    if (!desc || dataEnd < dataStart) return kBadParameter;
    const PixelFormat colorSpace = GetDescriptionColorSpace(desc);

    TRY(Call(self.target, exporter::SetOutputPosition, headerAt));
    TRY(WriteAtomHeader(self, kDataAtom, dataEnd - dataStart));
    TRY(Call(self.target, exporter::SetOutputPosition, dataEnd));
    TRY(WriteDescriptionAtom(self, desc));
    TRY(WriteProfileAtom(self, colorSpace));
    if (out) *out = ImageDescHandle(desc.Release());
    return kOk;
}

Result ExportZarveniteImagePassThrough(ExportZarveniteImage& self) {
    OwnedDesc desc;
    TRY(Call(self.target, exporter::GetInputImageDesc, desc.Out()));
    if (!desc) return kBadParameter;
    TRY(WriteDescriptionAtom(self, desc));
    TRY(WriteProfileAtom(self, GetDescriptionColorSpace(desc)));

    uint32_t size = 0;
    TRY(Call(self.target, exporter::GetInputDataSize, &size));
    HostArray<uint8_t> buffer;  // as large as the input, or as large as can be had
    TRY(AllocateCopyBuffer(size, buffer));
    TRY(WriteAtomHeader(self, kDataAtom, size));
    for (uint32_t offset = 0; offset < size;) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(size - offset, buffer.size()));
        TRY(Call(self.target, exporter::ReadInputData, buffer.data(), offset, count));
        TRY(WriteOutput(self, buffer.Span().first(count)));
        offset += count;
    }
    return kOk;
}

// clang-format off
using Table = FormatTable<ExportZarveniteImage, 0x10017,
    On<exporter::CanPassThrough, WrappedExportCanPassThrough>,
    On<exporter::PassThrough, ExportZarveniteImagePassThrough>,
    On<exporter::UseCompressor, ExportUseCompressorDefault>,
    On<exporter::ExportWithCompressor, ExportZarveniteImageExportWithCompressor>,
    On<exporter::DefaultTypeAndCreator, AnswerTypeAndCreator<"zvif"_cc>>,
    On<exporter::DefaultExtension, AnswerCode<"ZVIF"_cc>>,
    On<exporter::MIMETypes, AnswerMIMETypes<kMIMEList>>,
    On<exporter::SettingsDialog, WrappedExportSettingsDialogOf<ExportZarveniteImage, kDialog>>,
    On<exporter::SetSettings, WrappedExportSetSettings>,
    On<exporter::GetSettings, WrappedExportGetSettings>,
    On<exporter::SettingsText, WrappedExportSettingsTextOf<ExportZarveniteImage, kStrings>>,
    On<exporter::SetNoRecompress, SetStorageField<&WrappedExportSettings::noRecompress>>,
    On<exporter::GetNoRecompress, GetStorageField<&WrappedExportSettings::noRecompress>>,
    On<exporter::SetResolution, SetExportResolution>,
    On<exporter::GetResolution, GetExportResolution>,
    On<exporter::SetColorProfile, SetExportColorProfile>,
    On<exporter::GetColorProfile, GetExportColorProfile>>;
// clang-format on

}  // namespace

ZV_DISPATCH_ENTRY(ExportZarveniteImage, Table)

}  // namespace zv::zvif
