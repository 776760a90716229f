#include "frame/host/resources.h"

// The host calls this once, when it has loaded the library and made the library's resource file current.
extern "C" std::int16_t NINI_Proc() {
    zv::Ignore(zv::HostCompRegisterResFile(zv::HostResCurrentFile(), zv::kRegisterGlobally));
    return 0;
}
