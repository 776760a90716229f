// An export takes one of three routes: the input's compressed data passes through, a compressor makes the
// data, or the format writes its file by itself.
#include "frame/export_base/source.h"
#include "frame/exporter_support.h"
#include "frame/host/imaging.h"

namespace zv {
namespace {

constexpr int kMaxRetries = 32;
constexpr uint32_t kQualityStep = 32;

struct CompressorSettings {
    SpatialSettings spatial;
    // Zero means that any size will do.
    uint32_t targetSize = 0;
    std::optional<Resolution> resolution;
    OwnedHandle codecOptions;
};

Result ReadCompressorSettings(AtomContainer settings, CompressorSettings* out) {
    AtomNode video;
    TRY(FindVideoSettings(settings, &video));
    TRY(ReadSpatialSettings(video, &out->spatial));
    if (video.Child(kTargetSizeAtom)) {
        // The atom may be missing, but one that is present and does not hold a 32-bit value is an
        // error, not a missing target.
        const std::optional<uint32_t> size = video.U32(kTargetSizeAtom);
        if (!size) return kAtomSizeMismatch;
        out->targetSize = *size;
    }
    if (video.Child(kResolutionAtom)) TRY(ReadResolutionSettings(video, &out->resolution));
    const std::optional<Bytes> options = video.Data(kCodecOptionsAtom);
    return options ? HostMemBlockFromBytes(*options, out->codecOptions.Out()) : kOk;
}

Result OpenCompressor(const CompressorSettings& settings, OwnedInstance& compressor) {
    Component component = settings.spatial.codec;
    // Where the settings hold a choice instead of one particular component, the codec type is
    // resolved to a component here.
    if (IsCodecChoice(component)) TRY(HostImgFindCodec(settings.spatial.codecType, &component));

    // The id comes with the settings, and any other kind of component would misread the calls that follow.
    ComponentInfo info;
    if (HostCompGetInfo(component, &info) != kOk || info.kind.type != kCompressorType) return kNoCodec;
    TRY(HostCompOpen(component, compressor.Out()));
    return settings.codecOptions ? Call(compressor, codec::LoadSettings, settings.codecOptions) : kOk;
}

// Reverses what ExportBaseSetProgressCallback stored: the marker procedure becomes the marker
// pointer again, and an empty hook becomes null. Otherwise the result points into the storage, so
// the hook must stay in place while the compressor uses it.
const ProgressHook* ProgressForHost(const ProgressHook& progress) {
    if (progress.procedure == AllBitsSet<decltype(progress.procedure)>())
        return AllBitsSet<const ProgressHook*>();
    return progress ? &progress : nullptr;
}

// Lowers the quality while the data is larger than a target size. The last try counts, whatever its size.
Result CompressToSize(CompressRequest request, uint32_t targetSize, ImageDescHandle desc,
                      HostArray<uint8_t>& data) {
    // A quality of 100 is tried at 100, 68, 36 and 4. The loop then ends because 4 is below the
    // step, so the subtraction never goes below zero. For high starting values the retry count is
    // the bound, at 33 tries.
    for (int retries = kMaxRetries;; --retries, request.quality -= kQualityStep) {
        uint32_t maxSize = 0;
        TRY(HostImgMaxCompressedSize(request, &maxSize));
        // The buffer is kept between tries and replaced only by a larger one. It may thus exceed
        // the present bound, which is why the span below is cut to `maxSize`.
        if (data.empty() || maxSize > data.size()) TRY(data.Allocate(maxSize));
        TRY(HostImgCompressEx(request, desc, data.Span().first(maxSize)));

        const auto size = static_cast<uint32_t>(desc->dataSize);
        // CompressAndWrite cuts the buffer to this size, so one beyond the bound has to fail here.
        // A negative size becomes a huge unsigned number and fails too.
        if (size > maxSize) return kCodecFailed;
        if (targetSize == 0 || size <= targetSize || retries == 0 || request.quality < kQualityStep)
            return kOk;
    }
}

Result CompressAndWrite(ExportBase& self, AtomContainer container, OwnedDesc& desc) {
    CompressorSettings settings;
    OwnedInstance compressor;
    PreparedSource source;
    TRY(ReadCompressorSettings(container, &settings));
    TRY(OpenCompressor(settings, compressor));
    TRY(PrepareSource(self, settings.spatial.depth, settings.resolution, &source));

    HostArray<uint8_t> data;
    TRY(HostImgDescNew({}, desc.Out()));
    TRY(CompressToSize({.source = &source.pixels,
                        .sourceRect = source.pixels.frameRect,
                        .depth = source.depth,
                        .quality = settings.spatial.spatialQuality,
                        .codecType = settings.spatial.codecType,
                        .codec = compressor,
                        .progress = ProgressForHost(self.progress)},
                       settings.targetSize, desc, data));
    source.offscreen.Reset();  // before the output, which may be memory too, grows
    return WriteOutput(self, data.Span().first(desc->dataSize));
}

// A format that does not answer a question has declined.
Result AskToPassThrough(ExportBase& self, bool* answer) {
    // Stays true if the target does not answer, so only an explicit false rules out passing
    // through at this point.
    bool noRecompress = true;
    Ignore(Call(self.target, exporter::GetNoRecompress, &noRecompress));
    // WriteFile calls PassThrough after a yes, so the target must implement that selector before
    // it is asked whether it can.
    if (!noRecompress || !CallGenericCanDo(self.target, exporter::PassThrough.number)) return kOk;
    return Allow(kBadSelector, Call(self.target, exporter::CanPassThrough, answer));
}

Result WriteFile(ExportBase& self) {
    // ExportBaseRunExport reports the final position as the number of bytes written, so each
    // export has to start from zero.
    TRY(Call(self.target, exporter::SetOutputPosition, 0));

    bool passesThrough = false;
    TRY(AskToPassThrough(self, &passesThrough));
    if (passesThrough) return Call(self.target, exporter::PassThrough);

    bool usesCompressor = false;
    OwnedContainer settings;
    TRY(Allow(kBadSelector, Call(self.target, exporter::UseCompressor, &usesCompressor, settings.Out())));
    if (usesCompressor) return Call(self.target, exporter::ExportWithCompressor, settings, nullptr);
    return Call(self.target, exporter::WriteStandalone);
}

}  // namespace

Result ExportBaseRunExport(ExportBase& self, uint32_t* bytesWritten) {
    if (!self.input.IsSet() || !self.output.dataRef) return kBadParameter;
    self.isExporting = true;
    // Kept instead of returned at once, so that the exporting flag, the remembered answer and the
    // output are also cleaned up after a failure.
    const Result result = WriteFile(self);
    self.isExporting = false;
    self.passThroughAnswer.reset();

    // Read before the output is closed. A failure to get the count does not fail the export.
    if (bytesWritten) Ignore(Call(self.target, exporter::GetOutputPosition, bytesWritten));
    return FirstFailure(result, CloseOutput(self.output));
}

Result ExportBaseExportWithCompressor(ExportBase& self, AtomContainer settings, ImageDescHandle* descOut) {
    OwnedDesc desc;
    const Result result = CompressAndWrite(self, settings, desc);
    // Handed over after a failure too: null if the description was not yet made, otherwise as it
    // then stands. The caller owns it from here on.
    if (descOut) *descOut = desc.Release();
    return result;
}

}  // namespace zv
