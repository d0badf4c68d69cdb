// An exit handler that belongs to the module (shared library or program) that registers it.
#pragma once

namespace platform
{

// Runs `handler` among the process's exit handlers, in the reverse order of registration like
// atexit, or when the calling module is unloaded, whichever comes first; never after the module is
// gone. (A library's plain atexit call may reach an interposed atexit, a sanitizer's for example,
// that ties the handler to the process instead, and runs it at exit from an unmapped library.)
// False when it could not be registered.
bool AtModuleExit(void (*handler)());

} // namespace platform
