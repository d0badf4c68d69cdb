// The Data Source Manager interface: its entry point, its memory callbacks and the fallbacks without them.
#include "twain/DSMInterface.h"

#include "logging/Log.h"
#include "platform/DynamicLibrary.h"
#include "platform/GlobalMemory.h"

#include <cstdint>
#include <cstring>
#include <iostream>

TW_ENTRYPOINT g_DSM_Entry = {};
void* gpDSM = nullptr;

namespace
{
// The manager library loaded when the manager handed over no entry point (on Windows the
// protocol-1 manager in the Windows folder); the dynamic loader's search path finds it.
constexpr const char* kDsmLibraryName = "libtwaindsm.so.2";

template <typename Function> std::uintptr_t addressOf(Function function)
{
    return reinterpret_cast<std::uintptr_t>(function);
}
} // namespace

void setEntryPoints(TW_ENTRYPOINT* pEntryPoints)
{
    auto* log = logs::logger();
    if (pEntryPoints == nullptr)
    {
        log->Info("setEntryPoints _pEntryPoints is NULL");
        std::memset(&g_DSM_Entry, 0, sizeof(g_DSM_Entry));
        return;
    }
    log->Info("setEntryPoints The TWAIN 2.0 Source Manager issues this command to Sources (that set DF_DS2)");
    log->Info("setEntryPoints _pEntryPoints->DSM_Entry=0x{0:x}", addressOf(pEntryPoints->DSM_Entry));
    log->Info("setEntryPoints _pEntryPoints->DSM_MemAllocate=0x{0:x}",
              addressOf(pEntryPoints->DSM_MemAllocate));
    log->Info("setEntryPoints _pEntryPoints->DSM_MemFree=0x{0:x}", addressOf(pEntryPoints->DSM_MemFree));
    log->Info("setEntryPoints _pEntryPoints->DSM_MemLock=0x{0:x}", addressOf(pEntryPoints->DSM_MemLock));
    log->Info("setEntryPoints _pEntryPoints->DSM_MemUnlock=0x{0:x}", addressOf(pEntryPoints->DSM_MemUnlock));
    const TW_UINT32 size = pEntryPoints->Size; // a copy: the log binds its arguments by reference
    log->Info("setEntryPoints _pEntryPoints->Size={}", size);
    // The whole record is taken as it comes: managers differ in what they put into Size.
    g_DSM_Entry = *pEntryPoints;
}

TW_HANDLE _DSM_Alloc(TW_UINT32 size)
{
    if (g_DSM_Entry.DSM_MemAllocate != nullptr)
        return g_DSM_Entry.DSM_MemAllocate(size);
    return platform::GlobalAlloc(size);
}

void _DSM_Free(TW_HANDLE hMemory)
{
    if (hMemory == nullptr)
        return;
    if (platform::IsGlobalHandle(hMemory))
    {
        platform::GlobalFree(hMemory);
        return;
    }
    if (g_DSM_Entry.DSM_MemFree != nullptr)
    {
        g_DSM_Entry.DSM_MemFree(hMemory);
        return;
    }
    // The manager that allocated this handle has withdrawn its callbacks: no allocator that
    // could free it is left, and freeing it with another one would corrupt memory.
    logs::logger()->Warn("_DSM_Free: no manager callback left to free handle 0x{0:x}", addressOf(hMemory));
}

TW_MEMREF _DSM_LockMemory(TW_HANDLE hMemory)
{
    if (hMemory == nullptr)
        return nullptr;
    if (!platform::IsGlobalHandle(hMemory) && g_DSM_Entry.DSM_MemLock != nullptr)
        return g_DSM_Entry.DSM_MemLock(hMemory);
    // Global memory is fixed: the handle is the block. That holds too for a block that an
    // application without the manager's memory made itself.
    return platform::GlobalLock(hMemory);
}

void _DSM_UnlockMemory(TW_HANDLE hMemory)
{
    if (hMemory == nullptr)
        return;
    if (!platform::IsGlobalHandle(hMemory) && g_DSM_Entry.DSM_MemUnlock != nullptr)
    {
        g_DSM_Entry.DSM_MemUnlock(hMemory);
        return;
    }
    platform::GlobalUnlock(hMemory);
}

bool LoadDSMLib(const char* path)
{
    if (gpDSM != nullptr)
        return true;
    const char* name = path != nullptr ? path : "";
    std::memset(&g_DSM_Entry, 0, sizeof(g_DSM_Entry));
    gpDSM = platform::LoadLibraryFromSearchPath(name);
    if (gpDSM == nullptr)
    {
        std::cerr << "Error - Could not load DSM: " << name << std::endl;
        return false;
    }
    g_DSM_Entry.DSM_Entry = reinterpret_cast<DSMENTRYPROC>(platform::GetProcAddress(gpDSM, "DSM_Entry"));
    if (g_DSM_Entry.DSM_Entry == nullptr)
    {
        std::cerr << "Error - Could not find DSM_Entry function in DSM: " << name << std::endl;
        return false;
    }
    return true;
}

TW_UINT16 _DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                     TW_MEMREF pData)
{
    if (g_DSM_Entry.DSM_Entry != nullptr)
        return g_DSM_Entry.DSM_Entry(pOrigin, pDest, DG, DAT, MSG, pData);

    auto* log = logs::logger();
    log->Warn("_DSM_Entry: DSM1");
    // Nothing is kept from a load that failed, so the next call tries again; a library that
    // loaded without DSM_Entry is kept and not loaded again.
    if (gpDSM == nullptr && !LoadDSMLib(kDsmLibraryName))
    {
        std::cerr << "Could not load the DSM" << std::endl;
        log->Error("_DSM_Entry: Could not load the DSM");
        return TWRC_FAILURE;
    }
    log->Info("_DSM_Entry: DSM loaded {}", kDsmLibraryName);
    if (g_DSM_Entry.DSM_Entry != nullptr)
        return g_DSM_Entry.DSM_Entry(pOrigin, pDest, DG, DAT, MSG, pData);
    std::cerr << "No Entry Point for DSM_Entry" << std::endl;
    log->Error("_DSM_Entry: No Entry Point for DSM_Entry");
    return TWRC_FAILURE;
}

void unLoadDSMLib()
{
    if (gpDSM == nullptr)
        return;
    std::memset(&g_DSM_Entry, 0, sizeof(g_DSM_Entry));
    platform::FreeLibrary(gpDSM);
    gpDSM = nullptr;
}
