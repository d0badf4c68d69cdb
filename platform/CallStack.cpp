// Whether code of given modules is on the calling thread's stack.
#include "platform/CallStack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <vector>

namespace platform
{

bool IsModuleOnCallStack(std::initializer_list<const void*> addressesInModules)
{
    std::vector<const void*> bases;
    for (const void* pAddress : addressesInModules)
    {
        Dl_info module{};
        if (pAddress != nullptr && dladdr(pAddress, &module) != 0)
            bases.push_back(module.dli_fbase);
    }
    if (bases.empty())
        return false;
    constexpr int kMaxFrames = 512;
    void* frames[kMaxFrames];
    const int nFrames = backtrace(frames, kMaxFrames);
    // Frame 0 is this function's own.
    for (int i = 1; i < nFrames; ++i)
    {
        // A return address may lie just past the end of its caller (a call that never returns): one
        // byte back is inside the call.
        const void* pInCall = static_cast<const char*>(frames[i]) - 1;
        Dl_info info{};
        if (dladdr(pInCall, &info) == 0)
            continue;
        for (const void* pBase : bases)
            if (info.dli_fbase == pBase)
                return true;
    }
    return nFrames == kMaxFrames;
}

} // namespace platform
