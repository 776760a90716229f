// An alias is the file's path, without a terminator. A handle reference is the Handle itself.
#include <cstring>

#include "frame/host/data.h"
#include "frame/owners.h"

namespace zv {

// The path must leave room for the terminator, so one as long as the array is refused. A zero byte
// inside would cut the path short for the system calls that read it.
Result HostFileSpecFromPath(std::string_view path, FileSpec* out) {
    if (path.empty() || path.size() >= out->path.size() || path.find('\0') != path.npos) return kBadParameter;
    *std::ranges::copy(path, out->path.begin()).out = '\0';
    return kOk;
}

Result HostAliasFromFile(const FileSpec& file, Handle* out) {
    // The length is bounded by the array, so the scan ends there even without a terminator.
    return HostMemBlockFromBytes(BytesOf({file.path.data(), strnlen(file.path.data(), file.path.size())}),
                                 out);
}

Result HostAliasResolve(Handle alias, FileSpec* out) {
    return HostFileSpecFromPath(TextOf(ContentsOf(alias)), out);
}

// A handle reference holds the handle itself.
constexpr size_t kHandleBytes = sizeof(Handle);  // NOLINT(bugprone-sizeof-expression): the pointer's size

// The reference stores the pointer's own bytes, so it means something only in this process and
// while the block exists.
Result HostDataRefFromHandle(Handle data, Handle* out) {
    return HostMemBlockFromBytes(std::bit_cast<std::array<uint8_t, kHandleBytes>>(data), out);
}

Result HostDataRefResolveHandle(Handle reference, Handle* out) {
    // Checked before the copy, which reads a fixed number of bytes.
    if (HostMemBlockSize(reference) != kHandleBytes) return kBadParameter;
    std::memcpy(out, reference->data, kHandleBytes);
    return *out ? kOk : kBadParameter;
}

Component HostDataRefFindHandler(FourCC type) {
    // A type of 0 would match any handler in the search, so it finds none instead.
    return type != 0 ? HostCompFindNext(kNoComponent, {"dhlr"_cc, type}) : kNoComponent;
}

Result HostDataRefOpenHandler(Handle reference, FourCC type, ComponentInstance* out) {
    *out = kNoInstance;
    const Component component = HostDataRefFindHandler(type);
    if (component == kNoComponent) return kNoDataHandler;
    OwnedInstance handler;
    TRY(HostCompOpen(component, handler.Out()));
    // An unresolved reference is let through, so that the caller can use the handler to create the
    // missing file. After other failures the handler is not handed out.
    TRY(Allow(kUnresolvedDataRef, Call(handler, data_handler::SetReference, reference)));
    *out = handler.Release();
    return kOk;
}

}  // namespace zv
