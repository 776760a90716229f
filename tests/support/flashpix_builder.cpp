/*
 * Builds compound files and FlashPix files in memory, from the pixels up. FlashPixStreams derives
 * the smaller levels of an image, cuts each into 64x64 tiles, codes them and gathers the results
 * as named streams, with PropertySet serialising the metadata. CompoundFile::Build then lays those
 * streams out in sectors, and does so in two passes: sizes and sector chains are settled first,
 * and bytes are written once the positions are known. The streams can be changed between the two
 * steps, which lets a test alter a part before the file is assembled.
 */
#include "tests/support/flashpix_builder.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "tests/support/file_builder.h"

namespace zv::test {
namespace {

// In the allocation tables kEnd closes a chain, kNone marks an unused sector and kFatMark a sector
// that holds the table itself. kNone also stands for an absent link between directory entries.
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kFatMark = 0xFFFFFFFD;

// One directory entry. Children are indices into the node list, not pointers, because the list
// reallocates while it grows. The start counts 64-byte mini sectors for a stream below the cutoff
// and 512-byte sectors otherwise; it stays kEnd for storages and empty streams.
struct Node {
    std::string name;
    bool isStream = false;
    const Data* data = nullptr;
    std::vector<size_t> children{};
    uint32_t start = kEnd;
};

void PutLittle32(Data& data, size_t at, uint32_t value) {
    StoreLittle(&data[at], value);
}

}  // namespace

// The sectors are handed out in a fixed order: allocation table, directory, mini allocation table,
// mini stream, then the large streams. The counting code and the writing code both depend on that
// order and on the same test against miniCutoff.
Data CompoundFile::Build(Layout* layout) const {
    std::vector<Node> nodes{{"Root Entry"}};
    // Runs parallel to the nodes, so an index found here is also a node index. The empty path is
    // the root.
    std::vector<std::string> paths{""};
    for (const auto& [path, data] : streams) {
        size_t parent = 0;
        size_t from = 0;
        // Makes a storage for each prefix that ends at a slash, unless an earlier stream made it
        // already: "a/b/c" needs the storages "a" and "a/b", then the stream "c" below the latter.
        for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
            const std::string storage = path.substr(0, slash);
            const auto found = std::ranges::find(paths, storage);
            if (found == paths.end()) {
                nodes.push_back({path.substr(from, slash - from)});
                paths.push_back(storage);
                nodes[parent].children.push_back(nodes.size() - 1);
                parent = nodes.size() - 1;
            } else {
                parent = found - paths.begin();
            }
        }
        // The pointer refers to the data inside the streams map, which is const here and outlives
        // the nodes.
        nodes.push_back({path.substr(from), true, &data});
        paths.push_back(path);
        nodes[parent].children.push_back(nodes.size() - 1);
    }

    // The mini stream, in 64-byte sectors.
    Data mini;
    std::vector<uint32_t> miniFat;
    for (Node& node : nodes) {
        // Empty streams take no sector at all and keep kEnd as their start.
        if (!node.isStream || node.data->size() >= miniCutoff || node.data->empty()) continue;
        node.start = static_cast<uint32_t>(mini.size() / 64);
        const size_t count = (node.data->size() + 63) / 64;
        // Links the stream's mini sectors. With 100 bytes at the very start, count is 2 and the
        // entries are 1 and kEnd.
        for (size_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? node.start + i + 1 : kEnd);
        mini.insert(mini.end(), node.data->begin(), node.data->end());
        // Pads to a whole mini sector, so that the next stream's start can be computed by dividing
        // by 64; 100 bytes become 128.
        mini.resize((mini.size() + 63) / 64 * 64);
    }
    const auto sectorsOf = [](size_t bytes) { return static_cast<uint32_t>((bytes + 511) / 512); };
    const uint32_t directorySectors = sectorsOf(nodes.size() * 128);
    const uint32_t miniFatSectors = sectorsOf(miniFat.size() * 4);
    const uint32_t miniSectors = sectorsOf(mini.size());
    uint32_t bigSectors = 0;
    for (const Node& node : nodes) {
        if (node.isStream && node.data->size() >= miniCutoff) bigSectors += sectorsOf(node.data->size());
    }
    const uint32_t rest = directorySectors + miniFatSectors + miniSectors + bigSectors;
    // The table needs entries for its own sectors too, so its size is found by trial. A rest of
    // 127 sectors fits with one table sector, 128 entries in all; a rest of 128 needs two.
    uint32_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + rest) ++fatSectors;

    std::vector<uint32_t> fat(fatSectors * 128, kNone);
    uint32_t next = 0;
    // Claims the next count sectors and links them, returning the first. With next at 1 and a
    // count of 3, entries 1 and 2 hold 2 and 3, entry 3 holds kEnd, and 1 is returned. A count of
    // zero claims nothing and returns kEnd.
    const auto chain = [&](uint32_t count) {
        const uint32_t start = count == 0 ? kEnd : next;
        for (uint32_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : kEnd;
        return start;
    };
    // The table must come first: the header lists its sectors as 0, 1, 2 and so on, and its
    // entries are written from sector 0 onwards.
    for (uint32_t i = 0; i < fatSectors; ++i) fat[next++] = kFatMark;
    const uint32_t directoryStart = chain(directorySectors);
    const uint32_t miniFatStart = chain(miniFatSectors);
    // The root entry doubles as the owner of the mini stream, so its start is where that stream
    // begins.
    nodes[0].start = chain(miniSectors);
    for (Node& node : nodes) {
        if (node.isStream && node.data->size() >= miniCutoff)
            node.start = chain(sectorsOf(node.data->size()));
    }

    // The header fills the first 512 bytes, and next now equals the number of sectors claimed. The
    // vector starts as zeros, which the padding and the unwritten directory fields rely on.
    Data file(512 + size_t{next} * 512);
    FileBuilder header(std::endian::little);
    header.Append(Data{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}).Zeros(16);
    // The 9 and the 6 are the sector sizes as powers of two, 512 and 64, and must agree with the
    // arithmetic above.
    header.U16(0x3E).U16(3).U16(0xFFFE).U16(9).U16(6).Zeros(10);
    header.U32(fatSectors)
        .U32(directoryStart)
        .U32(0)
        .U32(miniCutoff)
        .U32(miniFatSectors ? miniFatStart : kEnd);
    header.U32(miniFatSectors).U32(kEnd).U32(0);
    // The header has 109 slots for table sectors and no further list is written, which bounds a
    // file at 109 * 128 = 13952 sectors.
    for (uint32_t i = 0; i < 109; ++i) header.U32(i < fatSectors ? i : kNone);
    const Data head = header.Build();
    std::ranges::copy(head, file.begin());
    for (size_t i = 0; i < fat.size(); ++i) PutLittle32(file, SectorOffset(0) + 4 * i, fat[i]);
    // With no small streams miniFatStart is kEnd, but then this loop does not run and the offset
    // is not used.
    for (size_t i = 0; i < miniFat.size(); ++i)
        PutLittle32(file, SectorOffset(miniFatStart) + 4 * i, miniFat[i]);
    // Without a mini stream the root's start is kEnd, whose offset would lie far beyond the file,
    // so an offset of 0 is used for the empty copy.
    std::ranges::copy(mini, file.begin() + (mini.empty() ? 0 : SectorOffset(nodes[0].start)));

    for (size_t n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        const size_t at = EntryOffset(directoryStart, static_cast<uint32_t>(n));
        // Names are stored as 16-bit units whose high bytes stay zero. They are cut at 31 units to
        // leave room for a terminator in the 64-byte field.
        for (size_t i = 0; i < node.name.size() && i < 31; ++i)
            file[at + 2 * i] = static_cast<uint8_t>(node.name[i]);
        // The length is in bytes and includes the terminator: "Root Entry" has 10 letters and
        // gives 22.
        StoreLittle<uint16_t>(&file[at + 64],
                              static_cast<uint16_t>(2 * (std::min<size_t>(node.name.size(), 31) + 1)));
        // The entry types are 5 for the root, 2 for a stream and 1 for a storage.
        file[at + 66] = n == 0 ? 5 : node.isStream ? 2 : 1;
        file[at + 67] = 1;
        PutLittle32(file, at + 68, kNone);
        PutLittle32(file, at + 72, kNone);
        // A parent links to its first child alone; the others are reached through the sibling
        // links set further down.
        PutLittle32(file, at + 76, node.children.empty() ? kNone : static_cast<uint32_t>(node.children[0]));
        if (n == 0) std::ranges::copy(rootClass, file.begin() + at + 80);
        PutLittle32(file, at + 116, node.isStream || n == 0 ? node.start : kEnd);
        // For the root this is the size of the padded mini stream, as its start is that stream's
        // first sector.
        PutLittle32(file, at + 120,
                    static_cast<uint32_t>(n == 0          ? mini.size()
                                          : node.isStream ? node.data->size()
                                                          : 0));
        if (node.isStream && node.data->size() >= miniCutoff) {
            std::ranges::copy(*node.data, file.begin() + SectorOffset(node.start));
        }
    }
    // Siblings as a chain to the right.
    for (const Node& node : nodes) {
        // Overwrites the right link at offset 72, set to kNone above. The last child keeps kNone,
        // which ends the chain.
        for (size_t c = 0; c + 1 < node.children.size(); ++c) {
            PutLittle32(file, EntryOffset(directoryStart, static_cast<uint32_t>(node.children[c])) + 72,
                        static_cast<uint32_t>(node.children[c + 1]));
        }
    }
    if (layout) {
        layout->directorySector = directoryStart;
        for (size_t n = 0; n < nodes.size(); ++n) {
            // For a stream below the cutoff this is a mini sector number, which SectorOffset
            // cannot turn into a file position.
            layout->firstSector[paths[n]] = nodes[n].start;
            layout->entry[paths[n]] = static_cast<uint32_t>(n);
        }
    }
    return file;
}

// The values are serialised first, noting where each lands, because the table of ids and offsets
// precedes them in the section. Ids come out in ascending order, as the map keeps them.
Data PropertySet(const std::map<uint32_t, PropertyInput>& values) {
    FileBuilder body(std::endian::little);
    std::vector<std::pair<uint32_t, uint32_t>> table;
    // Offsets count from the start of the section: 8 bytes for its size and count, then 8 per
    // table entry. With two values the first lies at 24, and if that is a single u32, the second
    // at 32.
    const uint32_t tableEnd = 8 + 8 * static_cast<uint32_t>(values.size());
    for (const auto& [id, value] : values) {
        table.emplace_back(id, tableEnd + static_cast<uint32_t>(body.Size()));
        if (const auto* word = std::get_if<uint32_t>(&value)) {
            body.U32(19).U32(*word);
        } else if (const auto* real = std::get_if<float>(&value)) {
            body.U32(4).U32(std::bit_cast<uint32_t>(*real));
        } else if (const auto* words = std::get_if<std::vector<uint32_t>>(&value)) {
            // A vector's type is that of its element plus 0x1000: 0x1013 for u32, which alone is
            // 19, and 0x1004 for float, which alone is 4.
            body.U32(0x1013).U32(static_cast<uint32_t>(words->size()));
            for (uint32_t w : *words) body.U32(w);
        } else if (const auto* reals = std::get_if<std::vector<float>>(&value)) {
            body.U32(0x1004).U32(static_cast<uint32_t>(reals->size()));
            for (float r : *reals) body.U32(std::bit_cast<uint32_t>(r));
        } else if (const auto* blob = std::get_if<Data>(&value)) {
            body.U32(65).U32(static_cast<uint32_t>(blob->size())).Append(*blob);
        } else if (const auto* text = std::get_if<std::u16string>(&value)) {
            // The count is in characters and includes the terminating zero.
            body.U32(31).U32(static_cast<uint32_t>(text->size() + 1));
            for (char16_t unit : *text) body.U16(unit);
            body.U16(0);
        } else {
            const auto& raw = std::get<RawValue>(value);
            body.U32(raw.type).Append(raw.bytes);
        }
        // Keeps the next value's offset a multiple of four after a blob, a string or raw bytes of
        // odd length.
        body.PadTo(4);
    }
    FileBuilder set(std::endian::little);
    // The final 48 is the section's offset, which equals the bytes written by this line.
    set.U16(0xFFFE).U16(0).U32(0).Zeros(16).U32(1).Zeros(16).U32(48);
    set.U32(tableEnd + static_cast<uint32_t>(body.Size())).U32(static_cast<uint32_t>(values.size()));
    for (const auto& [id, offset] : table) set.U32(id).U32(offset);
    return set.Append(body.Build()).Build();
}

// Produces two streams from one compressor: the tables alone, then the tile without them. The tile
// must be at least 64x64, since its pixels are read over that range.
SharedTile EncodeSharedTile(const Image& tile, int channels, bool asStored) {
    jpeg_error_mgr errors;
    jpeg_compress_struct state{};
    state.err = jpeg_std_error(&errors);
    jpeg_create_compress(&state);
    state.image_width = state.image_height = 64;
    state.input_components = channels == 4 ? 4 : 3;
    state.in_color_space = channels == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&state);
    // Four channels as CMYK: their YCCK form is YCbCr of the inverted first three, then the fourth.
    jpeg_set_colorspace(&state,
                        channels == 4 ? (asStored ? JCS_CMYK : JCS_YCCK) : (asStored ? JCS_RGB : JCS_YCbCr));
    jpeg_set_quality(&state, 90, TRUE);
    // Must follow jpeg_set_colorspace, which resets the sampling factors and would leave the
    // chroma of YCbCr at half resolution.
    for (int i = 0; i < state.num_components; ++i)
        state.comp_info[i].h_samp_factor = state.comp_info[i].v_samp_factor = 1;

    // libjpeg allocates the output with malloc when it is given a null buffer, so the copy is
    // taken and the block freed here.
    const auto written = [](unsigned char* buffer, unsigned long size) {
        const Owner<unsigned char*, std::free> owner(buffer);
        return Data(buffer, buffer + size);
    };
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&state, &buffer, &size);
    jpeg_write_tables(&state);
    SharedTile shared{written(buffer, size), {}};

    // The first buffer has been freed, so both variables are cleared to make libjpeg allocate a
    // new one.
    buffer = nullptr;
    size = 0;
    jpeg_mem_dest(&state, &buffer, &size);
    // Marks the tables as already sent. The FALSE passed to jpeg_start_compress respects that
    // mark, whereas TRUE would write them again.
    jpeg_suppress_tables(&state, TRUE);
    jpeg_start_compress(&state, FALSE);
    Data row;
    for (int y = 0; y < 64; ++y) {
        row.clear();
        for (int x = 0; x < 64; ++x) {
            const uint32_t pixel = tile.At(x, y);
            std::array<uint8_t, 3> colour{uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
            // libjpeg inverts the first three channels on the way from CMYK to YCCK. Inverting
            // them beforehand cancels that: a red of 200 goes in as 55 and is coded as 200. The
            // fourth channel passes through unchanged.
            if (channels == 4 && !asStored) {
                for (uint8_t& c : colour) c = 255 - c;
            }
            row.insert(row.end(), colour.begin(), colour.end());
            if (channels == 4) row.push_back(uint8_t(pixel >> 24));
        }
        uint8_t* rows = row.data();
        jpeg_write_scanlines(&state, &rows, 1);
    }
    jpeg_finish_compress(&state);
    shared.tile = written(buffer, size);
    jpeg_destroy_compress(&state);
    return shared;
}

namespace {

// Odd sizes round up, so 65 columns become 33 and the last one reads column 64, still inside the
// image.
Image Halved(const Image& image) {
    return MakeImage((image.width + 1) / 2, (image.height + 1) / 2,
                     [&](int x, int y) { return image.At(2 * x, 2 * y); });
}

// The channels of a pixel as the file stores them.
void PutChannels(Data& out, uint32_t pixel, int channels) {
    const uint8_t alpha = pixel >> 24;
    const uint8_t red = pixel >> 16;
    // A single channel takes the red byte as the grey value.
    if (channels == 1) {
        out.push_back(red);
        return;
    }
    out.push_back(red);
    out.push_back(static_cast<uint8_t>(pixel >> 8));
    out.push_back(static_cast<uint8_t>(pixel));
    if (channels == 4) out.push_back(alpha);
}

}  // namespace

CompoundFile FlashPixStreams(const FlashPixInput& input, std::vector<Image>* out) {
    // Each smaller level goes in at the front until one fits in a single tile. An image of 200x100
    // gives 50x25, 100x50 and 200x100, in that order.
    std::vector<Image> levels{input.image};
    while (std::max(levels.front().width, levels.front().height) > 64)
        levels.insert(levels.begin(), Halved(levels.front()));

    std::vector<uint32_t> channelWords;
    if (input.channels == 1) {
        channelWords = {0x10000};
    } else {
        // The colour space sits in the upper 16 bits and the channel in the lower: for space 3 the
        // words are 0x30000, 0x30001 and 0x30002, and 0x37FFE for opacity.
        for (uint32_t c = 0; c < 3; ++c) channelWords.push_back(uint32_t(input.space) << 16 | c);
        if (input.channels == 4) channelWords.push_back(uint32_t(input.space) << 16 | 0x7FFE);
    }
    FileBuilder descriptor(std::endian::little);
    descriptor.U32(1).U32(static_cast<uint32_t>(channelWords.size()));
    for (uint32_t word : channelWords) descriptor.U32(word);

    const std::string store = "Data Object Store 000001/";
    CompoundFile file{.miniCutoff = input.miniCutoff};
    std::map<uint32_t, PropertyInput> contents{{0x01000000, uint32_t(levels.size())},
                                               {0x01000002, uint32_t(input.image.width)},
                                               {0x01000003, uint32_t(input.image.height)}};
    file.streams["\5Global Info"] =
        PropertySet({{0x10100, std::vector<uint32_t>{1}}, {0x10101, 1u}, {0x10102, 0u}, {0x10103, 0u}});
    if (input.transform.empty()) {
        file.streams["\5Data Object 000001"] = PropertySet({{0x10100, 0x10001u}, {0x10101, 0u}});
    } else {
        file.streams["\5Data Object 000001"] = PropertySet({{0x10100, 0x10001u}, {0x10101, 0u}});
        // Replaces the Global Info set above: its 0x10100 list now holds 2 in place of 1, along
        // with the second data object.
        file.streams["\5Global Info"] =
            PropertySet({{0x10100, std::vector<uint32_t>{2}}, {0x10101, 1u}, {0x10102, 0u}, {0x10103, 0u}});
        file.streams["\5Data Object 000002"] = PropertySet({{0x10100, 0x10001u}, {0x10101, 1u}});
        std::map<uint32_t, PropertyInput> transform = input.transform;
        // Set after the copy, so it wins over an entry of the same id in the input.
        transform[0x10100] = std::vector<uint32_t>{1};
        file.streams["\5Transform 000001"] = PropertySet(transform);
    }
    file.streams[store + "\5SummaryInformation"] = PropertySet({{14, 0u}});
    std::map<uint32_t, PropertyInput> info = input.info;
    if (!input.title.empty()) info[0x23000003] = input.title;
    if (!info.empty()) file.streams[store + "\5Image Info"] = PropertySet(info);
    if (input.profile) {
        FileBuilder stream(std::endian::little);
        stream.Zeros(28);
        // A profile that is present but empty leaves a stream of 28 zero bytes without a length;
        // an absent profile makes no stream.
        if (!input.profile->empty())
            stream.U32(static_cast<uint32_t>(input.profile->size())).Append(*input.profile);
        file.streams[store + "ICC Profile 0001"] = stream.Build();
    }

    // The tables are stored with the first shared tile, whatever its level. Later tiles can use
    // them because the channels and the colour coding, which select them, are the same throughout
    // the file.
    bool hasTables = false;
    for (size_t number = 0; number < levels.size(); ++number) {
        const Image& level = levels[number];
        // The level number goes in bits 16 and up, so level 2 has its width at 0x02020000, its
        // height at 0x02020001 and its descriptor at 0x02020002.
        const uint32_t key = 0x02000000 | uint32_t(number) << 16;
        contents[key] = uint32_t(level.width);
        contents[key + 1] = uint32_t(level.height);
        contents[key + 2] = descriptor.Build();
        FileBuilder table(std::endian::little);
        Data data;
        uint32_t tiles = 0;
        for (int top = 0; top < level.height; top += 64) {
            for (int left = 0; left < level.width; left += 64, ++tiles) {
                // Tiles that overhang the level repeat its last column and row. At a width of 100
                // the second tile starts at 64, and its columns 36 to 63 repeat column 99.
                const Image tile = MakeImage(64, 64, [&](int x, int y) {
                    return level.At(std::min(left + x, level.width - 1), std::min(top + y, level.height - 1));
                });
                const bool isFlat =
                    std::ranges::all_of(tile.pixels, [&](uint32_t p) { return p == tile.pixels[0]; });
                // A flat tile keeps its colour in the table entry and adds nothing to the data.
                // Tiles with more than one colour go on to the raw branch, even with kFlat.
                if (input.coding == Coding::kFlat && isFlat) {
                    Data channels;
                    PutChannels(channels, tile.pixels[0], input.channels);
                    // Zero-fills up to the four bytes that the load below reads. Channels 0x11,
                    // 0x22, 0x33 become 0x00332211.
                    channels.resize(4);
                    table.U32(0).U32(0).U32(1).U32(LoadLittle<uint32_t>(channels.data()));
                } else if (input.coding == Coding::kJPEG || input.coding == Coding::kSharedJPEG) {
                    const SharedTile shared = EncodeSharedTile(tile, input.channels, input.jpegAsStored);
                    const bool sharesTables = input.coding == Coding::kSharedJPEG;
                    if (sharesTables && !hasTables) {
                        contents[0x03010001] = shared.tables;
                        contents[0x03000002] = 1u;
                        hasTables = true;
                    }
                    Data bytes = shared.tile;
                    if (!sharesTables) {
                        // Joins two JPEG streams into one by dropping the end marker of the tables
                        // and the start marker of the tile, two bytes each.
                        bytes = Data(shared.tables.begin(), shared.tables.end() - 2);
                        bytes.insert(bytes.end(), shared.tile.begin() + 2, shared.tile.end());
                    }
                    // The offset is the data size before this tile is appended, so the entry has
                    // to be written first. The last word is 0x01011100 for shared tables with
                    // YCbCr coding.
                    table.U32(uint32_t(data.size()))
                        .U32(uint32_t(bytes.size()))
                        .U32(2)
                        .U32((sharesTables ? 1u << 24 : 0) | (input.jpegAsStored ? 0 : 0x10000) | 0x1100);
                    data.insert(data.end(), bytes.begin(), bytes.end());
                } else {
                    Data bytes;
                    for (uint32_t pixel : tile.pixels) PutChannels(bytes, pixel, input.channels);
                    table.U32(uint32_t(data.size())).U32(uint32_t(bytes.size())).U32(0).U32(0);
                    data.insert(data.end(), bytes.begin(), bytes.end());
                }
            }
        }
        FileBuilder header(std::endian::little);
        // After the 28 zero bytes come nine words, 36 bytes in all, so the tile table begins at
        // offset 36 from there. The 16 is the size of one table entry, four words.
        header.Zeros(28).U32(36).U32(level.width).U32(level.height).U32(tiles).U32(64).U32(64);
        header.U32(uint32_t(channelWords.size())).U32(36).U32(16).Append(table.Build());
        // Pads the number to four digits, as in "Resolution 0002".
        const std::string prefix = store + "Resolution " +
                                   std::string(4 - std::to_string(number).size(), '0') +
                                   std::to_string(number) + "/Subimage 0000 ";
        file.streams[prefix + "Header"] = header.Build();
        FileBuilder stream(std::endian::little);
        file.streams[prefix + "Data"] = stream.Zeros(28).Append(data).Zeros(4).Build();
    }
    // Applied last, so a test can replace a generated property as well as add one.
    for (const auto& [id, value] : input.contents) contents[id] = value;
    file.streams[store + "\5Image Contents"] = PropertySet(contents);
    if (out) *out = levels;
    return file;
}

Data FlashPixFile(const FlashPixInput& input, std::vector<Image>* levels, CompoundFile::Layout* layout) {
    return FlashPixStreams(input, levels).Build(layout);
}

}  // namespace zv::test
