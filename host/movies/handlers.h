// What the host tells a media handler of its own.
#pragma once

#include "frame/host/movies.h"

namespace zv::host::media_handler {

// The medium that an instance serves, told once, when the host opens the handler for it.
inline constexpr Selector<1, Media> SetMedia;

}  // namespace zv::host::media_handler
