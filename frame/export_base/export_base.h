// 'grex'/'base', on which every format exporter stands. It owns the input, the output and the driver of an
// export, and calls through its target for everything that a format may override.
#pragma once

#include <optional>

#include "frame/bytes/load_window.h"
#include "frame/host/exporter.h"
#include "frame/host/system.h"
#include "frame/storage.h"

namespace zv {

// One of six kinds. The sources of the first five stay the caller's.
struct ExportInput {
    const PixMap* pixMap = nullptr;
    Port offscreen = nullptr;
    Picture picture = nullptr;
    ComponentInstance importer = kNoInstance;
    Bytes data;
    OwnedHandle dataRef;

    FourCC dataRefType = 0;
    OwnedInstance handler;
    OwnedDesc desc;  // of `data` or `dataRef`
    uint32_t offset = 0;
    uint32_t limit = kNoLimit;

    const PixMap* Pixels() const { return offscreen ? &offscreen->pixMap : pixMap; }
    bool HasImporter() const { return importer != kNoInstance; }
    bool IsSet() const { return Pixels() || picture || HasImporter() || desc; }

    // How much of that many bytes of data lies between the offset and the limit, and those bytes.
    uint32_t UsedSize(uint32_t total) const { return std::max(std::min(total, limit), offset) - offset; }
    Bytes UsedPart(Bytes all) const {
        return all.subspan(std::min<size_t>(offset, all.size()), UsedSize(all.size()));
    }
};

struct ExportOutput {
    OwnedHandle dataRef;
    FourCC dataRefType = 0;
    OwnedInstance handler;
    bool isOpenForWriting = false;
    bool isOpenForReading = false;
    uint32_t position = 0;  // counted from the offset
    uint32_t offset = 0;
    uint32_t limit = kNoLimit;  // on the bytes after the offset
    bool truncate = false;      // the first write cuts the output to the offset
};

struct ExportBase : TargetedStorage {
    bool hasEnteredMovies = false;
    ProgressHook progress;
    ExportInput input;
    LoadWindow window;
    ExportOutput output;
    FourCC fileType = 0;
    FourCC creator = 0;
    uint32_t storedLong = 0;
    bool isExporting = false;
    std::optional<bool> passThroughAnswer;  // kept for the length of an export

    ~ExportBase() {
        if (hasEnteredMovies) HostMovieExit();
    }
};

// inputs.cpp
Result ExportBaseSetInputDataRef(ExportBase& self, Handle reference, FourCC type, ImageDescHandle desc);
Result ExportBaseGetInputDataRef(ExportBase& self, Handle* reference, FourCC* type);
Result ExportBaseSetInputFile(ExportBase& self, const FileSpec& file, ImageDescHandle desc);
Result ExportBaseSetInputHandle(ExportBase& self, Handle data, ImageDescHandle desc);
Result ExportBaseSetInputPtr(ExportBase& self, const uint8_t* data, uint32_t size, ImageDescHandle desc);
Result ExportBaseGetInputPtr(ExportBase& self, const uint8_t** data, uint32_t* size);
Result ExportBaseSetInputOffsetAndLimit(ExportBase& self, uint32_t offset, uint32_t limit);
Result ExportBaseGetInputOffsetAndLimit(ExportBase& self, uint32_t* offset, uint32_t* limit);

// input_queries.cpp
Result ExportBaseInputIsCompressedData(ExportBase& self, bool& answer);
Result ExportBaseGetInputDataSize(ExportBase& self, uint32_t& size);
Result ExportBaseReadInputData(ExportBase& self, uint8_t* buffer, uint32_t offset, uint32_t size);
Result ExportBaseGetInputImageDesc(ExportBase& self, ImageDescHandle& out);
Result ExportBaseGetInputBounds(ExportBase& self, HostRect& bounds);
Result ExportBaseGetSourceDepth(ExportBase& self, PixelFormat& depth);

// draw_input.cpp
Result ExportBaseDrawInput(ExportBase& self, Port port, Device device, const HostRect* from,
                           const HostRect& to);

// outputs.cpp
Result ExportBaseSetOutputDataRef(ExportBase& self, Handle reference, FourCC type);
Result ExportBaseGetOutputDataRef(ExportBase& self, Handle* reference, FourCC* type);
Result ExportBaseSetOutputFile(ExportBase& self, const FileSpec& file);
Result ExportBaseSetOutputHandle(ExportBase& self, Handle data);
Result ExportBaseSetOutputOffsetAndLimit(ExportBase& self, uint32_t offset, uint32_t limit, bool truncate);
Result ExportBaseGetOutputOffsetAndLimit(ExportBase& self, uint32_t* offset, uint32_t* limit, bool* truncate);
Result ExportBaseSetOutputTypeAndCreator(ExportBase& self, FourCC type, FourCC creator);
Result ExportBaseGetOutputTypeAndCreator(ExportBase& self, FourCC* type, FourCC* creator);
Result ExportBaseWriteOutputData(ExportBase& self, const uint8_t* data, uint32_t size);
Result ExportBaseSetOutputPosition(ExportBase& self, uint32_t position);
Result ExportBaseGetOutputPosition(ExportBase& self, uint32_t& position);
Result ExportBaseReadOutputData(ExportBase& self, uint8_t* buffer, uint32_t offset, uint32_t size);
// Closes the sides of the handler that are open.
Result CloseOutput(ExportOutput& output);

// driver.cpp
Result ExportBaseRunExport(ExportBase& self, uint32_t* bytesWritten);
Result ExportBaseExportWithCompressor(ExportBase& self, AtomContainer settings, ImageDescHandle* descOut);

}  // namespace zv
