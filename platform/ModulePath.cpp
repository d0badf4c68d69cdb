// The path of the loaded module that holds a given address, through dladdr.
#include "platform/ModulePath.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace platform
{

std::string ModulePathOf(const void* addressInModule)
{
    Dl_info info{};
    if (addressInModule == nullptr || dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr)
        return "";
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr)
        return resolved;
    return info.dli_fname;
}

} // namespace platform
