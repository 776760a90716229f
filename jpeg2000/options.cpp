#include "jpeg2000/options.h"

#include <algorithm>

#include "frame/host/system.h"
#include "frame/host/text.h"
#include "frame/owners.h"

namespace zv::jp2 {
namespace {

constexpr FourCC kPreferenceAtom = "pref"_cc;
constexpr size_t kLongestText = 127;

}  // namespace

int32_t ReadPreferenceNumber(std::string_view name) {
    OwnedContainer preference;
    if (HostMovieGetPreference(name, preference.Out()) != kOk) return 0;
    Bytes data;
    if (HostAtomGetData(preference, HostAtomFindChildById(preference, kRootAtom, kPreferenceAtom, 1),
                        &data) != kOk)
        return 0;
    return HostStrToNumber(TextOf(data.first(std::min(data.size(), kLongestText))));
}

}  // namespace zv::jp2
