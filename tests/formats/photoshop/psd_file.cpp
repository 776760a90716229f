/*
 * Assembles the bytes of Photoshop files from the inside out: rows become channels, channels and
 * attributes become a layer section, and PSDFile::Build sets the sections behind the header.
 * Lengths are taken from the finished inner parts, which is why those are built first. Nothing
 * checks that sizes, modes and data agree, so tests can also build files that a reader must
 * refuse.
 */
#include "tests/formats/photoshop/psd_file.h"

namespace zv::test {

// A packet's first byte is its length less one, and 127 is the highest that means literals, so a
// packet holds at most 128 bytes. A row of 130 becomes 127 and 128 bytes, then 1 and 2 bytes: 132
// in all. An empty row gives nothing.
Data Literals(Bytes row) {
    FileBuilder packed;
    for (size_t at = 0; at < row.size(); at += 128) {
        const Bytes packet = row.subspan(at, std::min<size_t>(128, row.size() - at));
        packed.U8(packet.size() - 1).Append(packet);
    }
    return packed.Build();
}

Data RawPlanes(const Channels& channels) {
    FileBuilder file;
    for (const auto& rows : channels) {
        for (const Data& row : rows) file.Append(row);
    }
    return file.Build();
}

// The sizes of the rows of all channels come before the first row, hence two builders joined at
// the end. A size has 16 bits, so a packed row must stay below 65536 bytes.
Data PackedPlanes(const Channels& channels) {
    FileBuilder sizes;
    FileBuilder rows;
    for (const auto& channel : channels) {
        for (const Data& row : channel) {
            const Data packed = Literals(row);
            sizes.U16(packed.size());
            rows.Append(packed);
        }
    }
    return sizes.Append(rows.Build()).Build();
}

Data LayerChannel(uint16_t compression, const std::vector<Data>& rows) {
    FileBuilder channel;
    channel.U16(compression);
    if (compression == 1) {
        // In a layer each channel has its own table of row sizes, so it is packed as a set of one
        // channel.
        channel.Append(PackedPlanes({rows}));
    } else {
        for (const Data& row : rows) channel.Append(row);
    }
    return channel.Build();
}

Data LayerSection(const std::vector<PSDLayer>& layers, bool mergedAlpha) {
    FileBuilder info;
    const int count = static_cast<int>(layers.size());
    // Two layers with merged transparency are written as -2, or 0xFFFE. With no layers the mark is
    // lost, as -0 is 0.
    info.U16(static_cast<uint16_t>(mergedAlpha ? -count : count));
    for (const PSDLayer& layer : layers) {
        info.U32(layer.top).U32(layer.left).U32(layer.bottom).U32(layer.right).U16(layer.channels.size());
        for (const auto& [id, data] : layer.channels) info.U16(id).U32(data.size());
        info.Text("8BIM").U32(layer.blendKey).U8(layer.opacity).U8(layer.clipping).U8(layer.flags).U8(0);

        FileBuilder extra;
        extra.U32(layer.mask.size()).Append(layer.mask).U32(0);
        // The length byte counts towards the padding: "Ink" fills 4 bytes exactly, and an empty
        // name takes 4 as well.
        extra.U8(layer.name.size()).Text(layer.name).PadTo(4);
        if (layer.unicodeName) {
            FileBuilder name;
            name.U32(layer.unicodeName->size());
            for (const char16_t character : *layer.unicodeName) name.U16(character);
            extra.Text("8BIM").Text("lyid").U32(4).U32(7);  // another block first
            extra.Text("8BIM").Text("luni").U32(name.Size()).Append(name.Build());
        }
        info.U32(extra.Size()).Append(extra.Build());
    }
    // Channel data follows the last layer record, in the order of the records and of the channels
    // in them.
    for (const PSDLayer& layer : layers) {
        for (const auto& channel : layer.channels) info.Append(channel.second);
    }
    // Padded before the length is taken, so the length written below includes the padding byte.
    if (info.Size() % 2 != 0) info.U8(0);
    const Data records = info.Build();

    FileBuilder section;
    // The section's length leaves itself out and counts the inner length field, the records and
    // the empty global mask's length.
    section.U32(4 + records.size() + 4).U32(records.size()).Append(records).U32(0);
    return section.Build();
}

Data Resource(uint16_t id, std::string_view name, Bytes data) {
    FileBuilder block;
    block.Text("8BIM").U16(id).U8(name.size()).Text(name);
    // The name with its length byte must take an even number of bytes, so it is the even names
    // that need one more.
    if (name.size() % 2 == 0) block.U8(0);
    // The size is that of the data without the padding byte after it.
    block.U32(data.size()).Append(data);
    if (data.size() % 2 != 0) block.U8(0);
    return block.Build();
}

Data PSDFile::Build() const {
    FileBuilder file;
    file.Text("8BPS").U16(header.version).Zeros(6).U16(header.channels).U32(header.rows).U32(header.columns);
    file.U16(header.bits).U16(header.mode);
    file.U32(colorData.size()).Append(colorData);
    file.U32(resources.size()).Append(resources);
    // Unlike the two sections above, the layer section brings its own length.
    file.Append(layers).U16(compression).Append(image);
    return file.Build();
}

Channels ChannelsOf(const Image& image, int channels) {
    Channels planes(channels);
    // Shifts to red, green, blue and alpha in a 32-bit pixel with alpha on top; storing in a byte
    // drops the higher bits. There are four, so `channels` must not exceed 4.
    static constexpr std::array<int, 4> kShifts{16, 8, 0, 24};
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < image.height; ++y) {
            Data row;
            for (int x = 0; x < image.width; ++x) row.push_back(image.At(x, y) >> kShifts[c]);
            planes[c].push_back(row);
        }
    }
    return planes;
}

}  // namespace zv::test
