#include "cli/commands.h"
#include "cli/export_options.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "cli/formats.h"
#include "cli/progress_line.h"
#include "frame/host/exporter.h"
#include "frame/host/imaging.h"
#include "frame/host/importer.h"

namespace zv::cli {
namespace {

Result Scale(ComponentInstance source, double factor) {
    HostMatrix matrix;
    TRY(Call(source, importer::GetMatrix, &matrix));
    HostMatrixScale(&matrix, HostFixFromDouble(factor), HostFixFromDouble(factor));
    return Call(source, importer::SetMatrix, &matrix);
}

Result CarryProfile(ComponentInstance source, ComponentInstance writer) {
    if (!CallGenericCanDo(writer, exporter::SetColorProfile.number)) return kOk;
    OwnedHandle profile;
    TRY(Call(source, importer::GetColorProfile, profile.Out()));
    return profile ? Call(writer, exporter::SetColorProfile, profile) : kOk;
}

Result CarryMetadata(ComponentInstance source, ComponentInstance writer) {
    if (!CallGenericCanDo(writer, exporter::SetMetadataList.number)) return kOk;
    OwnedUserData metadata;
    TRY(HostUserDataNew(metadata.Out()));
    TRY(Call(source, importer::GetMetadata, metadata));
    return HostUserDataNextType(metadata, 0) != 0 ? Call(writer, exporter::SetMetadataList, metadata) : kOk;
}

// Leaves the depth automatic, unless the exporter does not take the source's.
Result ChooseDepth(ComponentInstance writer) {
    if (!CallGenericCanDo(writer, exporter::SetPixelDepth.number)) return kOk;
    PixelFormat depth = 0;
    TRY(Call(writer, exporter::GetSourceDepth, &depth));
    const bool isTaken = Call(writer, exporter::SetPixelDepth, depth) == kOk;
    return Call(writer, exporter::SetPixelDepth, isTaken ? 0 : 24);
}

void Export(ComponentInstance writer, const ConvertOptions& options) {
    if (!options.depth) Check(ChooseDepth(writer), options.input);

    const ProgressLine progress("Writing");
    OutputFile output(options.output);
    Check(Call(writer, exporter::SetProgressCallback, progress.Hook()), options.output);
    Check(Call(writer, exporter::SetOutputFile, &output.Spec()), options.output);
    Check(Call(writer, exporter::RunExport, nullptr), options.input + " to " + options.output);
    output.Commit();
}

void ConvertFromImporter(ComponentInstance writer, const ConvertOptions& options) {
    const OwnedInstance source = OpenImporter(options.input, options.image);
    // A header that the importer cannot read fails here, in the input's name, before any output is made.
    HostRect bounds;
    Check(Call(source, importer::GetFullBounds, &bounds), options.input);
    if (options.scale) Check(Scale(source, *options.scale), options.input);
    if (!options.profile) CheckOrWarn(CarryProfile(source, writer), options.input, "the colour profile is");
    CheckOrWarn(CarryMetadata(source, writer), options.input, "the metadata is");

    const ProgressLine progress("Reading");
    Check(Call(source, importer::SetProgressCallback, progress.Hook()), options.input);
    Check(Call(writer, exporter::SetInputImporter, source), options.input);
    Export(writer, options);
}

// A PhotoCD image pack has no importer: it is described by the resolution wanted, and decompressed, at the
// scale wanted, into an offscreen that the exporter takes.
void ConvertFromPack(ComponentInstance writer, const ConvertOptions& options) {
    constexpr int kResolutions = 5;
    const uint32_t resolution = options.image.value_or(3);
    if (resolution < 1 || resolution > kResolutions) {
        Fail(options.input, "there is no image " + std::to_string(resolution), kBadParameter);
    }
    const OwnedHandle pack = ReadWholeFile(options.input);
    OwnedDesc desc;
    Check(HostImgDescNew({.codecType = "pcd "_cc,
                          .width = static_cast<int16_t>(96 << resolution),
                          .height = static_cast<int16_t>(64 << resolution),
                          .dataSize = static_cast<int32_t>(HostMemBlockSize(pack)),
                          .depth = 24},
                         desc.Out()),
          options.input);

    HostMatrix matrix;
    if (options.scale) {
        HostMatrixScale(&matrix, HostFixFromDouble(*options.scale), HostFixFromDouble(*options.scale));
    }
    HostRect bounds = desc->Bounds();
    if (!HostMatrixTransformRect(matrix, &bounds) || bounds.IsEmpty()) {
        Fail(options.input, "the scaled image is too large or empty", kBadParameter);
    }
    OwnedOffscreen pixels;
    Check(HostImgNewOffscreen(pixels.Out(), 32, bounds.AtOrigin()), options.input);
    {
        const ProgressLine progress("Reading");
        const HandleLock lock(pack);
        Check(HostImgDecompressEx({.desc = desc,
                                   .data = lock.Contents(),
                                   .destination = &pixels->pixMap,
                                   .matrix = &matrix,
                                   .progress = progress.Hook() ? *progress.Hook() : ProgressHook{}}),
              options.input);
    }
    Check(Call(writer, exporter::SetInputOffscreen, pixels), options.input);
    Export(writer, options);
}

}  // namespace

void Convert(const ConvertOptions& options) {
    const OwnedInstance writer = OpenExporter(options.output);
    ApplyExportOptions(writer, options);
    if (ExtensionOf(options.input) == "pcd") {
        ConvertFromPack(writer, options);
    } else {
        ConvertFromImporter(writer, options);
    }
}

}  // namespace zv::cli
