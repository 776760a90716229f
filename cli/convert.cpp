#include "cli/commands.h"
#include "cli/export_options.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "cli/formats.h"
#include "cli/progress_line.h"
#include "frame/extensions.h"
#include "frame/host/drawing.h"
#include "frame/host/exporter.h"
#include "frame/host/imaging.h"
#include "frame/host/importer.h"
#include "frame/settings.h"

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

// As the base exporter asks before it compresses anything.
bool PassesThrough(ComponentInstance writer) {
    bool noRecompress = true;
    Ignore(Call(writer, exporter::GetNoRecompress, &noRecompress));
    bool answer = false;
    return noRecompress && CallGenericCanDo(writer, exporter::PassThrough.number) &&
           Call(writer, exporter::CanPassThrough, &answer) == kOk && answer;
}

// Whether the compressor that the exporter's settings name keeps pixels of that format as they are, as it
// says when it prepares for them.
bool CompressorTakes(ComponentInstance writer, PixelFormat format) {
    OwnedContainer settings;
    AtomNode video;
    SpatialSettings spatial;
    if (Call(writer, exporter::GetSettings, settings.Out()) != kOk ||
        FindVideoSettings(settings, &video) != kOk || !video || ReadSpatialSettings(video, &spatial) != kOk)
        return false;
    Component component = spatial.codec;
    if (IsCodecChoice(component) && HostImgFindCodec(spatial.codecType, &component) != kOk) return false;
    ComponentInfo info;
    OwnedInstance compressor;
    OwnedOffscreen pixel;
    OwnedDesc desc;
    if (HostCompGetInfo(component, &info) != kOk || info.kind.type != kCompressorType ||
        HostCompOpen(component, compressor.Out()) != kOk ||
        HostImgNewOffscreen(pixel.Out(), format, HostRect::OfSize(1, 1)) != kOk ||
        HostImgDescNew(
            {.codecType = spatial.codecType, .width = 1, .height = 1, .depth = DepthOfFormat(format)},
            desc.Out()) != kOk)
        return false;
    CodecCapsRecord capabilities;
    BandEncodeParams params{.imageDesc = desc,
                            .endRow = 1,
                            .bandFlags = kFirstBand | kLastBand,
                            .capabilities = &capabilities,
                            .srcPixMap = pixel->pixMap};
    return Call(compressor, codec::PrepareCompress, &params) == kOk && params.encodePixelFormat == format;
}

// The format of the source's 16-bit samples, when the export is to keep them: the depth is left to the
// command, the source's data is not passed through as it is, and the compressor takes that format. Else 0.
PixelFormat WideFormatToKeep(ComponentInstance source, ComponentInstance writer,
                             const ConvertOptions& options) {
    if (options.depth) return 0;
    OwnedDesc desc;
    Check(Call(source, importer::GetImageDesc, desc.Out()), options.input);
    const PixelFormat format = GetDescriptionColorSpace(desc);
    if (!OneOf(format, kGrey16, kAlphaGrey16, kRGB48, kARGB64)) return 0;
    return !PassesThrough(writer) && CompressorTakes(writer, format) ? format : 0;
}

// The source drawn as the base exporter would draw it, into pixels of that format.
OwnedOffscreen DrawSource(ComponentInstance source, PixelFormat format, const std::string& input) {
    HostRect bounds;
    OwnedDesc desc;
    OwnedOffscreen pixels;
    Check(Call(source, importer::GetDrawBounds, &bounds), input);
    Check(Call(source, importer::GetImageDesc, desc.Out()), input);
    Check(HostImgNewOffscreen(pixels.Out(), format, bounds), input);
    pixels->pixMap.horizRes = desc->horizRes;
    pixels->pixMap.vertRes = desc->vertRes;
    const PortScope scope(pixels);
    Check(HostDrawEraseRect(bounds), input);
    Check(Call(source, importer::SetDrawTarget, pixels.Get(), kNoDevice), input);
    Check(Call(source, importer::Draw), input);
    return pixels;
}

// A profile given for the output is embedded only where its colour space fits the pixels that the exporter
// writes: those of the depth it was given, else of the source's. One that does not fit is left out, and the
// user, who asked for it, hears so.
void WarnOfUnfitProfile(ComponentInstance writer, const ConvertOptions& options) {
    if (!options.profile) return;
    uint32_t depth = 0;
    if (Call(writer, exporter::GetPixelDepth, &depth) != kOk || depth == 0) {
        PixelFormat source = 0;
        if (Call(writer, exporter::GetSourceDepth, &source) != kOk) return;
        depth = source;
    }
    OwnedHandle profile;
    bool fits = true;
    if (Call(writer, exporter::GetColorProfile, profile.Out()) != kOk || !profile ||
        HostImgProfileQuery(profile, depth, &fits) != kOk || fits)
        return;
    Warn(*options.profile, "left out: its colour space does not fit the image's");
}

void Export(ComponentInstance writer, const ConvertOptions& options, ProgressLine& progress) {
    const ProgressLine::Stage writing(progress, "Writing");
    OutputFile output(options.output);
    Check(Call(writer, exporter::SetProgressCallback, writing.Hook()), options.output);
    Check(Call(writer, exporter::SetOutputFile, &output.Spec()), options.output);
    Check(Call(writer, exporter::RunExport, nullptr), options.input + " to " + options.output);
    output.Commit();
    WarnOfUnfitProfile(writer, options);

    // The exporter writes its smallest file when no quality gives one small enough.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(options.output, error);
    if (options.targetSize && !error && size > *options.targetSize) {
        Warn(options.output, "no quality makes it as small as " + std::to_string(*options.targetSize) +
                                 " bytes; the smallest has " + std::to_string(size) + " bytes");
    }
}

void ConvertFromImporter(ComponentInstance writer, const ConvertOptions& options, ProgressLine& progress) {
    const OwnedInstance source = OpenImporter(options.input, options.image);
    // A header that the importer cannot read fails here, in the input's name, before any output is made.
    HostRect bounds;
    Check(Call(source, importer::GetFullBounds, &bounds), options.input);
    if (options.scale) Check(Scale(source, *options.scale), options.input);
    if (!options.profile) CheckOrWarn(CarryProfile(source, writer), options.input, "the colour profile is");
    CheckOrWarn(CarryMetadata(source, writer), options.input, "the metadata is");

    const ProgressLine::Stage reading(progress, "Reading");
    Check(Call(source, importer::SetProgressCallback, reading.Hook()), options.input);
    Check(Call(writer, exporter::SetInputImporter, source), options.input);
    OwnedOffscreen pixels;
    if (const PixelFormat format = WideFormatToKeep(source, writer, options)) {
        // TIFF's PackBits is written for samples of at most 8 bits; 16-bit ones would go uncompressed.
        if (options.compression == "packbits") {
            throw WrongUsage("--compression packbits does not apply to 16-bit samples; --depth " +
                             std::to_string(DepthOfFormat(format)) + " writes them in 8 bits");
        }
        pixels = DrawSource(source, format, options.input);
        Check(Call(writer, exporter::SetInputOffscreen, pixels.Get()), options.input);
        if (CallGenericCanDo(writer, exporter::SetPixelDepth.number)) {
            Check(Call(writer, exporter::SetPixelDepth, static_cast<uint32_t>(DepthOfFormat(format))),
                  options.output);
        }
    } else if (!options.depth) {
        Check(ChooseDepth(writer), options.input);
    }
    Export(writer, options, progress);
}

// A PhotoCD image pack has no importer: it is described by the resolution wanted, and decompressed, at the
// scale wanted, into an offscreen that the exporter takes.
void ConvertFromPack(ComponentInstance writer, const ConvertOptions& options, ProgressLine& progress) {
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
        const ProgressLine::Stage reading(progress, "Reading");
        const HandleLock lock(pack);
        Check(HostImgDecompressEx({.desc = desc,
                                   .data = lock.Contents(),
                                   .destination = &pixels->pixMap,
                                   .matrix = &matrix,
                                   .progress = reading.Hook() ? *reading.Hook() : ProgressHook{}}),
              options.input);
    }
    Check(Call(writer, exporter::SetInputOffscreen, pixels), options.input);
    if (!options.depth) Check(ChooseDepth(writer), options.input);
    Export(writer, options, progress);
}

}  // namespace

void Convert(const ConvertOptions& options) {
    const OwnedInstance writer = OpenExporter(options.output);
    ApplyExportOptions(writer, options);
    ProgressLine progress;
    if (ExtensionOf(options.input) == "pcd") {
        ConvertFromPack(writer, options, progress);
    } else {
        ConvertFromImporter(writer, options, progress);
    }
}

}  // namespace zv::cli
