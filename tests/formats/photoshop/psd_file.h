// Photoshop files with known contents, written field by field.
#pragma once

#include <optional>

#include "tests/support/file_builder.h"
#include "tests/support/images.h"

namespace zv::test {

struct PSDHeader {
    uint16_t channels = 3;
    uint32_t rows = 2;
    uint32_t columns = 3;
    uint16_t bits = 8;
    uint16_t mode = 3;
    uint16_t version = 1;
};

// A packed row of literal packets.
Data Literals(Bytes row);

// Channels of rows, one Data a row: as raw planes, or packed behind a table of the rows' sizes.
using Channels = std::vector<std::vector<Data>>;
Data RawPlanes(const Channels& channels);
Data PackedPlanes(const Channels& channels);

struct PSDLayer {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 2;
    int32_t right = 3;
    // Each channel's id and its data, compression field first.
    std::vector<std::pair<int16_t, Data>> channels{};
    FourCC blendKey = "norm"_cc;
    uint8_t opacity = 255;
    uint8_t clipping = 0;
    uint8_t flags = 0;
    std::string name{};
    std::optional<std::u16string> unicodeName{};
    Data mask{};  // the mask data, without its length
};

// One channel of a layer: its compression field and its rows, raw (0) or packed (1).
Data LayerChannel(uint16_t compression, const std::vector<Data>& rows);

// The layer and mask information section, with its length. A negative count marks merged transparency.
Data LayerSection(const std::vector<PSDLayer>& layers, bool mergedAlpha = false);

// An image resource block, padded as the file holds it.
Data Resource(uint16_t id, std::string_view name, Bytes data);

struct PSDFile {
    PSDHeader header{};
    Data colorData{};
    Data resources{};
    Data layers = Data(4);  // the section with its length; four zeros: none
    uint16_t compression = 0;
    Data image{};

    Data Build() const;
};

// Rows of each channel from the pixels of an image: red, green, blue, and alpha when `channels` is 4.
Channels ChannelsOf(const Image& image, int channels);

}  // namespace zv::test
