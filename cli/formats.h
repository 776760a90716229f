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

// For a file that `subcommand` cannot read: what the file is and which subcommand reads it, such as "a
// picture, which zvimage frame reads"; empty when no other one does.
std::string WhatElseReads(const std::string& path, const std::string& subcommand);

// For the help: the extensions that each subcommand reads and writes, as the components list them.
std::string ExtensionsText();

std::string TextOfCode(FourCC code);

}  // namespace zv::cli
