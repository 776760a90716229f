/*
 * Turns IPTC datasets into text items of a user-data list. An image resources section is first
 * kept whole, then searched for its IPTC block, whose datasets go through the same path as bare
 * IPTC data.
 */
#include "frame/iptc.h"

#include "frame/image_resources.h"
#include "frame/owners.h"

namespace zv {

std::optional<FourCC> IPTCTextItemType(uint8_t dataset) {
    switch (dataset) {
        case 55: return TextItemType("day");
        case 105: return TextItemType("nam");
        case 115: return TextItemType("src");
        case 116: return TextItemType("cpy");
        case 120: return TextItemType("inf");
        default: return {};
    }
}

Result AddIPTCTextItems(UserData list, Bytes iptc, const IPTCTextOptions& options) {
    return ForEachIPTCDataset(iptc, [&](const IPTCDataset& dataset) {
        const std::optional<FourCC> type = IPTCTextItemType(dataset.number);
        // Answering kOk passes over this dataset and lets the walk go on.
        if (!type || std::ranges::find(options.skip, *type) != options.skip.end()) return kOk;
        OwnedHandle text;
        TRY(HostMemBlockFromBytes(dataset.data, text.Out()));
        if (options.convert) TRY(options.convert(text));
        // The index is always 1, so when a dataset number repeats, the last one's text replaces
        // the earlier.
        return HostUserDataAddText(list, ContentsOf(text), *type, 1, TextRegion::kDefault);
    });
}

Result AddImageResourceMetadata(UserData list, Bytes section, const IPTCTextOptions& options) {
    if (section.size() < 16) return kOk;
    TRY(HostUserDataAdd(list, section, "iptc"_cc));
    const std::optional<ImageResource> iptc = FindImageResource(section, kIPTCResource);
    // A block cut short is still used, as the walk stops at the first dataset that does not fit.
    return iptc ? AddIPTCTextItems(list, iptc->data, options) : kOk;
}

}  // namespace zv
