/*
 * Carries the interlace and filter settings between the Options struct, atom containers, menu
 * items and filter names. WriteOptions and ReadFilter work on a node that the caller supplies,
 * while MakeCodecSettings and PNGParseCodecSettings handle a whole container, with the profile
 * beside the settings at its root. Reading overwrites a field only when its atom passes the check,
 * so a caller's defaults outlast a missing or bad atom.
 */
#include "formats/png/options.h"

namespace zv::png {
namespace {

constexpr int kBestFilterItem = 1;
constexpr int kFirstFilterTypeItem = 3;
constexpr int kAdaptiveFilterItem = 8;

}  // namespace

Result WriteOptions(const AtomNode& node, const Options& options) {
    TRY(node.SetU32(kInterlaceAtom, options.interlace));
    return node.SetU32(kFilterAtom, options.filter);
}

void ReadFilter(const AtomNode& node, Options& options) {
    const std::optional<uint32_t> filter = node.U32(kFilterAtom);
    if (filter && (*filter < kFilterTypes || OneOf(*filter, kAdaptiveFilter, kBestFilter)))
        options.filter = *filter;
}

Result MakeCodecSettings(const Options& options, Handle profile, OwnedContainer& out) {
    TRY(HostAtomNewContainer(out.Out()));
    const AtomNode root(out);
    TRY(WriteOptions(root, options));
    return profile ? root.SetData(kProfileAtom, ContentsOf(profile)) : kOk;
}

Result PNGParseCodecSettings(Handle settings, Options& options, OwnedHandle* profile) {
    AtomNode root;
    TRY(OpenCodecSettings(settings, &root));
    if (const auto interlace = root.U32(kInterlaceAtom); interlace && *interlace <= 1)
        options.interlace = *interlace;
    ReadFilter(root, options);

    const std::optional<Bytes> data = root.Data(kProfileAtom);
    if (!profile || !data) return kOk;
    // An empty atom clears the caller's profile, while a missing one has already returned above
    // and leaves it alone.
    profile->Reset();
    return data->empty() ? kOk : HostMemBlockFromBytes(*data, profile->Out());
}

int PNGMenuItemFromFilter(uint32_t filter) {
    if (filter < kFilterTypes) return kFirstFilterTypeItem + static_cast<int>(filter);
    return filter == kAdaptiveFilter ? kAdaptiveFilterItem : kBestFilterItem;
}

uint32_t PNGFilterFromMenuItem(int item) {
    // An item below 3 wraps to a huge unsigned number and fails the test: item 1 gives 4294967294
    // and ends up as kBestFilter.
    if (const uint32_t type = item - kFirstFilterTypeItem; type < kFilterTypes) return type;
    return item == kAdaptiveFilterItem ? kAdaptiveFilter : kBestFilter;
}

int FilterNameItem(int patternItem, uint32_t filter) {
    if (filter < kFilterTypes) return patternItem + 3 + static_cast<int>(filter);
    return patternItem + (filter == kAdaptiveFilter ? 2 : 1);
}

}  // namespace zv::png
