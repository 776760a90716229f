#include "jpeg2000/options.h"

#include <charconv>

#include "frame/host/system.h"
#include "frame/owners.h"

namespace zv::jp2 {
namespace {

constexpr FourCC kPreferenceAtom = "pref"_cc;
constexpr size_t kLongestText = 127;

}  // namespace

std::optional<int32_t> ReadPreferenceNumber(std::string_view name) {
    OwnedContainer preference;
    if (HostMovieGetPreference(name, preference.Out()) != kOk) return {};
    Bytes data;
    if (HostAtomGetData(preference, HostAtomFindChildById(preference, kRootAtom, kPreferenceAtom, 1),
                        &data) != kOk)
        return {};
    std::string_view text = TextOf(data.first(std::min(data.size(), kLongestText)));
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) return {};
    return number;
}

}  // namespace zv::jp2
