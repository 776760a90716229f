/*
 * Reports the host's version, keeps preferences by name for the whole process and counts the users
 * of the movie services. One mutex guards the preferences for reading and writing alike, and each
 * enter needs its exit for the count to return to where it was.
 */
#include "frame/host/system.h"

#include <map>
#include <mutex>

#include "frame/owners.h"
#include "host/client.h"
#include "host/test_controls.h"

namespace zv {
namespace {

constexpr uint32_t kHostVersion = 0x01008000;  // 1.0, released

std::mutex preferencesMutex;
std::map<std::string, std::string, std::less<>> preferences;

}  // namespace

Result HostSysGetAttribute(FourCC attribute, uint32_t* out) {
    if (attribute != "zvim"_cc) return kItemMissing;
    *out = kHostVersion;
    return kOk;
}

void HostMovieSetPreference(std::string_view name, std::string_view value) {
    const std::lock_guard lock(preferencesMutex);
    // Erased first because emplace would keep an old value; an empty new value thus removes the
    // preference.
    preferences.erase(std::string(name));
    if (!value.empty()) preferences.emplace(name, value);
}

Result HostMovieGetPreference(std::string_view name, AtomContainer* out) {
    *out = nullptr;
    const std::lock_guard lock(preferencesMutex);
    const auto found = preferences.find(name);
    if (found == preferences.end()) return kItemMissing;

    OwnedContainer container;
    TRY(HostAtomNewContainer(container.Out()));
    TRY(HostAtomInsertChild(container, kRootAtom, "pref"_cc, 1, BytesOf(found->second), nullptr));
    *out = container.Release();
    return kOk;
}

// The movie services keep no state of their own, so there is only the balance to keep.
Result HostMovieEnter() {
    ++HostLiveCounts().movieServiceUsers;
    return kOk;
}

void HostMovieExit() {
    --HostLiveCounts().movieServiceUsers;
}

}  // namespace zv
