#pragma once

#include "frame/export_base/export_base.h"

namespace zv {

// The input as pixels for a compressor.
struct PreparedSource {
    DepthCode depth = 0;       // never automatic
    PixMap pixels;             // the input's own, or the offscreen's; with the resolution to export
    OwnedOffscreen offscreen;  // into which any other input was drawn
};

Result PrepareSource(ExportBase& self, DepthCode depth, std::optional<Resolution> resolution,
                     PreparedSource* out);

// Has an importer draw into a port, and gives it its own draw target back.
Result DrawImporterInto(ComponentInstance source, Port port, Device device);

}  // namespace zv
