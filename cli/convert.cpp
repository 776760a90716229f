#include "cli/commands.h"
#include "cli/export_options.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "cli/formats.h"
#include "cli/progress_line.h"
#include "frame/host/exporter.h"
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

}  // namespace

void Convert(const ConvertOptions& options) {
    const OwnedInstance writer = OpenExporter(options.output);
    ApplyExportOptions(writer, options);
    ConvertFromImporter(writer, options);
}

}  // namespace zv::cli
