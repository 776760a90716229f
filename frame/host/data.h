// Files, data references, and the data handlers that read and write through them.
#pragma once

#include "frame/host/component.h"

namespace zv {

struct FileSpec {
    std::array<char, 4096> path{};  // NUL-terminated
};

Result HostFileSpecFromPath(std::string_view path, FileSpec* out);

// The types of data reference.
inline constexpr FourCC kAliasRef = "alis"_cc;   // names a file, which need not exist yet
inline constexpr FourCC kHandleRef = "hndl"_cc;  // holds a Handle

Result HostAliasFromFile(const FileSpec& file, Handle* out);
Result HostAliasResolve(Handle alias, FileSpec* out);

Result HostDataRefFromHandle(Handle data, Handle* out);
Result HostDataRefResolveHandle(Handle reference, Handle* out);

// kNoComponent when no handler serves that type of reference.
Component HostDataRefFindHandler(FourCC type);
// Finds and opens a handler, and gives it the reference. A file that does not exist yet is no failure.
Result HostDataRefOpenHandler(Handle reference, FourCC type, ComponentInstance* out);

namespace data_handler {
inline constexpr Selector<5> OpenWrite;  // kFileNotFound when the file has yet to be made
inline constexpr Selector<6> CloseWrite;
inline constexpr Selector<8> OpenRead;
inline constexpr Selector<9> CloseRead;
inline constexpr Selector<10, Handle> SetReference;  // kUnresolvedDataRef when nothing is there yet
// (buffer, offset, size). A short read gives the bytes there are, and kEndOfData.
inline constexpr Selector<14, uint8_t*, uint32_t, uint32_t> ReadAt;
inline constexpr Selector<18, uint32_t*> GetDataSize;
inline constexpr Selector<21, const uint8_t*, uint32_t, uint32_t> WriteAt;  // (data, offset, size)
inline constexpr Selector<23, uint32_t> SetDataSize;
inline constexpr Selector<25, FourCC, bool> MakeFile;  // (creator, replace)
inline constexpr Selector<43, FourCC> SetTypeCode;
inline constexpr Selector<65, FourCC, bool, uint32_t> MakeFileWithFlags;  // (creator, replace, flags)
}  // namespace data_handler

}  // namespace zv
