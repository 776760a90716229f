// The host's version, its preferences, and its movie services as a whole.
#pragma once

#include "frame/host/atoms.h"

namespace zv {

// 'zvim': the host's packed version.
Result HostSysGetAttribute(FourCC attribute, uint32_t* out);

// A new container whose root holds the preference's value as the atom 'pref' (id 1); kItemMissing when unset.
Result HostMovieGetPreference(std::string_view name, AtomContainer* out);

// A user of the movie services enters them once and exits once, when it closes; the calls nest.
Result HostMovieEnter();
void HostMovieExit();

}  // namespace zv
