// The rows of a Photoshop image's channels, wherever they lie in its data: planes of raw rows, packed rows
// behind one table of their sizes (the composite), or channels that each begin with a compression field of
// their own (a layer).
#pragma once

#include "frame/bytes/data_source.h"
#include "frame/codec_support.h"

namespace zv::photoshop {

struct ChannelLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    size_t rowBytes = 0;  // of a decoded row
    bool isPacked = false;
    bool isLayer = false;
};

class ChannelReader {
public:
    // Starts on an image's data at its first band: finds where each row of every channel begins.
    Result Begin(const BandDecodeParams& params, const ChannelLayout& layout, uint32_t progressChannels);
    void End();

    // Decodes `count` rows of a channel from row `first` on, each into rowBytes bytes of `rows`, and tells
    // the progress procedure of each.
    Result ReadRows(uint32_t channel, uint32_t first, uint32_t count, PixelRows rows,
                    const ProgressScope& progress);

private:
    struct RowStart {
        uint64_t position = 0;
        bool isRaw = false;  // of a layer's raw channel
    };

    Result BuildCompositeTable();
    Result BuildLayerTable();
    Result ReadRowSizes(uint64_t start, RowStart* entries);
    Result ReadRow(const RowStart& row, const RowStart& next, MutableBytes destination);

    DataSource source_;
    ChannelLayout layout_;
    HostArray<RowStart> table_;  // height + 1 entries a channel: each row's start and the end of the last
    uint64_t rowsDone_ = 0;
    uint64_t progressRows_ = 0;
};

}  // namespace zv::photoshop
