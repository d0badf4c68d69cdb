// The Data Source Manager interface: its entry point, its memory callbacks and the fallbacks without them.
#pragma once

#include "twain/twain.h"

// The manager's entry point and memory callbacks, handed over by DAT_ENTRYPOINT MSG_SET (or, for
// DSM_Entry alone, found by loading the manager library ourselves). All zero until then.
// Process-wide; written and read on the thread that calls the source's entry point only.
extern TW_ENTRYPOINT g_DSM_Entry;

// The manager library that the source loaded itself, or null when it loaded none.
extern void* gpDSM;

// Takes over the manager's entry point and memory callbacks; null withdraws them all, so that
// later memory calls use global memory.
void setEntryPoints(TW_ENTRYPOINT* pEntryPoints);

// Memory that the application may receive or hand over. With the manager's callbacks a block
// comes from the manager, without them from global memory (fixed, zero-filled). A handle is always
// freed, locked and unlocked by the regime that allocated it, so blocks allocated before a late
// DAT_ENTRYPOINT still go back to global memory.
TW_HANDLE _DSM_Alloc(TW_UINT32 size);
void _DSM_Free(TW_HANDLE hMemory);
TW_MEMREF _DSM_LockMemory(TW_HANDLE hMemory);
void _DSM_UnlockMemory(TW_HANDLE hMemory);

// Loads a manager library and finds its DSM_Entry; true at once when one is loaded already.
// A library without DSM_Entry stays loaded (and makes every later call fail without loading again).
bool LoadDSMLib(const char* path);

// Sends a triplet to the manager on the source's behalf, loading the manager library first when
// the manager never handed over its entry point.
TW_UINT16 _DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                     TW_MEMREF pData);

// Unloads a manager library that the source loaded itself, forgetting every entry point with it;
// does nothing otherwise. Runs when the data source library is unloaded.
void unLoadDSMLib();
