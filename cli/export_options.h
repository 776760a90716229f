#pragma once

#include "cli/commands.h"
#include "frame/host/component.h"

namespace zv::cli {

// Throws WrongUsage for an option or a value that the exporter does not take.
void ApplyExportOptions(ComponentInstance instance, const ConvertOptions& options);

}  // namespace zv::cli
