// LoadLibrary, GetProcAddress and FreeLibrary on Linux.
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform
{
namespace
{
// A plain array, not a std::string: a thread-local object with a destructor would keep the module
// that holds this code (the data source) loaded until the thread ends, whatever dlclose is called.
thread_local char tLastError[512];

void remember(const char* error)
{
    std::snprintf(tLastError, sizeof(tLastError), "%s", error != nullptr ? error : "");
}
} // namespace

void* LoadLibraryByPath(const std::string& path)
{
    if (path.empty())
    {
        remember("empty library path");
        return nullptr;
    }
    // dlopen searches the loader's path for a name without a slash; a path never is searched.
    const std::string full = path.find('/') == std::string::npos ? "./" + path : path;
    void* library = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        remember(dlerror());
    return library;
}

void* LoadLibraryFromSearchPath(const std::string& fileName)
{
    if (fileName.empty())
    {
        remember("empty library name");
        return nullptr;
    }
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        remember(dlerror());
    return library;
}

void* GetProcAddress(void* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr)
        remember(dlerror());
    return symbol;
}

void FreeLibrary(void* library)
{
    if (library != nullptr)
        dlclose(library);
}

bool PinLibrary(const std::string& path)
{
    if (path.empty())
        return false;
    // RTLD_NOLOAD finds the loaded library without loading anything; RTLD_NODELETE marks it for good.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (library == nullptr)
        remember(dlerror());
    return library != nullptr;
}

void* ReferenceLoadedLibrary(const std::string& path)
{
    if (path.empty())
    {
        remember("empty library path");
        return nullptr;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        remember(dlerror());
    return library;
}

std::string LastLibraryError()
{
    return tLastError;
}

} // namespace platform
