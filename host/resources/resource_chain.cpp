/*
 * Keeps the open resource files and the current one for each thread, and copies resources out of
 * them. A search along the chain starts at the current file and goes on to older ones, while calls
 * that name an instance look only in that component's own set. Sets are held by pointer and have
 * to outlive the files opened on them. A file has to be closed on the thread that opened it, since
 * no other thread's list contains it.
 */
#include "frame/bytes/reader.h"
#include "frame/owners.h"
#include "host/components/registry.h"
#include "host/resources/resource_set.h"
#include "host/test_controls.h"

namespace zv {
namespace {

struct OpenFile {
    ResourceFile id;
    const host::ResourceSet* set;
};

thread_local std::vector<OpenFile> openFiles;  // in the order of their opening, which is that of their ids
thread_local ResourceFile currentFile = kNoResourceFile;

auto FindOpenFile(ResourceFile file) {
    return std::ranges::find(openFiles, file, &OpenFile::id);
}

// Null for an unknown instance as well as for a component without resources; the lookups below
// take null as an empty set.
const host::ResourceSet* ResourcesOf(ComponentInstance instance) {
    const host::Registration* registration = host::FindRegistration(instance);
    return registration ? registration->resources : nullptr;
}

const std::vector<uint8_t>* FindResource(const host::ResourceSet* set, FourCC type, ResourceId id) {
    if (!set) return nullptr;
    const auto found = set->resources.find({type, id});
    return found != set->resources.end() ? &found->second : nullptr;
}

// MIME lists are stored as parsed and become a container only when asked for. kResourceMissing is
// kept for a resource that is not there, because HostResGet goes on searching on that result
// alone.
Result CopyResource(const host::ResourceSet* set, FourCC type, ResourceId id, Handle* out) {
    *out = nullptr;
    if (set && type == "mime"_cc && set->mimeLists.contains(id)) {
        return host::MakeMIMEContainer(set->mimeLists.at(id), out);
    }
    const auto* resource = FindResource(set, type, id);
    return resource ? HostMemBlockFromBytes(*resource, out) : kResourceMissing;
}

}  // namespace

ResourceFile host::OpenResourceSet(const ResourceSet* set) {
    // One more than the newest open file, so ids rise along the list, as HostResGet needs. An id
    // can return: with 1, 2 and 3 open, closing 3 makes the next one 3 again, while closing 2
    // makes it 4.
    const int last = openFiles.empty() ? 0 : static_cast<int>(openFiles.back().id);
    openFiles.push_back({static_cast<ResourceFile>(last + 1), set});
    ++HostLiveCounts().resourceFiles;
    return currentFile = openFiles.back().id;
}

Result host::MakeMIMEContainer(const MIMEResource& list, Handle* out) {
    OwnedContainer container;
    TRY(HostAtomNewContainer(container.Out()));
    const auto add = [&](FourCC type, std::span<const std::string> texts) {
        // Ids start again from 1 for each type.
        uint32_t id = 0;
        for (const auto& text : texts) {
            TRY(HostAtomInsertChild(container, kRootAtom, type, ++id, BytesOf(text), nullptr));
        }
        return kOk;
    };
    TRY(add("mime"_cc, list.types));
    TRY(add("ext "_cc, list.extensions));
    TRY(add("desc"_cc, {&list.description, 1}));
    *out = container.Release();
    return kOk;
}

// The strings are views into `list` and last only as long as its bytes. The bytes 00 02 02 4F 4B
// 02 4E 6F give "OK" and "No".
std::vector<std::string_view> host::SplitStringList(Bytes list) {
    ByteReader reader(list);
    std::vector<std::string_view> strings(reader.U16());
    for (std::string_view& string : strings) string = reader.CountedText();
    return strings;
}

ResourceFile HostResCurrentFile() {
    return currentFile;
}

void HostResUseFile(ResourceFile file) {
    // A file that is not open on this thread leaves the current one unchanged.
    if (file == kNoResourceFile || FindOpenFile(file) != openFiles.end()) currentFile = file;
}

Result HostCompOpenResFileErr(ComponentInstance instance, ResourceFile* out) {
    const host::ResourceSet* set = ResourcesOf(instance);
    *out = set ? host::OpenResourceSet(set) : kNoResourceFile;
    return set ? kOk : kResourceMissing;
}

// Windowless dialogs need nothing from the host's own file, so it is empty.
Result HostMovieOpenResFile(ResourceFile* out) {
    // Static, because open files keep pointing to it after this returns.
    static const host::ResourceSet kHostResources;
    *out = host::OpenResourceSet(&kHostResources);
    return kOk;
}

void HostCompCloseResFile(ResourceFile file) {
    const auto found = FindOpenFile(file);
    if (found == openFiles.end()) return;
    // The next older file takes over, even if newer ones are open: with 1, 2 and 3 open and 2
    // current, closing 2 makes 1 current. This has to come before the erase, which invalidates
    // `found`.
    if (currentFile == file) currentFile = found == openFiles.begin() ? kNoResourceFile : found[-1].id;
    openFiles.erase(found);
    --HostLiveCounts().resourceFiles;
}

Result HostResGet(FourCC type, ResourceId id, Handle* out) {
    *out = nullptr;
    // The newest first. clang 14 cannot build std::views::reverse with this standard library.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (auto file = openFiles.rbegin(); file != openFiles.rend(); ++file) {
        // Files newer than the current one are passed over: with 1, 2 and 3 open and 2 current,
        // the search takes 2, then 1.
        if (file->id > currentFile) continue;
        if (const Result result = CopyResource(file->set, type, id, out); result != kResourceMissing)
            return result;
    }
    return kResourceMissing;
}

Result HostCompGetResource(ComponentInstance instance, FourCC type, ResourceId id, Handle* out) {
    return CopyResource(ResourcesOf(instance), type, id, out);
}

Result HostCompGetListString(ComponentInstance instance, HostString* out, ResourceId list, int index) {
    const auto* resource = FindResource(ResourcesOf(instance), "STR#"_cc, list);
    if (!resource) return kResourceMissing;
    const auto strings = host::SplitStringList(*resource);
    // Indices count from 1, and one outside the list is reported like a missing list.
    if (index < 1 || index > std::ssize(strings)) return kResourceMissing;
    *out = strings[index - 1];
    return kOk;
}

// All components are known to the whole process, whatever the flags.
Result HostCompRegisterResFile(ResourceFile file, uint32_t) {
    const auto found = FindOpenFile(file);
    if (found == openFiles.end()) return kResourceMissing;
    for (const host::ComponentResource& component : found->set->components) {
        // The registration gets the set and not the file's id, so ResourcesOf does not depend on
        // the file staying open.
        host::AddRegistration({component.kind, component.name, component.entry, found->set});
    }
    return kOk;
}

}  // namespace zv
