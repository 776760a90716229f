/*
 * Loads a component library together with its resource file, which has the same path with the
 * extension .toml. The entries of the components named there are looked up before the library's
 * initializer runs, so a missing one ends the load before any of that code is called.
 */
#include <dlfcn.h>

#include "frame/owners.h"
#include "host/client.h"
#include "host/resources/resource_set.h"

namespace zv {

Result HostLoadLibrary(const std::filesystem::path& library, std::string* problem) {
    auto resources = std::make_unique<host::ResourceSet>();
    const auto resourcePath = std::filesystem::path(library).replace_extension(".toml");
    TRY(host::ReadResourceFile(resourcePath, resources.get(), problem));

    void* module = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    // After a failed dlopen this skips dlsym, so that dlerror in fail still reports the dlopen
    // failure.
    const auto findSymbol = [&](const std::string& name) {
        return module ? dlsym(module, name.c_str()) : nullptr;
    };
    const auto fail = [&] {
        *problem = dlerror();
        return kCannotOpenComponent;
    };

    const auto initialize = reinterpret_cast<int16_t (*)()>(findSymbol("NINI_Proc"));
    if (!initialize) return fail();
    for (host::ComponentResource& component : resources->components) {
        // For a component named Foo the symbol is FooComponentDispatch.
        component.entry = reinterpret_cast<DispatchEntry>(findSymbol(component.name + "ComponentDispatch"));
        if (!component.entry) return fail();
    }

    const ResourceFileScope scope;
    const OwnedResourceFile file(
        host::OpenResourceSet(resources.release()));  // the registrations keep the set
    return Result{initialize()};
}

}  // namespace zv
