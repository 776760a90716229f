// 'grip'/'grip': it owns an importer's data and drawing state, and asks its target about the format.
#pragma once

#include <optional>

#include "frame/host/importer.h"
#include "frame/storage.h"

namespace zv::host {

struct BaseImporter : TargetedStorage {
    OwnedHandle dataRef;
    FourCC dataRefType = 0;
    OwnedInstance handler;
    int64_t offset = 0;
    int64_t limit = INT64_MAX;
    uint32_t imageIndex = 1;
    uint32_t flags = 0;

    // Until the client sets these, the format's defaults hold.
    std::optional<HostMatrix> matrix;
    std::optional<HostRect> sourceRect;
    std::optional<GraphicsMode> graphicsMode;

    OwnedRegion clip;
    Port drawTarget = nullptr;
    ProgressHook progress;
};

Result BaseImporterDraw(BaseImporter& self);

}  // namespace zv::host
