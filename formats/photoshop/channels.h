// The rows of a Photoshop image's channels, wherever they lie in its data: planes of raw rows, packed rows
// behind one table of their sizes (the composite), or channels that each begin with a compression field of
// their own (a layer).
#pragma once

#include "frame/bytes/data_source.h"
#include "frame/codec_support.h"

namespace zv::photoshop {

// Where a layer's channel lies in its data: from its compression field to the end of its rows.
struct ChannelSpan {
    uint64_t start = 0;
    uint64_t end = 0;
};

struct ChannelLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;  // all that the data holds, drawn or not
    size_t rowBytes = 0;    // of a decoded row
    bool isPacked = false;
    bool isLayer = false;
    std::span<const ChannelSpan> layerChannels{};  // of a layer, in the order of its data
};

// The most channels that one pixel is made of.
inline constexpr size_t kMaxDrawnChannels = 5;

class ChannelReader {
public:
    // Starts on an image's data at its first band: finds where each row of the drawn channels begins.
    // `drawn` holds indices of channels in the order of the data.
    Result Begin(const BandDecodeParams& params, const ChannelLayout& layout,
                 std::span<const uint32_t> drawn);
    void End();

    // Decodes `count` rows of a drawn channel from row `first` on, each into rowBytes bytes of `rows`, and
    // tells the progress procedure of each.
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
    // The table slot of a drawn channel; nothing for one that is not drawn.
    std::optional<size_t> SlotOf(uint32_t channel) const;
    RowStart* EntriesOf(size_t slot) { return &table_[slot * (layout_.height + 1)]; }

    DataSource source_;
    ChannelLayout layout_;
    std::array<uint32_t, kMaxDrawnChannels> drawn_{};
    size_t drawnCount_ = 0;
    HostArray<RowStart>
        table_;  // height + 1 entries a drawn channel: each row's start and the end of the last
    uint64_t rowsDone_ = 0;
    uint64_t progressRows_ = 0;
};

}  // namespace zv::photoshop
