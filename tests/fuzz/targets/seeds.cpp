// Seeds come from the components themselves, so that each new format brings its own.
#include "frame/host/data.h"
#include "frame/host/exporter.h"
#include "frame/host/importer.h"
#include "tests/fuzz/targets/targets.h"
#include "tests/fuzz/targets/walk.h"
#include "tests/support/images.h"

namespace zv::fuzz {
namespace {

using File = std::vector<uint8_t>;

// Every file that the exporters write of a small colour image and a small grey one.
std::vector<File> ExportedFiles() {
    std::vector<File> files;
    const test::Image colour = test::Gradient(24, 16);
    for (const PixelFormat format : {32, 40}) {
        const OwnedOffscreen source = test::OffscreenOf(colour, format);
        ForEachComponent(kExporterType, [&](ComponentInstance exporter) {
            File file;
            if (Call(exporter, exporter::SetInputOffscreen, source.Get()) == kOk &&
                test::RunExport(exporter, &file) == kOk && !file.empty()) {
                files.push_back(std::move(file));
            }
        });
    }
    return files;
}

void Append(File& to, Bytes bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The description and data of each exported file that some importer reads, in the decompressor target's form.
std::vector<File> DescribedData() {
    const std::vector<FourCC> codecs = SubtypesOf("imdc"_cc);
    std::vector<File> seeds;
    for (const File& file : ExportedFiles()) {
        const OwnedHandle data = test::HandleOf(file);
        OwnedHandle reference;
        if (HostDataRefFromHandle(data, reference.Out()) != kOk) continue;
        ForEachComponent(kImporterType, [&](ComponentInstance importer) {
            bool isValid = !CallGenericCanDo(importer, importer::Validate.number);
            OwnedDesc desc;
            uint32_t offset = 0;
            uint32_t size = 0;
            if (Call(importer, importer::SetDataRef, reference, kHandleRef) != kOk ||
                (!isValid && (Call(importer, importer::Validate, &isValid) != kOk || !isValid)) ||
                Call(importer, importer::GetImageDesc, desc.Out()) != kOk ||
                Call(importer, importer::GetDataOffsetAndSize, &offset, &size) != kOk ||
                offset > file.size()) {
                return;
            }
            const auto codec = std::ranges::find(codecs, desc->codecType);
            if (codec == codecs.end() || HostUtilDescToBigEndian(desc) != kOk) return;
            const Bytes stored = ContentsOf(desc.Get());
            File seed{uint8_t(codec - codecs.begin()), 0, uint8_t(stored.size() >> 8),
                      uint8_t(stored.size())};
            Append(seed, stored);
            Append(seed, Bytes(file).subspan(offset, std::min<size_t>(size, file.size() - offset)));
            seeds.push_back(std::move(seed));
        });
    }
    return seeds;
}

// The settings that every exporter and codec hands out.
std::vector<File> Settings() {
    std::vector<File> seeds;
    ForEachComponent(kExporterType, [&](ComponentInstance exporter) {
        OwnedContainer settings;
        if (Call(exporter, exporter::GetSettings, settings.Out()) == kOk && settings) {
            seeds.push_back(test::DataOf(settings.Get()));
        }
    });
    for (const FourCC type : {"imco"_cc, "imdc"_cc}) {
        ForEachComponent(type, [&](ComponentInstance codec) {
            OwnedHandle settings;
            if (HostMemNewBlock(0, settings.Out()) == kOk &&
                Call(codec, codec::SaveSettings, settings) == kOk && HostMemBlockSize(settings) > 0) {
                seeds.push_back(test::DataOf(settings.Get()));
            }
        });
    }
    return seeds;
}

}  // namespace

std::vector<std::vector<uint8_t>> Seeds(const std::string& target) {
    if (target == "import") return ExportedFiles();
    if (target == "decompress") return DescribedData();
    if (target == "containers") return Settings();
    return {};
}

}  // namespace zv::fuzz
