// Whether code of given modules is on the calling thread's stack.
#pragma once

#include <initializer_list>

namespace platform
{

// True when a frame on the calling thread's stack (the caller's, or one of the calls it runs in) runs
// code of one of the modules (shared libraries or programs) that hold the addresses: pass the address
// of a function of each. A stack deeper than can be looked at counts as holding them. The Linux form of
// walking the stack's return addresses (RtlCaptureStackBackTrace) and asking each one's module: the
// unwinder walks every frame that has unwind information, which the compilers of this platform give
// all code.
bool IsModuleOnCallStack(std::initializer_list<const void*> addressesInModules);

} // namespace platform
