/*
 * Prints a line for each component of the library's own maker: its name, type, subtype and version
 * in hexadecimal. The version comes from an open instance, so a component that cannot be opened
 * ends the listing with WorkFailed, after the lines before it.
 */
#include <cstdio>

#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/formats.h"

namespace zv::cli {

void PrintComponents() {
    const ComponentKind ours{.maker = kLibraryVendor};
    for (Component component = kNoComponent;
         (component = HostCompFindNext(component, ours)) != kNoComponent;) {
        ComponentInfo info;
        Check(HostCompGetInfo(component, &info), "the list of components");
        const std::string name(info.name.View());
        OwnedInstance instance;
        Check(HostCompOpen(component, instance.Out()), name);
        std::printf("%-22s '%s' '%s' 0x%X\n", name.c_str(), TextOfCode(info.kind.type).c_str(),
                    TextOfCode(info.kind.subtype).c_str(),
                    static_cast<unsigned>(Call(instance, generic::Version)));
    }
}

}  // namespace zv::cli
