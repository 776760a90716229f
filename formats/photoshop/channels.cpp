/*
 * Reads rows of selected channels, from the composite image or from a single layer, packed or not.
 * Begin takes the source, the layout and the channels to draw, and for packed data builds a table
 * of row positions. ReadRows then finds a channel's slot, seeks to its first wanted row and copies
 * or unpacks row by row into the destination. The table keeps one entry more than the height for
 * each slot, so that a row's size is the distance to the next entry. Begin must succeed before
 * ReadRows is used.
 */
#include "formats/photoshop/channels.h"

#include "formats/photoshop/layout.h"
#include "frame/bytes/packbits.h"

namespace zv::photoshop {

Result ChannelReader::Begin(const BandDecodeParams& params, const ChannelLayout& layout,
                            std::span<const uint32_t> drawn) {
    // A table left from an earlier image would make ReadRows treat unpacked data as packed, since
    // it decides by whether the table is empty.
    End();
    source_ = DataSource(params);
    layout_ = layout;
    drawnCount_ = 0;
    for (const uint32_t channel : drawn.first(std::min(drawn.size(), kMaxDrawnChannels))) {
        if (channel >= layout.channels) return kBadImageData;
        // Repeated channels share one slot: a request for 2, 0, 2 gives slot 0 to channel 2 and
        // slot 1 to channel 0.
        if (!SlotOf(channel)) drawn_[drawnCount_++] = channel;
    }
    rowsDone_ = 0;
    progressRows_ = uint64_t{drawnCount_} * layout.height;
    // Unpacked rows need no table, and the builders rely on at least one drawn channel.
    if (drawnCount_ == 0 || !layout.isPacked) return kOk;
    // The layer table looks up spans by channel number, so there must be one for each channel.
    if (layout.isLayer && layout.layerChannels.size() != layout.channels) return kBadImageData;
    return layout.isLayer ? BuildLayerTable() : BuildCompositeTable();
}

void ChannelReader::End() {
    table_.Reset();
    source_ = {};
}

// Only the first drawnCount_ elements count; those after them may be left from an earlier Begin.
// The slot also selects the channel's part of the table.
std::optional<size_t> ChannelReader::SlotOf(uint32_t channel) const {
    const auto* found = std::find(drawn_.begin(), drawn_.begin() + drawnCount_, channel);
    if (found == drawn_.begin() + drawnCount_) return {};
    return found - drawn_.begin();
}

// The sizes of all rows come first, channel after channel, and then the rows in the same order. A channel's
// rows begin where those of all channels before it end, drawn or not.
Result ChannelReader::BuildCompositeTable() {
    // With 3 channels of 100 rows the sizes take 600 bytes and the first row starts at 600. The
    // check comes before the allocation, so a height that the data cannot hold is refused early.
    const uint64_t tableBytes = uint64_t{2} * layout_.channels * layout_.height;
    if (tableBytes > source_.Size()) return kBadImageData;
    TRY(table_.Allocate(drawnCount_ * (size_t{layout_.height} + 1)));
    // Channels after the last drawn one do not affect any needed position, so their sizes are not
    // read.
    const uint32_t last = *std::max_element(drawn_.begin(), drawn_.begin() + drawnCount_);
    uint64_t position = tableBytes;
    for (uint32_t channel = 0; channel <= last; ++channel) {
        const uint64_t sizesAt = uint64_t{2} * layout_.height * channel;
        if (const std::optional<size_t> slot = SlotOf(channel)) {
            RowStart* entries = EntriesOf(*slot);
            entries[0] = {position, false};
            TRY(ReadRowSizes(sizesAt, entries));
            // The entry past the last row is where the next channel's rows begin.
            position = entries[layout_.height].position;
            continue;
        }
        TRY(source_.SeekTo(sizesAt));
        Bytes sizes;
        TRY(source_.Take(uint64_t{2} * layout_.height, &sizes));
        // A channel that is not drawn gets no entries, but its sizes still move the position on.
        for (uint32_t row = 0; row < layout_.height; ++row) position += LoadBig<uint16_t>(&sizes[2 * row]);
    }
    return kOk;
}

// Each drawn channel is found by its span; its rows must end within it.
Result ChannelReader::BuildLayerTable() {
    TRY(table_.Allocate(drawnCount_ * (size_t{layout_.height} + 1)));
    for (size_t slot = 0; slot < drawnCount_; ++slot) {
        const ChannelSpan& span = layout_.layerChannels[drawn_[slot]];
        if (span.end - span.start < 2) return kBadImageData;
        RowStart* entries = EntriesOf(slot);
        TRY(source_.SeekTo(span.start));
        Bytes field;
        TRY(source_.Take(2, &field));
        const uint64_t position = span.start + 2;
        switch (static_cast<ChannelCompression>(LoadBig<uint16_t>(field.data()))) {
            case ChannelCompression::kRaw:
                // The loop includes the height itself, to fill the end entry. With a span starting
                // at 1000 and rows of 50 bytes, row 0 is at 1002 and row 3 at 1152.
                for (uint32_t row = 0; row <= layout_.height; ++row) {
                    entries[row] = {position + uint64_t{row} * layout_.rowBytes, true};
                }
                break;
            case ChannelCompression::kPackBits:
                // The list of row sizes lies between the compression code and the rows: for a span
                // at 1000 and 100 rows, the list is at 1002 and the first row at 1202.
                entries[0] = {position + uint64_t{2} * layout_.height, false};
                TRY(ReadRowSizes(position, entries));
                break;
            case ChannelCompression::kZip:
            case ChannelCompression::kZipPredicted: return kUnsupportedFeature;
            default: return kBadImageData;
        }
        // Positions never decrease from row to row, so testing the end entry covers the whole
        // channel.
        if (entries[layout_.height].position > span.end) return kBadImageData;
    }
    return kOk;
}

// From the channel's first row start on, each next entry adds one row's size.
Result ChannelReader::ReadRowSizes(uint64_t start, RowStart* entries) {
    TRY(source_.SeekTo(start));
    Bytes sizes;
    TRY(source_.Take(uint64_t{2} * layout_.height, &sizes));
    for (uint32_t row = 0; row < layout_.height; ++row) {
        // The caller must have set entry 0. Starting at 1202, sizes 30 and 20 give 1232 and 1252.
        entries[row + 1] = {entries[row].position + LoadBig<uint16_t>(&sizes[2 * row]), false};
    }
    return kOk;
}

// A packed row whose stored size is 0 holds its bytes raw.
Result ChannelReader::ReadRow(const RowStart& row, const RowStart& next, MutableBytes destination) {
    const uint64_t packedSize = next.position - row.position;
    if (row.isRaw || packedSize == 0) return source_.Read(destination);
    Bytes packed;
    TRY(source_.Take(packedSize, &packed));
    return UnpackBits(packed, destination, PackBitsHeader128::kRepeats129);
}

Result ChannelReader::ReadRows(uint32_t channel, uint32_t first, uint32_t count, PixelRows rows,
                               const ProgressScope& progress) {
    const std::optional<size_t> slot = SlotOf(channel);
    // Testing the first row before subtracting keeps the difference from wrapping. With height 100
    // and first row 90, a count of 20 exceeds the 10 rows left and is refused.
    if (!slot || first > layout_.height || count > layout_.height - first) return kBadImageData;
    const RowStart* entries = table_.empty() ? nullptr : EntriesOf(*slot);
    const uint64_t rowBytes = layout_.rowBytes;
    // Without a table the channels lie one after another as full planes: for height 100 and rows
    // of 50 bytes, row 5 of channel 2 starts at (200 + 5) * 50 = 10250.
    TRY(source_.SeekTo(entries ? entries[first].position
                               : (uint64_t{channel} * layout_.height + first) * rowBytes));
    for (uint32_t y = 0; y < count; ++y) {
        const MutableBytes destination{rows[y], layout_.rowBytes};
        if (entries) {
            TRY(ReadRow(entries[first + y], entries[first + y + 1], destination));
        } else {
            TRY(source_.Read(destination));
        }
        // The count runs on across calls until the next Begin, and an error from the report stops
        // the reading.
        TRY(progress.Report(++rowsDone_, progressRows_));
    }
    return kOk;
}

}  // namespace zv::photoshop
