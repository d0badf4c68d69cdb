// A stand-in for the Data Source Manager: an entry point that records each call and memory
// callbacks whose handles are not addresses.
#pragma once

#include "twain/twain.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// One object at a time: its callbacks are plain functions that reach the live object.
class FakeManager
{
public:
    struct Call
    {
        TW_IDENTITY* pOrigin;
        TW_IDENTITY* pDest;
        TW_UINT32 DG;
        TW_UINT16 DAT;
        TW_UINT16 MSG;
        TW_MEMREF pData;
    };

    FakeManager();
    ~FakeManager();
    FakeManager(const FakeManager&) = delete;
    FakeManager& operator=(const FakeManager&) = delete;

    // The record a manager hands over with DAT_ENTRYPOINT MSG_SET.
    TW_ENTRYPOINT entryPoints() const;

    // What DSM_Entry answers, and a hook that runs inside the call (before it answers).
    TW_UINT16 answer = TWRC_SUCCESS;
    std::function<void()> onCall;
    std::vector<Call> calls;

    // Memory: a handle is a token; locking gives the block behind it.
    bool owns(TW_HANDLE handle) const;
    // The live block behind a handle (its exact size), or null; neither locks nor counts.
    const std::vector<unsigned char>* block(TW_HANDLE handle) const;
    // When set and true for a size, that allocation fails (null), as a manager out of memory would.
    std::function<bool(TW_UINT32 size)> refuseAllocation;
    std::size_t liveBlocks() const { return m_blocks.size(); }
    int allocations = 0;
    int frees = 0;
    int locks = 0;
    int unlocks = 0;
    int unknownHandles = 0; // free, lock or unlock of a handle this manager never made (or freed already)

private:
    static TW_UINT16 entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                           TW_UINT16 MSG, TW_MEMREF pData);
    static TW_HANDLE memAllocate(TW_UINT32 size);
    static void memFree(TW_HANDLE handle);
    static TW_MEMREF memLock(TW_HANDLE handle);
    static void memUnlock(TW_HANDLE handle);

    std::map<std::uintptr_t, std::vector<unsigned char>> m_blocks;
    std::uintptr_t m_nextToken = 0x10;
};
