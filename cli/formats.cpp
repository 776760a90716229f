/*
 * Finds the component that handles a file, by walking the registered components of a kind and
 * testing an open instance of each. FindInstance is the walk that the rest share, and its
 * predicate decides both what matches and when to stop. Inputs are matched by contents first and
 * then by extension, outputs by extension alone. The extensions come from the components' own MIME
 * lists, which also supply the help text and the hints about other subcommands.
 */
#include "cli/formats.h"

#include <vector>

#include "cli/failure.h"
#include "cli/files.h"
#include "frame/host/exporter.h"
#include "frame/host/importer.h"
#include "frame/host/movie_components.h"

namespace zv::cli {
namespace {

// Opens each component of a kind in turn, until `isWanted`.
template <class Predicate>
OwnedInstance FindInstance(const ComponentKind& kind, const std::string& path, Predicate isWanted) {
    // kNoComponent both starts the walk and marks its end.
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, kind)) != kNoComponent;) {
        // Declared inside the loop, so a rejected candidate is closed before the next one is
        // opened. The one that matches is handed to the caller still open, with whatever state the
        // predicate gave it.
        OwnedInstance instance;
        Check(HostCompOpen(component, instance.Out()), path);
        if (isWanted(instance.Get())) return instance;
    }
    return {};
}

std::vector<std::string> ExtensionsOf(ComponentInstance instance, auto mimeTypes) {
    std::vector<std::string> extensions;
    OwnedContainer list;
    // A component that cannot give the list counts as having no extensions, which is not an error.
    if (Call(instance, mimeTypes, list.Out()) != kOk) return extensions;
    Bytes text;
    // Child indexes count from 1, so the number of extensions found so far, plus 1, is the next
    // index: with two in the vector it asks for the third. The first failed lookup ends the list.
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
    OwnedInstance found = FindInstance({kImporterType}, path, [&](ComponentInstance candidate) {
        // The importer needs its data before it can validate it. The reference stays set, so the
        // instance returned is ready to use.
        Check(Call(candidate, importer::SetDataRef, alias, kAliasRef), path);
        bool isValid = false;
        return Call(candidate, importer::Validate, &isValid) == kOk && isValid;
    });
    if (found) return found;

    // Only importers without Validate get this second chance. One that has it has already refused
    // the contents, and a matching extension must not bring it back.
    return FindInstance({kImporterType}, path, [&](ComponentInstance candidate) {
        if (CallGenericCanDo(candidate, importer::Validate.number)) return false;
        if (!Contains(ExtensionsOf(candidate, importer::MIMETypes), ExtensionOf(path))) return false;
        Check(Call(candidate, importer::SetDataRef, alias, kAliasRef), path);
        return true;
    });
}

}  // namespace

// Gives the end of a sentence for an error message, or an empty string when no other subcommand
// fits. `subcommand` is the one that failed, and is never suggested.
std::string WhatElseReads(const std::string& path, const std::string& subcommand) {
    // The movie importers whose files another subcommand reads, known by their extensions.
    struct MovieImport {
        FourCC subtype;
        const char* subcommand;
        const char* kind;
    };
    constexpr MovieImport kMovieImports[] = {{"PICT"_cc, "frame", "a picture"},
                                             {"TEXT"_cc, "text", "a text file"}};
    try {
        if (subcommand != "convert" && Recognise(path)) return "an image, which zvimage convert reads";
        for (const MovieImport& other : kMovieImports) {
            // The right side is a std::string, so this compares the text and not the pointers.
            if (other.subcommand == subcommand) continue;
            const OwnedInstance reader =
                FindInstance({kMovieImporterType, other.subtype}, path, [&](ComponentInstance candidate) {
                    return Contains(ExtensionsOf(candidate, movie_importer::MIMETypes), ExtensionOf(path));
                });
            if (reader) return std::string(other.kind) + ", which zvimage " + other.subcommand + " reads";
        }
    } catch (const WorkFailed&) {
    }
    // Also reached when the search itself throws WorkFailed, so that a failed hint does not hide
    // the first error.
    return "";  // the reason that the subcommand gives stands
}

OwnedInstance OpenImporter(const std::string& path, std::optional<uint32_t> image) {
    OwnedInstance found = Recognise(path);
    if (!found) {
        const std::string other = WhatElseReads(path, "convert");
        Fail(path, !other.empty() ? other : "not an image file that zvimage can read", kNoCodec);
    }
    // Without a number the importer keeps the image it starts with.
    if (!image) return found;

    const Result result = Call(found, importer::SetImageIndex, *image);
    // Caught before Check, whose general words for kBadParameter would not tell the user that the
    // image number is wrong.
    if (result == kBadParameter) Fail(path, "there is no image " + std::to_string(*image), result);
    Check(result, path);
    return found;
}

OwnedInstance OpenExporter(const std::string& path) {
    // Gathered as the search goes. It is used only when nothing matched, and by then every
    // exporter has been visited, so the list is complete.
    std::string known;
    OwnedInstance found = FindInstance({kExporterType}, path, [&](ComponentInstance candidate) {
        const std::vector<std::string> extensions = ExtensionsOf(candidate, exporter::MIMETypes);
        for (const std::string& extension : extensions) known += " ." + extension;
        return Contains(extensions, ExtensionOf(path));
    });
    if (!found) throw WrongUsage(path + ": the output's extension must be one of" + known);
    return found;
}

std::string ExtensionsText() {
    const auto listOf = [](const ComponentKind& kind, auto mimeTypes) {
        std::vector<std::string> all;
        // The predicate always refuses, so the walk visits every component, and the empty result
        // is dropped.
        FindInstance(kind, "the library", [&](ComponentInstance candidate) {
            for (const std::string& extension : ExtensionsOf(candidate, mimeTypes)) {
                // Several components may share an extension; it is listed once, where it was first
                // met.
                if (!Contains(all, extension)) all.push_back(extension);
            }
            return false;
        });
        std::string text;
        for (const std::string& extension : all) text += " ." + extension;
        return text;
    };
    // The lists begin with a space of their own. ".pcd" is added by hand because Convert handles
    // it without an importer.
    return "Files are known by their extensions (an image to read also by its contents):\n"
           "  convert reads " +
           listOf({kImporterType}, importer::MIMETypes) + " .pcd\n  convert writes" +
           listOf({kExporterType}, exporter::MIMETypes) + "\n  frame reads   " +
           listOf({kMovieImporterType, "PICT"_cc}, movie_importer::MIMETypes) +
           ", and writes .bmp .pct .pict\n  text reads    " +
           listOf({kMovieImporterType, "TEXT"_cc}, movie_importer::MIMETypes) + ", and writes any\n";
}

std::string TextOfCode(FourCC code) {
    std::string text;
    // Takes the highest byte first: 0x6A706567 gives 'j' at shift 24, then 'p', 'e' and 'g'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t character = code >> shift;
        text += character == 0xA9
                    ? "©"
                    : std::string(1, character >= ' ' && character <= '~' ? char(character) : '?');
    }
    return text;
}

}  // namespace zv::cli
