// LoadLibrary, GetProcAddress and FreeLibrary on Linux, always by full path.
#pragma once

#include <string>

namespace platform
{

// Loads the library at an absolute or relative path (never searched by bare name: a name
// without '/' is taken relative to the working folder). Null on failure; see LastLibraryError.
void* LoadLibraryByPath(const std::string& path);

// The address of an exported symbol, or null.
void* GetProcAddress(void* library, const char* name);

// Unloads a library loaded by LoadLibraryByPath; null is ignored.
void FreeLibrary(void* library);

// The dynamic loader's text for the last failure on this thread, or "".
std::string LastLibraryError();

} // namespace platform
