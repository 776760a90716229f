#include "cli/formats.h"

#include <vector>

#include "cli/failure.h"
#include "cli/files.h"
#include "frame/host/exporter.h"
#include "frame/host/importer.h"

namespace zv::cli {
namespace {

// Opens each component of a type in turn, until `isWanted`.
template <class Predicate>
OwnedInstance FindInstance(FourCC type, const std::string& path, Predicate isWanted) {
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, {type})) != kNoComponent;) {
        OwnedInstance instance;
        Check(HostCompOpen(component, instance.Out()), path);
        if (isWanted(instance.Get())) return instance;
    }
    return {};
}

std::vector<std::string> ExtensionsOf(ComponentInstance instance, auto mimeTypes) {
    std::vector<std::string> extensions;
    OwnedContainer list;
    if (Call(instance, mimeTypes, list.Out()) != kOk) return extensions;
    Bytes text;
    while (HostAtomGetData(list, HostAtomFindChildByIndex(list, kRootAtom, "ext "_cc, extensions.size() + 1),
                           &text) == kOk) {
        extensions.emplace_back(TextOf(text));
    }
    return extensions;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::ranges::find(list, item) != list.end();
}

// By its contents, or by its extension where a format has no signature.
OwnedInstance Recognise(const std::string& path) {
    const OwnedHandle alias = AliasOf(path);
    OwnedInstance found = FindInstance(kImporterType, path, [&](ComponentInstance candidate) {
        Check(Call(candidate, importer::SetDataRef, alias, kAliasRef), path);
        bool isValid = false;
        return Call(candidate, importer::Validate, &isValid) == kOk && isValid;
    });
    if (found) return found;

    return FindInstance(kImporterType, path, [&](ComponentInstance candidate) {
        if (CallGenericCanDo(candidate, importer::Validate.number)) return false;
        if (!Contains(ExtensionsOf(candidate, importer::MIMETypes), ExtensionOf(path))) return false;
        Check(Call(candidate, importer::SetDataRef, alias, kAliasRef), path);
        return true;
    });
}

}  // namespace

OwnedInstance OpenImporter(const std::string& path, std::optional<uint32_t> image) {
    OwnedInstance found = Recognise(path);
    if (!found) Fail(path, "not an image file that zvimage can read", kNoCodec);
    if (!image) return found;

    const Result result = Call(found, importer::SetImageIndex, *image);
    if (result == kBadParameter) Fail(path, "there is no image " + std::to_string(*image), result);
    Check(result, path);
    return found;
}

OwnedInstance OpenExporter(const std::string& path) {
    std::string known;
    OwnedInstance found = FindInstance(kExporterType, path, [&](ComponentInstance candidate) {
        const std::vector<std::string> extensions = ExtensionsOf(candidate, exporter::MIMETypes);
        for (const std::string& extension : extensions) known += " ." + extension;
        return Contains(extensions, ExtensionOf(path));
    });
    if (!found) throw WrongUsage(path + ": the output's extension must be one of" + known);
    return found;
}

std::string TextOfCode(FourCC code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t character = code >> shift;
        text += character == 0xA9
                    ? "©"
                    : std::string(1, character >= ' ' && character <= '~' ? char(character) : '?');
    }
    return text;
}

}  // namespace zv::cli
