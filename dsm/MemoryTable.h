// The manager's memory: handles that are table ids, with block sizes, lock counts and misuse counters.
#pragma once

#include "twain/twain.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dsm
{

// What the table has seen. The first five fields count normal use; the rest count misuses.
struct MemoryStats
{
    std::size_t Allocations = 0;
    std::size_t Frees = 0;
    std::size_t LiveBlocks = 0;
    std::size_t LiveBytes = 0;
    std::size_t RefusedAllocations = 0; // failed on purpose, see MemoryTable::FailAllocations
    std::size_t DoubleFrees = 0;
    std::size_t UnknownFrees = 0;     // a handle this table never made (a plain address, say)
    std::size_t BadLocks = 0;         // lock of a null, freed or unknown handle
    std::size_t BadUnlocks = 0;       // unlock without a lock, or of a null, freed or unknown handle
    std::size_t FreedWhileLocked = 0; // freed with a lock count above zero
    std::size_t Overruns = 0;         // blocks whose guard bytes behind the end were overwritten

    std::size_t Misuses() const
    {
        return DoubleFrees + UnknownFrees + BadLocks + BadUnlocks + FreedWhileLocked + Overruns;
    }
};

// Zero-filled blocks behind handles that are not addresses: a handle is a table id with a tag that
// makes it a non-canonical address, so code that uses a handle as a pointer faults at once instead
// of working by chance. Ids are never reused, so a second free of a handle is told apart from a
// free of a handle the table never made. Each block carries guard bytes behind its end.
//
// Thread-safe: every member takes the table's mutex. A locked block's address stays valid until the
// block is freed; reading or writing through it is not guarded.
class MemoryTable
{
public:
    MemoryTable();
    ~MemoryTable();
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    // The four manager callbacks. Allocate gives null when an allocation is refused.
    TW_HANDLE Allocate(TW_UINT32 size);
    void Free(TW_HANDLE handle);
    TW_MEMREF Lock(TW_HANDLE handle);
    void Unlock(TW_HANDLE handle);

    // Queries on live blocks; a freed or unknown handle gives nullopt, -1 or null.
    std::optional<std::size_t> BlockSize(TW_HANDLE handle) const;
    int LockCount(TW_HANDLE handle) const;
    // The live block that holds all of [address, address + length), or null when no block holds it.
    TW_HANDLE BlockHolding(const void* address, std::size_t length) const;

    // Refuses the next `count` allocations (null handle), to reach the callers' low-memory paths.
    void FailAllocations(std::size_t count);

    MemoryStats Stats() const;
    // One line per misuse seen (the first 100) and one per live block; empty when there is neither.
    std::string Report() const;

private:
    struct Block
    {
        std::unique_ptr<std::uint8_t[]> Bytes; // size + guard bytes
        std::size_t Size = 0;
        int Locks = 0;
    };

    Block* findLive(TW_HANDLE handle);
    const Block* findLive(TW_HANDLE handle) const;
    bool isFreed(TW_HANDLE handle) const;
    void noteMisuse(std::size_t& counter, const std::string& text);
    void remember(const std::string& text);
    static bool guardIntact(const Block& block);

    mutable std::mutex m_Mutex;
    std::map<std::uint64_t, Block> m_Live; // by id
    std::set<std::uint64_t> m_Freed;       // ids of freed blocks
    std::uint64_t m_NextId = 1;
    std::size_t m_FailNext = 0;
    std::size_t m_OverrunsAtFree = 0;
    MemoryStats m_Stats;
    std::vector<std::string> m_Misuses;
};

} // namespace dsm
