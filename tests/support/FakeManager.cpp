// A stand-in for the Data Source Manager: an entry point that records each call and memory
// callbacks whose handles are not addresses.
#include "tests/support/FakeManager.h"

namespace
{
// The one live object that every static callback below dereferences, so the callbacks may only run
// while a FakeManager exists; the constructor sets it and the destructor clears it.
FakeManager* gpFakeManager = nullptr;

// Turns a handle back into the map key that memAllocate handed out as that handle.
std::uintptr_t tokenOf(TW_HANDLE handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}
} // namespace

FakeManager::FakeManager()
{
    gpFakeManager = this;
}

FakeManager::~FakeManager()
{
    gpFakeManager = nullptr;
}

TW_ENTRYPOINT FakeManager::entryPoints() const
{
    TW_ENTRYPOINT record{};
    record.Size = sizeof(TW_ENTRYPOINT);
    // The record holds static functions, not the object, so each call through it reaches whichever
    // FakeManager gpFakeManager points to when the call is made.
    record.DSM_Entry = &FakeManager::entry;
    record.DSM_MemAllocate = &FakeManager::memAllocate;
    record.DSM_MemFree = &FakeManager::memFree;
    record.DSM_MemLock = &FakeManager::memLock;
    record.DSM_MemUnlock = &FakeManager::memUnlock;
    return record;
}

bool FakeManager::owns(TW_HANDLE handle) const
{
    return m_blocks.count(tokenOf(handle)) != 0;
}

TW_UINT16 FakeManager::entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                             TW_UINT16 MSG, TW_MEMREF pData)
{
    // The call is recorded before the hook runs, so onCall already finds it in calls; answer is
    // read after the hook, so the hook can change what this very call returns.
    gpFakeManager->calls.push_back({pOrigin, pDest, DG, DAT, MSG, pData});
    if (gpFakeManager->onCall)
        gpFakeManager->onCall();
    return gpFakeManager->answer;
}

const std::vector<unsigned char>* FakeManager::block(TW_HANDLE handle) const
{
    const auto it = m_blocks.find(tokenOf(handle));
    return it == m_blocks.end() ? nullptr : &it->second;
}

TW_HANDLE FakeManager::memAllocate(TW_UINT32 size)
{
    FakeManager& self = *gpFakeManager;
    // A refused allocation neither counts in allocations nor moves the token counter.
    if (self.refuseAllocation && self.refuseAllocation(size))
        return nullptr;
    ++self.allocations;
    // Small odd numbers: never a valid address, so code that uses a handle without locking it
    // crashes here instead of passing unnoticed.
    const std::uintptr_t token = self.m_nextToken + 1;
    // Tokens step by 0x10 from the initial 0x10: the first block is 0x11, the next 0x21, then
    // 0x31.
    self.m_nextToken += 0x10;
    // Filled with 0xA5 so that bytes a caller never writes stand out.
    self.m_blocks[token].assign(size, 0xA5);
    return reinterpret_cast<TW_HANDLE>(token);
}

void FakeManager::memFree(TW_HANDLE handle)
{
    FakeManager& self = *gpFakeManager;
    ++self.frees;
    // Every call counts in frees, even a second free of the same handle, which also counts as
    // unknown.
    if (self.m_blocks.erase(tokenOf(handle)) == 0)
        ++self.unknownHandles;
}

TW_MEMREF FakeManager::memLock(TW_HANDLE handle)
{
    FakeManager& self = *gpFakeManager;
    ++self.locks;
    const auto it = self.m_blocks.find(tokenOf(handle));
    if (it == self.m_blocks.end())
    {
        ++self.unknownHandles;
        return nullptr;
    }
    return it->second.data();
}

void FakeManager::memUnlock(TW_HANDLE handle)
{
    FakeManager& self = *gpFakeManager;
    ++self.unlocks;
    // Only the handle's existence is checked; locks and unlocks are not paired per block.
    if (self.m_blocks.count(tokenOf(handle)) == 0)
        ++self.unknownHandles;
}
