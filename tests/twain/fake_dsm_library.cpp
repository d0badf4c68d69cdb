// A stand-in for the manager library libtwaindsm.so.2, found through the loader's search path.
// Built twice: with DSM_Entry, and without it (FAKE_DSM_WITHOUT_ENTRY).
#include "twain/twain.h"

#define FAKE_DSM_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
int gCalls = 0;
TW_UINT16 gLastMessage = 0;
} // namespace

// What the test reads back through the loaded library.
FAKE_DSM_EXPORT int FakeDsm_Calls()
{
    return gCalls;
}
FAKE_DSM_EXPORT TW_UINT16 FakeDsm_LastMessage()
{
    return gLastMessage;
}

#ifndef FAKE_DSM_WITHOUT_ENTRY
FAKE_DSM_EXPORT TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                    TW_UINT16 MSG, TW_MEMREF pData)
{
    ++gCalls;
    gLastMessage = MSG;
    return TWRC_SUCCESS;
}
#endif
