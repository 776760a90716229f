/*
 * Finds and decodes the boxes inside a JP2 header's payload; box contents come back as views into
 * the caller's bytes. ReadBox checks the bounds of one box, FindSubBox steps from box to box with
 * it, and the field readers build on that search. A malformed box ends the search with no result,
 * even if the wanted one lies behind it.
 */
#include "jpeg2000/boxes.h"

#include "frame/bytes/reader.h"

namespace zv::jp2 {

std::optional<Box> ReadBox(Bytes header, uint64_t offset, uint64_t end) {
    ByteReader fields(header);
    const uint32_t length = fields.U32();
    Box box{.type = fields.U32(), .offset = offset, .length = length};
    if (length == 1) {
        box.length = fields.U64();
        box.headerSize = 16;
    } else if (length == 0) {
        box.length = end - std::min(offset, end);
    }
    // The offset is tested before it is subtracted, so the room left cannot wrap: at offset 90 of
    // 100, a length of 20 exceeds the 10 left.
    if (fields.Overran() || box.length < box.headerSize || offset > end || box.length > end - offset)
        return {};
    return box;
}

std::optional<Bytes> FindSubBox(Bytes boxes, FourCC type) {
    for (uint64_t at = 0; at < boxes.size();) {
        const std::optional<Box> box = ReadBox(boxes.subspan(at), at, boxes.size());
        if (!box) return {};
        if (box->type == type) return boxes.subspan(at + box->headerSize, box->length - box->headerSize);
        // ReadBox refuses a length smaller than the header, so each step advances by at least 8
        // bytes and the walk ends.
        at = box->End();
    }
    return {};
}

std::optional<ImageHeader> ReadImageHeader(Bytes headerPayload) {
    const std::optional<Bytes> contents = FindSubBox(headerPayload, kImageHeaderBox);
    if (!contents) return {};
    ByteReader fields(*contents);
    // Braced initializers are evaluated in order, so these reads must keep the order of the box's
    // fields, height first.
    ImageHeader header{.height = fields.U32(),
                       .width = fields.U32(),
                       .components = fields.U16(),
                       .bitsPerComponent = fields.U8()};
    if (fields.Overran()) return {};
    return header;
}

std::optional<uint32_t> ReadColourSpace(Bytes headerPayload) {
    enum Method : uint8_t { kEnumerated = 1, kRestrictedProfile = 2 };
    const std::optional<Bytes> colour = FindSubBox(headerPayload, kColourBox);
    if (!colour) return {};
    ByteReader fields(*colour);
    const uint8_t method = fields.U8();
    fields.Skip(2);  // precedence and approximation
    // Returns before the read below, which would take the first four bytes of the profile.
    if (method == kRestrictedProfile) return ProfileColourSpace(fields.Rest());
    const uint32_t space = fields.U32();
    if (fields.Overran() || method != kEnumerated) return {};
    return space;
}

std::optional<uint32_t> ProfileColourSpace(Bytes profile) {
    constexpr size_t kColourSpaceField = 16;
    ByteReader fields(profile);
    fields.Skip(kColourSpaceField);
    const FourCC space = fields.U32();
    if (fields.Overran()) return {};
    switch (space) {
        case "CMYK"_cc: return uint32_t(EnumeratedColour::kCMYK);
        case "RGB "_cc: return uint32_t(EnumeratedColour::kSRGB);
        case "GRAY"_cc: return uint32_t(EnumeratedColour::kGrey);
        default: return {};
    }
}

bool HasImplicitOpacity(Bytes headerPayload, uint16_t components) {
    if (FindSubBox(headerPayload, kChannelsBox)) return false;
    // A header that names no colour space compares unequal here, so the fourth of its four
    // components counts as opacity; in CMYK only a fifth does.
    const bool isCMYK = ReadColourSpace(headerPayload) == uint32_t(EnumeratedColour::kCMYK);
    return components == 2 || (components == 4 && !isCMYK) || (components == 5 && isCMYK);
}

}  // namespace zv::jp2
