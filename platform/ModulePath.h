// The path of the loaded module (shared library or program) that holds a given address.
#pragma once

#include <string>

namespace platform
{

// The full path of the module that contains the address (pass the address of a function of
// that module), or "" when the loader does not know it.
std::string ModulePathOf(const void* addressInModule);

} // namespace platform
