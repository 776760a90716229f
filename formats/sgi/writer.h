// Writes the whole SGI file of an export through the base exporter's output operations: run-length encoded,
// one byte per channel.
#pragma once

#include "frame/storage.h"

namespace zv::sgi {

Result WriteStandaloneFile(const TargetedStorage& self);

}  // namespace zv::sgi
