// Choosing an importer or exporter. All that the command knows of formats, their components tell it.
#pragma once

#include <optional>
#include <string>

#include "frame/owners.h"

namespace zv::cli {

// The importer that recognises the file, set to that image.
OwnedInstance OpenImporter(const std::string& path, std::optional<uint32_t> image);

// The exporter whose MIME list has the file's extension.
OwnedInstance OpenExporter(const std::string& path);

std::string TextOfCode(FourCC code);

}  // namespace zv::cli
