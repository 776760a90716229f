#pragma once

#include "frame/host/imaging.h"

namespace zv {

// Whether there is a profile, and it is one to embed with pixels of that format.
inline bool QueryProfileFlag(Handle profile, PixelFormat context) {
    bool embed = false;
    if (profile) Ignore(HostImgProfileQuery(profile, context, &embed));
    return embed;
}

}  // namespace zv
