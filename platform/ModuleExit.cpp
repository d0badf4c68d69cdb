// An exit handler that belongs to the module (shared library or program) that registers it.
#include "platform/ModuleExit.h"

// The C++ runtime's registration of exit handlers, and the handle of the module this file is linked
// into (one per module, made by the compiler's start files): a handler registered with it also runs
// when that module is unloaded, and is then removed.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace platform
{
namespace
{
void callHandler(void* handler)
{
    reinterpret_cast<void (*)()>(handler)();
}
} // namespace

bool AtModuleExit(void (*handler)())
{
    return handler != nullptr &&
           __cxa_atexit(&callHandler, reinterpret_cast<void*>(handler), &__dso_handle) == 0;
}

} // namespace platform
