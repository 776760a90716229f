// The Exif block is a TIFF structure that the TIFF codec writes; its thumbnail is a JPEG stream that a second
// instance of this exporter makes.
#include "formats/jfif/exporter.h"

namespace zv::jfif {
namespace {

constexpr ComponentKind kTIFFCompressor{kCompressorType, "tiff"_cc, kLibraryVendor};
// WriteExifSegment takes a block of at most 65522 bytes, so a thumbnail of this size leaves about
// 33500 for the metadata and the rest of the structure.
constexpr int32_t kThumbnailTargetSize = 32000;

// The codec's settings atoms.
constexpr FourCC kExifAtom = "exif"_cc;
constexpr FourCC kByteOrderAtom = "tife"_cc;
constexpr FourCC kJPEGThumbnailVersionAtom = "jpti"_cc;
constexpr FourCC kJPEGThumbnailAtom = "jpth"_cc;

Component FindTIFFCompressorComponent() {
    return HostCompFindNext(kNoComponent, kTIFFCompressor);
}

// A JPEG stream of the input at the thumbnail's size.
Result MakeThumbnail(ExportJFIF& self, OwnedHandle& out) {
    OwnedOffscreen offscreen;
    OwnedInstance writer;
    TRY(DrawThumbnail(self, self, offscreen));
    // The block has to exist before the writer gets it as its output, so it starts with no bytes.
    TRY(HostMemNewBlock(0, out.Out()));
    // A new instance starts with Exif off, so the thumbnail does not ask for an Exif block and a
    // thumbnail of its own.
    TRY(HostCompOpenDefaultErr(kExporterType, "JPEG"_cc, writer.Out()));
    TRY(Call(writer, exporter::SetInputOffscreen, offscreen.Get()));
    TRY(Call(writer, exporter::SetOutputHandle, out.Get()));
    TRY(Call(writer, exporter::SetPixelDepth, 24));
    TRY(Call(writer, exporter::SetTargetSize, kThumbnailTargetSize));
    TRY(Call(writer, exporter::SetQuality, kNormalQuality));
    return Call(writer, exporter::RunExport, nullptr);
}

// The description gives the codec only the resolution.
Result DescriptionForBlock(ExportJFIF& self, OwnedDesc& out) {
    // Without a resolution setting, the input's own description supplies the values.
    if (!self.resolution) return Call(self.target, exporter::GetInputImageDesc, out.Out());
    return HostImgDescNew(
        {.horizRes = self.resolution->horizontal, .vertRes = self.resolution->vertical, .depth = 24},
        out.Out());
}

}  // namespace

bool FindTIFFCompressor() {
    return FindTIFFCompressorComponent() != kNoComponent;
}

// Gathers the metadata and the optional thumbnail in a settings container, then has the TIFF codec
// build the block from it. The output is emptied first, so that the check at the end sees only
// what this call made.
Result JFIFMakeExifBlock(ExportJFIF& self, OwnedHandle& out) {
    out.Reset();
    if (!self.exifOn) return kBadParameter;
    OwnedContainer settings;
    TRY(HostAtomNewContainer(settings.Out()));
    const AtomNode root(settings);
    TRY(root.SetU8(kExifAtom, 1));
    TRY(root.SetU8(kByteOrderAtom, self.exifByteOrder));
    TRY(WriteMetadataAtom(root, self.metadata));
    if (self.thumbnailOn) {
        OwnedHandle thumbnail;
        TRY(MakeThumbnail(self, thumbnail));
        TRY(root.SetU32(kJPEGThumbnailVersionAtom, 1));
        TRY(root.SetData(kJPEGThumbnailAtom, ContentsOf(thumbnail)));
    }

    // The lookup is repeated here because the component itself is needed, and because settings can
    // outlast the codec's presence.
    const Component component = FindTIFFCompressorComponent();
    if (component == kNoComponent) return kComponentMissing;
    OwnedDesc desc;
    OwnedInstance codec;
    TRY(DescriptionForBlock(self, desc));
    TRY(HostCompOpen(component, codec.Out()));
    // The settings must be loaded before the block is requested, as they carry the metadata and
    // the thumbnail.
    TRY(Call(codec, codec::LoadSettings, settings.Get()));
    TRY(Call(codec, codec::MakeTIFFBlock, desc.Get(), out.Out()));
    // A codec that reports success without a block counts as a failure, so callers can use the
    // handle without testing it.
    return out ? kOk : kBadParameter;
}

}  // namespace zv::jfif
