/*
 * Walks a Photoshop file from front to back and notes where its parts lie. Each section is found
 * by adding up the lengths before it: header, colour data, image resources, layer information,
 * composite. The palette, the resources and the layer records are read, while pixel data and layer
 * names are kept as positions alone. Those positions count from the start of the importer's data,
 * which FileReader adds at each read. The caller's output is written only when the whole walk
 * succeeds.
 */
#include "formats/photoshop/parser.h"

#include "frame/bytes/reader.h"

namespace zv::photoshop {
namespace {

constexpr size_t kPaletteBytes = 768;
// The fixed fields of a layer record without channels and extra data: bounds, channel count, blending.
constexpr size_t kLayerRecordBytes = 16 + 2 + 12 + 4;

// Reads fields at positions of the importer's data, one piece at a time.
class FileReader {
public:
    FileReader(const ImporterStorage& self, uint64_t start) : self_(self), start_(start) {}

    Result ReadInto(uint64_t position, size_t count, ByteReader* out) {
        // One buffer serves all reads, so a ByteReader handed out earlier loses its bytes at the
        // next ReadInto or U32: finish with one before asking for more. The minimum of 64 lets
        // small reads share an allocation.
        if (buffer_.size() < count) TRY(buffer_.Allocate(std::max<size_t>(count, 64)));
        TRY(CallImporterReadData(self_, start_ + position, buffer_.Span().first(count)));
        *out = ByteReader(buffer_.Span().first(count));
        return kOk;
    }

    Result U32(uint64_t position, uint32_t* out) {
        ByteReader reader;
        TRY(ReadInto(position, 4, &reader));
        *out = reader.U32();
        return kOk;
    }

private:
    const ImporterStorage& self_;
    uint64_t start_;
    HostArray<uint8_t> buffer_;
};

Result MakePalette(FileReader& file, uint64_t position, OwnedColorTable& out) {
    ByteReader planes;
    TRY(file.ReadInto(position, kPaletteBytes, &planes));
    TRY(HostDrawNewColorTable(256, out.Out()));
    const Bytes bytes = planes.Rest();
    for (size_t i = 0; i < 256; ++i) {
        // The file stores 256 reds, then the greens, then the blues: entry 1 takes bytes 1, 257
        // and 513.
        out->entries[i] = {static_cast<uint16_t>(i),
                           HostRGB::FromBytes(bytes[i], bytes[256 + i], bytes[512 + i])};
    }
    return kOk;
}

// The name, and the blocks of additional information that follow it up to the end of the extra data.
Result ReadExtraData(FileReader& file, uint64_t position, uint64_t end, PhotoshopLayerRecord& layer) {
    uint32_t length = 0;
    TRY(file.U32(position, &length));  // the mask data
    position += 4 + uint64_t{length};
    TRY(file.U32(position, &length));  // the blending ranges
    position += 4 + uint64_t{length};
    if (position >= end) return kOk;

    ByteReader name;
    TRY(file.ReadInto(position, 1, &name));
    const uint8_t nameLength = name.U8();
    if (nameLength != 0) layer.namePos = position;
    // The length byte and the name are padded together to a multiple of 4: a name of 5 takes 6
    // bytes and fills (5 + 4) & ~3 = 8. An empty name still takes 4.
    for (position += (nameLength + 4) & ~3u; position < end;) {
        ByteReader block;
        TRY(file.ReadInto(position, 12, &block));
        // Another signature ends the search without an error; the layer then has no Unicode name.
        if (TextOf(block.Take(4)) != "8BIM") break;
        const uint32_t key = block.U32();
        if (key == "luni"_cc) {
            layer.unicodeNamePos = position + 12;
            break;
        }
        position += 12 + uint64_t{block.U32()};
    }
    return kOk;
}

// Leaves position at the next record. Records vary in length, so they must be read in order.
Result ReadLayerRecord(FileReader& file, uint64_t& position, PhotoshopLayerRecord& layer) {
    ByteReader fields;
    TRY(file.ReadInto(position, 18, &fields));
    layer.top = fields.I32();
    layer.left = fields.I32();
    layer.bottom = fields.I32();
    layer.right = fields.I32();
    layer.channels = fields.I16();
    position += 18;

    layer.channelsPos = position;
    if (layer.channels > 0) {
        ByteReader channels;
        TRY(file.ReadInto(position, 6 * size_t(layer.channels), &channels));
        for (int16_t channel = 0; channel < layer.channels; ++channel) {
            channels.Skip(2);  // the id
            layer.dataLength += channels.U32();
        }
        position += 6 * size_t(layer.channels);
    }

    TRY(file.ReadInto(position, 12, &fields));
    fields.Skip(4);  // the blend signature
    layer.blendKey = fields.U32();
    layer.opacity = fields.U8();
    layer.clipping = fields.U8();
    layer.flags = fields.U8();
    position += 12;

    uint32_t extraLength = 0;
    TRY(file.U32(position, &extraLength));
    position += 4;
    // The extra length alone decides where the next record starts, however far ReadExtraData gets
    // before it stops.
    const uint64_t end = position + extraLength;
    if (extraLength > 0) TRY(ReadExtraData(file, position, end, layer));
    position = end;
    return kOk;
}

// An information length of 0 means that the file has no layers, whatever follows.
Result ReadLayers(FileReader& file, uint64_t position, uint64_t dataSize, PhotoshopFile& out) {
    ByteReader fields;
    TRY(file.ReadInto(position, 6, &fields));
    if (fields.U32() == 0) return kOk;
    const int16_t storedCount = fields.I16();
    position += 6;
    out.mergedAlpha = storedCount < 0;
    // The sign is a flag: -3 means three layers and mergedAlpha. Widening first lets -32768 become
    // 32768.
    const size_t count = std::abs(int32_t{storedCount});
    if (count == 0) return kOk;
    // Stops a damaged count before it sizes an allocation: 100 layers need at least 100 * 34 =
    // 3400 bytes.
    if (count * kLayerRecordBytes > dataSize) return kBadImageData;

    TRY(out.layers.AllocateZeroed(count));
    for (PhotoshopLayerRecord& layer : out.layers) TRY(ReadLayerRecord(file, position, layer));
    // The channel data of all layers follows the last record, in the order of the records, so
    // offsets can be given out only after the first loop.
    for (PhotoshopLayerRecord& layer : out.layers) {
        layer.dataOffset = position;
        position += layer.dataLength;
    }
    return kOk;
}

}  // namespace

std::optional<PhotoshopHeader> ReadPhotoshopHeader(Bytes bytes) {
    ByteReader header(bytes);
    if (TextOf(header.Take(4)) != "8BPS" || header.U16() != 1) return {};
    header.Skip(6);
    PhotoshopHeader fields{.channels = header.U16(), .rows = header.U32(), .columns = header.U32()};
    fields.bitsPerChannel = header.U16();
    fields.mode = static_cast<ColorMode>(header.U16());
    if (header.Overran()) return {};
    return fields;
}

Result ParsePhotoshopFile(const ImporterStorage& self, PhotoshopFile* out) {
    uint32_t start = 0;
    uint32_t size = 0;
    // Asked of the base importer, because this importer's own handler for the request parses the
    // file to find its answer.
    TRY(Call(self.base, importer::GetDataOffsetAndSize, &start, &size));
    FileReader file(self, start);
    PhotoshopFile parsed;

    ByteReader fields;
    TRY(file.ReadInto(0, kHeaderSize, &fields));
    const std::optional<PhotoshopHeader> header = ReadPhotoshopHeader(fields.Rest());
    if (!header) return kBadImageData;
    parsed.header = *header;

    uint64_t position = kHeaderSize;
    uint32_t length = 0;
    TRY(file.U32(position, &length));
    position += 4;
    if (header->mode == ColorMode::kIndexed) {
        if (length < kPaletteBytes || length > size) return kBadImageData;
        TRY(MakePalette(file, position, parsed.colorTable));
    } else if (header->mode == ColorMode::kGrey) {
        TRY(MakeBlackFirstGreys(parsed.colorTable));
    }
    position += length;

    TRY(file.U32(position, &length));
    position += 4;
    // A length that cannot fit is no error here: the resources stay empty, and the walk goes on by
    // the same length.
    if (length > 0 && length < size) {
        TRY(ReadDataToHandle(self, start + position, length, parsed.imageResources.Out()));
    }
    position += length;

    TRY(file.U32(position, &length));
    position += 4;
    // Taken from the section's length before the layers are read, so it holds even when ReadLayers
    // finds no layers and returns early.
    const uint64_t compositeField = position + length;
    if (length != 0) TRY(ReadLayers(file, position, size, parsed));

    ByteReader compression;
    TRY(file.ReadInto(compositeField, 2, &compression));
    parsed.compositeCompression = compression.U16();
    if (parsed.compositeCompression > 1) return kBadImageData;
    parsed.compositeOffset = compositeField + 2;
    // The min keeps the unsigned subtraction from wrapping: an offset of 5000 in 4000 bytes gives
    // a size of 0.
    parsed.compositeSize = size - std::min<uint64_t>(parsed.compositeOffset, size);
    *out = std::move(parsed);
    return kOk;
}

}  // namespace zv::photoshop
