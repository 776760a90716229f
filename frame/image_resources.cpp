/*
 * Parses image resource blocks one at a time from the front of a byte section. Lookups by id walk
 * the blocks through NextImageResource, and the resolution lookup builds on that. Names and data
 * are views into the section, so its bytes must outlive the results.
 */
#include "frame/image_resources.h"

#include "frame/bytes/reader.h"

namespace zv {

std::optional<ImageResource> NextImageResource(Bytes& section) {
    ByteReader reader(section);
    if (TextOf(reader.Take(4)) != "8BIM") return {};
    ImageResource resource{.id = reader.U16()};
    const uint8_t nameLength = reader.U8();
    resource.name = TextOf(reader.Take(nameLength));
    // An empty name takes 1 byte with its length and needs a pad; a 3-byte name takes 4 and needs
    // none.
    if (nameLength % 2 == 0) reader.Skip(1);  // the length byte and the name make an even size
    const uint32_t size = reader.U32();
    // The caller's section has not moved yet, so a failed read leaves it as it was.
    if (reader.Overran()) return {};

    resource.isComplete = size <= reader.Remaining();
    resource.data = reader.Rest().first(std::min<size_t>(size, reader.Remaining()));
    reader.Skip(resource.data.size());
    if (size % 2 != 0) reader.Skip(1);
    section = reader.Rest();
    return resource;
}

std::optional<ImageResource> FindImageResource(Bytes section, uint16_t id) {
    std::optional<ImageResource> found;
    ForEachImageResource(section, [&](const ImageResource& resource) {
        // Answering false once something is found keeps a later duplicate from replacing it.
        if (resource.id == id) found = resource;
        return !found;
    });
    return found;
}

std::optional<Resolution> FindResourceResolution(Bytes section) {
    const std::optional<ImageResource> info = FindImageResource(section, kResolutionResource);
    if (!info || !info->isComplete || info->data.size() < 12) return {};
    ByteReader reader(info->data);
    Resolution resolution;
    // A part of 0 says nothing, and leaves that direction at the default.
    const auto read = [&reader](Fixed& part) {
        if (const Fixed value = reader.I32(); value != 0) part = value;
    };
    read(resolution.horizontal);
    // Steps over the two u16 fields, so the vertical part comes from bytes 8 to 11.
    reader.Skip(4);
    read(resolution.vertical);
    return resolution;
}

}  // namespace zv
