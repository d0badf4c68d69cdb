// DSM_Entry of the stand-in manager library: forwards to the manager that lives in the process.
#include "twain/twain.h"

#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin,
                                                                      TW_IDENTITY* pDest, TW_UINT32 DG,
                                                                      TW_UINT16 DAT, TW_UINT16 MSG,
                                                                      TW_MEMREF pData)
{
    // Looked up at every call: the manager is linked into the executable, which this library
    // cannot name at link time, and a process without one must get a failure, not a crash.
    using Entry = TW_UINT16 (*)(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);
    auto entry = reinterpret_cast<Entry>(dlsym(RTLD_DEFAULT, "QvDsm_Entry"));
    if (entry == nullptr)
        return TWRC_FAILURE;
    return entry(pOrigin, pDest, DG, DAT, MSG, pData);
}
