// Resource files. Each thread has its own open files, one of which is current.
#pragma once

#include "frame/host/component.h"

namespace zv {

enum class ResourceFile : int16_t {};
inline constexpr ResourceFile kNoResourceFile{};

using ResourceId = int16_t;

ResourceFile HostResCurrentFile();
void HostResUseFile(ResourceFile file);

// Opening a file makes it current.
Result HostCompOpenResFileErr(ComponentInstance instance, ResourceFile* out);
Result HostMovieOpenResFile(ResourceFile* out);  // the host's own
void HostCompCloseResFile(ResourceFile file);

// A copy, which the caller owns, of a resource of the current file or else of one opened before it.
Result HostResGet(FourCC type, ResourceId id, Handle* out);

// A copy of a resource of the instance's own file:
//   'cdci'  a CodecInfoRecord
//   'mime'  an atom container with 'mime' (type) and 'ext ' (extension) atoms, numbered from 1, and a 'desc'
//   'STR#'  a big-endian u16 count, then the strings, each behind its length byte
Result HostCompGetResource(ComponentInstance instance, FourCC type, ResourceId id, Handle* out);
// `index` counts from 1.
Result HostCompGetListString(ComponentInstance instance, HostString* out, ResourceId list, int index);

inline constexpr uint32_t kRegisterGlobally = 1;
Result HostCompRegisterResFile(ResourceFile file, uint32_t flags);

}  // namespace zv
