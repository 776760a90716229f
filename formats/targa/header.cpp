/*
 * Turns the 18 header bytes into a Header, then decides whether the host can show such an image
 * and under which depth code. ParseHeader judges nothing, so CheckHeader has to pass before the
 * fields are relied on. MapEntryColor widens one colour map entry to 16 bits a channel, and
 * FilePixelBytes leads from the depth code back to the pixel size in the file.
 */
#include "formats/targa/header.h"

#include "frame/bytes/reader.h"

namespace zv::targa {

Header ParseHeader(Bytes bytes) {
    ByteReader reader(bytes, std::endian::little);
    Header header;
    header.idLength = reader.U8();
    header.colorMapType = reader.U8();
    header.imageType = reader.U8();
    reader.Skip(2);  // the first map entry's number, which moves no entry
    header.mapLength = reader.U16();
    header.mapEntryBits = reader.U8();
    reader.Skip(4);  // the origin
    header.width = reader.U16();
    header.height = reader.U16();
    header.pixelDepth = reader.U8();
    header.descriptor = reader.U8();
    return header;
}

Result CheckHeader(const Header& header, DepthCode* depth) {
    if (header.colorMapType > 1) return kBadParameter;
    // Types 9 to 11 are 1 to 3 with the run-length bit, 8, added; IsGrey and IsColorMapped mask it
    // off.
    if (!OneOf(header.imageType, 1, 2, 3, 9, 10, 11)) return kBadParameter;
    if (header.width > INT16_MAX || header.height > INT16_MAX) return kBadImageData;
    if (!OneOf(header.pixelDepth, 8, 16, 24, 32)) return kBadParameter;
    // Grey with alpha has no form in the host.
    if (header.IsGrey() && header.pixelDepth == 16) return kBadParameter;
    // Nor have indices of more than a byte, which would be drawn as direct colours.
    if (header.IsColorMapped() && header.pixelDepth != 8) return kBadParameter;
    // A one-byte index reaches no more than 256 entries. The limit also keeps MapBytes small for
    // whoever allocates the map.
    if (header.mapLength > 256) return kNotAvailable;
    // An 8-bit grey image without a map becomes 40; with a map it stays 8 and takes its colours
    // from the map.
    const bool isGrey = header.mapLength == 0 && header.IsGrey() && header.pixelDepth == 8;
    *depth = isGrey ? 40 : header.pixelDepth;
    return kOk;
}

HostRGB MapEntryColor(Bytes entry) {
    // Multiplying by 257 repeats the byte in both halves: 0x80 gives 0x8080, and 255 gives the
    // full 65535.
    const auto wide = [](unsigned byte) { return static_cast<uint16_t>(byte * 257); };
    if (entry.size() == 1) return {wide(entry[0]), wide(entry[0]), wide(entry[0])};
    if (entry.size() == 2) {
        const uint16_t word = LoadLittle<uint16_t>(entry.data());
        const auto five = [&](int shift) {
            const unsigned value = word >> shift & 31;
            // The top bits fill the low ones, so 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 =
            // 132.
            return wide(value << 3 | value >> 2);
        };
        return {five(10), five(5), five(0)};
    }
    return {wide(entry[2]), wide(entry[1]), wide(entry[0])};
}

size_t FilePixelBytes(DepthCode depth) {
    switch (depth) {
        case 8:
        case 40: return 1;
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

}  // namespace zv::targa
