#include "formats/photoshop/channels.h"

#include "formats/photoshop/layout.h"
#include "frame/bytes/packbits.h"

namespace zv::photoshop {

Result ChannelReader::Begin(const BandDecodeParams& params, const ChannelLayout& layout,
                            uint32_t progressChannels) {
    End();
    source_ = DataSource(params);
    layout_ = layout;
    rowsDone_ = 0;
    progressRows_ = uint64_t{progressChannels} * layout.height;
    if (!layout.isPacked) return kOk;
    return layout.isLayer ? BuildLayerTable() : BuildCompositeTable();
}

void ChannelReader::End() {
    table_.Reset();
    source_ = {};
}

// The sizes of all rows come first, channel after channel, and then the rows in the same order.
Result ChannelReader::BuildCompositeTable() {
    const uint64_t tableBytes = uint64_t{2} * layout_.channels * layout_.height;
    if (tableBytes > source_.Size()) return kBadImageData;
    TRY(table_.Allocate(size_t{layout_.channels} * (layout_.height + 1)));
    uint64_t position = tableBytes;
    for (uint32_t channel = 0; channel < layout_.channels; ++channel) {
        RowStart* entries = &table_[size_t{channel} * (layout_.height + 1)];
        entries[0] = {position, false};
        TRY(ReadRowSizes(uint64_t{2} * layout_.height * channel, entries));
        position = entries[layout_.height].position;
    }
    return kOk;
}

Result ChannelReader::BuildLayerTable() {
    if (uint64_t{2} * layout_.channels > source_.Size()) return kBadImageData;
    TRY(table_.Allocate(size_t{layout_.channels} * (layout_.height + 1)));
    uint64_t position = 0;
    for (uint32_t channel = 0; channel < layout_.channels; ++channel) {
        RowStart* entries = &table_[size_t{channel} * (layout_.height + 1)];
        TRY(source_.SeekTo(position));
        Bytes field;
        TRY(source_.Take(2, &field));
        position += 2;
        switch (static_cast<ChannelCompression>(LoadBig<uint16_t>(field.data()))) {
            case ChannelCompression::kRaw:
                for (uint32_t row = 0; row <= layout_.height; ++row) {
                    entries[row] = {position + uint64_t{row} * layout_.rowBytes, true};
                }
                break;
            case ChannelCompression::kPackBits:
                entries[0] = {position + uint64_t{2} * layout_.height, false};
                TRY(ReadRowSizes(position, entries));
                break;
            case ChannelCompression::kZip:
            case ChannelCompression::kZipPredicted: return kUnsupportedFeature;
            default: return kBadImageData;
        }
        position = entries[layout_.height].position;
    }
    return kOk;
}

// From the channel's first row start on, each next entry adds one row's size.
Result ChannelReader::ReadRowSizes(uint64_t start, RowStart* entries) {
    TRY(source_.SeekTo(start));
    Bytes sizes;
    TRY(source_.Take(uint64_t{2} * layout_.height, &sizes));
    for (uint32_t row = 0; row < layout_.height; ++row) {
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
    if (channel >= layout_.channels || first > layout_.height || count > layout_.height - first) {
        return kBadImageData;
    }
    const RowStart* entries = table_.empty() ? nullptr : &table_[size_t{channel} * (layout_.height + 1)];
    const uint64_t rowBytes = layout_.rowBytes;
    TRY(source_.SeekTo(entries ? entries[first].position
                               : (uint64_t{channel} * layout_.height + first) * rowBytes));
    for (uint32_t y = 0; y < count; ++y) {
        const MutableBytes destination{rows[y], layout_.rowBytes};
        if (entries) {
            TRY(ReadRow(entries[first + y], entries[first + y + 1], destination));
        } else {
            TRY(source_.Read(destination));
        }
        TRY(progress.Report(++rowsDone_, progressRows_));
    }
    return kOk;
}

}  // namespace zv::photoshop
