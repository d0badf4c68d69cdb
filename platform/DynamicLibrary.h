// LoadLibrary, GetProcAddress and FreeLibrary on Linux, always by full path.
#pragma once

#include <string>

namespace platform
{

// Loads the library at an absolute or relative path (never searched by bare name: a name
// without '/' is taken relative to the working folder). Null on failure; see LastLibraryError.
void* LoadLibraryByPath(const std::string& path);

// Loads a library by its bare file name through the dynamic loader's search path
// (LD_LIBRARY_PATH, the loader cache, the system folders): the Linux form of loading a system
// component from the Windows folder. Null on failure; see LastLibraryError.
void* LoadLibraryFromSearchPath(const std::string& fileName);

// The address of an exported symbol, or null.
void* GetProcAddress(void* library, const char* name);

// Unloads a library loaded by LoadLibraryByPath or LoadLibraryFromSearchPath; null is ignored.
void FreeLibrary(void* library);

// Keeps the already loaded library at the path loaded until the process ends, whoever unloads it
// later. False when it is not loaded.
bool PinLibrary(const std::string& path);

// One more reference to the already loaded library at the path, counted with the others: the library
// stays loaded until it is given back with FreeLibrary (or by FreeLibraryFromHostLoop). Null when the
// library is not loaded; nothing is ever loaded here.
void* ReferenceLoadedLibrary(const std::string& path);

// The dynamic loader's text for the last failure on this thread, or "".
std::string LastLibraryError();

} // namespace platform
