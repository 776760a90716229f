// Targa's pixels and run-length packets, and how its pixels become the host's and back.
#pragma once

#include "frame/bytes/data_source.h"
#include "frame/bytes/output_sink.h"
#include "frame/pixel_rows.h"

namespace zv::targa {

// A row of `width` pixels between the file's form and the host's, for a description of that depth.
void FileRowToHost(DepthCode depth, const uint8_t* file, uint8_t* host, size_t width);
void HostRowToFile(DepthCode depth, const uint8_t* host, uint8_t* file, size_t width);

void ReversePixels(uint8_t* row, size_t width, size_t pixelBytes);

// Writes the rows top to bottom, each packed on its own.
Result PackRows(OutputSink& sink, ConstPixelRows rows, size_t width, size_t height, DepthCode depth);

// Reads run-length packets, which may run on from one row into the next.
class RowUnpacker {
public:
    // Of 1 to 4 bytes.
    explicit RowUnpacker(size_t pixelBytes) : pixelBytes_(std::clamp<size_t>(pixelBytes, 1, 4)) {}

    // Fills the row of file pixels.
    Result Unpack(DataSource& source, MutableBytes row);

private:
    size_t pixelBytes_;
    size_t left_ = 0;  // of the current packet
    bool isRun_ = false;
    std::array<uint8_t, 4> pixel_{};
};

}  // namespace zv::targa
