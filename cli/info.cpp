/*
 * Prints what an importer tells about an image file: the codec, size, depth, resolution and number
 * of images, then the size of any colour profile and the metadata items. PrintInfo drives it, and
 * all its calls go to the one importer that OpenImporter returns. The description goes through
 * Check, while the count, the profile and the metadata go through CheckOrWarn. Text items pass
 * through Printable before they reach the output.
 */
#include <cstdio>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/formats.h"
#include "frame/host/importer.h"

namespace zv::cli {
namespace {

// The length of the UTF-8 sequence of a printable character beyond ASCII at the front of `text`, or 0.
size_t SequenceLength(Bytes text) {
    // The leading one bits give the length: 0xC3 has two. ASCII has none and a stray tail byte has
    // one, so both give 0 here. The text must not be empty.
    const size_t length = std::countl_one(text[0]);
    if (length < 2 || length > 4 || length > text.size()) return 0;
    uint32_t point = text[0] & (0x7F >> length);
    for (const uint8_t tail : text.subspan(1, length - 1)) {
        if (tail >> 6 != 2) return 0;
        point = point << 6 | (tail & 0x3F);
    }
    constexpr std::array<uint32_t, 5> kLowest{0, 0, 0xA0, 0x800, 0x10000};
    // The table, indexed by length, refuses overlong forms and the control characters 0x80 to
    // 0x9F. A point shifted by 11 that gives 0x1B is a surrogate, 0xD800 to 0xDFFF.
    return point >= kLowest[length] && point <= 0x10FFFF && point >> 11 != 0x1B ? length : 0;
}

// One line of UTF-8 that is safe for a terminal. Bytes that are not UTF-8 are taken for Latin-1.
std::string Printable(Bytes text) {
    std::string line;
    while (!text.empty()) {
        const uint8_t byte = text[0];
        const size_t length = SequenceLength(text);
        if (length != 0) {
            line += TextOf(text.first(length));
        } else if (byte >= 0xA0) {
            // Latin-1 0xE9 becomes the two bytes 0xC3 0xA9.
            line += {char(0xC0 | byte >> 6), char(0x80 | (byte & 0x3F))};
        } else {
            // Line breaks, escapes and other control bytes turn into spaces, so an item stays on
            // one line.
            line += byte >= ' ' && byte <= '~' ? char(byte) : ' ';
        }
        text = text.subspan(std::max<size_t>(length, 1));
    }
    return line;
}

// The items of TIFF tags have two letters and the tag's number for a type.
std::string ItemName(FourCC type) {
    const std::string text = TextOfCode(type);
    const bool isTag = OneOf(text.substr(0, 2), "ti", "ex", "gp");
    // A type made of "ti" and the bytes 0x01 0x0F is shown as "ti271".
    return isTag ? text.substr(0, 2) + std::to_string(type & 0xFFFF) : text;
}

Result PrintItem(UserData list, FourCC type, uint32_t index) {
    Bytes data;
    TRY(HostUserDataGet(list, type, index, &data));
    std::string value = std::to_string(data.size()) + (data.size() == 1 ? " byte" : " bytes");
    if (IsTextItemType(type)) {
        OwnedHandle text;
        TRY(HostMemNewBlock(0, text.Out()));
        TRY(HostUserDataGetText(list, text, type, index));
        value = Printable(ContentsOf(text));
    }
    std::printf("%s: %s\n", ItemName(type).c_str(), value.c_str());
    return kOk;
}

Result PrintMetadata(ComponentInstance source) {
    OwnedUserData list;
    TRY(HostUserDataNew(list.Out()));
    TRY(Call(source, importer::GetMetadata, list));
    // Type 0 starts the walk and is also the answer that ends it; indexes count from 1.
    for (FourCC type = 0; (type = HostUserDataNextType(list, type)) != 0;) {
        for (uint32_t index = 1; index <= HostUserDataCountType(list, type); ++index)
            TRY(PrintItem(list, type, index));
    }
    return kOk;
}

void PrintDescription(const ImageDesc& desc, uint32_t images) {
    std::string codecType = TextOfCode(desc.codecType);
    // For a code of spaces alone the search gives npos, and npos + 1 is 0, so the whole text goes.
    codecType.erase(codecType.find_last_not_of(' ') + 1);
    std::printf("codec: %s\nsize: %dx%d\ndepth: %d\nresolution: %gx%g\nimages: %u\n", codecType.c_str(),
                desc.width, desc.height, desc.depth, HostFixToDouble(desc.horizRes),
                HostFixToDouble(desc.vertRes), images);
}

}  // namespace

void PrintInfo(const std::string& path, std::optional<uint32_t> image) {
    const OwnedInstance source = OpenImporter(path, image);
    OwnedDesc desc;
    uint32_t images = 1;
    Check(Call(source, importer::GetImageDesc, desc.Out()), path);
    CheckOrWarn(Call(source, importer::ImageCount, &images), path, "further images are");
    PrintDescription(*desc.Get(), images);

    OwnedHandle profile;
    CheckOrWarn(Call(source, importer::GetColorProfile, profile.Out()), path, "the colour profile is");
    if (profile) std::printf("profile: %zu bytes\n", HostMemBlockSize(profile));
    CheckOrWarn(PrintMetadata(source), path, "the metadata is");
}

}  // namespace zv::cli
