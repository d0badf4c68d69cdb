// The manager's memory: handles that are table ids, with block sizes, lock counts and misuse counters.
#include "dsm/MemoryTable.h"

#include <cstring>
#include <sstream>

namespace dsm
{
namespace
{
// On x86-64 an address whose top 16 bits are not all equal to bit 47 faults when used; the tag
// puts every handle there. A 32-bit build has no such range: its ids stay below 64 KiB, a range
// the kernel never maps.
constexpr std::uint64_t kTag64 = 0xD5A0000000000000ull;
// The top 16 bits that idOf compares with the tag; ids below 2^48 leave them clear, so handleOf's
// OR and idOf's mask round-trip: id 5 becomes kTag64 | 5, and idOf gives back 5.
constexpr std::uint64_t kTagMask64 = 0xFFFF000000000000ull;
constexpr bool kWide = sizeof(std::uintptr_t) == 8;

// Guard bytes follow the Size usable bytes of each block; guardIntact reports an overrun as soon
// as any of them no longer holds kGuardByte.
constexpr std::size_t kGuardBytes = 16;
constexpr std::uint8_t kGuardByte = 0xFD;
// Caps m_Misuses so repeated misuse cannot grow the report without bound; the counters in m_Stats
// keep counting past the cap.
constexpr std::size_t kMaxMisuseLines = 100;

// The handle callers see for an id; idOf is its inverse.
TW_HANDLE handleOf(std::uint64_t id)
{
    const std::uint64_t value = kWide ? (kTag64 | id) : id;
    return reinterpret_cast<TW_HANDLE>(static_cast<std::uintptr_t>(value));
}

// The id a handle stands for, or 0 when the handle cannot be one of the table's.
std::uint64_t idOf(TW_HANDLE handle)
{
    const std::uint64_t value = reinterpret_cast<std::uintptr_t>(handle);
    if (kWide)
        return (value & kTagMask64) == kTag64 ? value & ~kTagMask64 : 0;
    // Ids start at 1 (m_NextId), so the 0 returned for a foreign or null handle never matches a
    // live or freed block.
    return value < 0x10000 ? value : 0;
}

std::string describe(TW_HANDLE handle)
{
    std::ostringstream text;
    text << "handle " << handle;
    return text.str();
}
} // namespace

MemoryTable::MemoryTable() = default;
MemoryTable::~MemoryTable() = default;

TW_HANDLE MemoryTable::Allocate(TW_UINT32 size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The refusal comes first, so a refused call builds no block and uses up no id;
    // FailAllocations sets m_FailNext.
    if (m_FailNext > 0)
    {
        --m_FailNext;
        ++m_Stats.RefusedAllocations;
        return nullptr;
    }
    // On a 32-bit build, ids must stay below 0x10000 for idOf to accept them; once they run out,
    // every Allocate gives null and no counter moves.
    if (!kWide && m_NextId >= 0x10000)
        return nullptr;
    Block block;
    block.Size = size;
    // The trailing () zero-fills the whole array; the memset then writes the guard pattern behind
    // the usable bytes. Size 10 gives 26 bytes, with the guard at offsets 10 to 25.
    block.Bytes.reset(new std::uint8_t[size + kGuardBytes]());
    std::memset(block.Bytes.get() + size, kGuardByte, kGuardBytes);
    // Ids only grow, and freed ones stay in m_Freed, so no handle is ever handed out twice.
    const std::uint64_t id = m_NextId++;
    m_Live.emplace(id, std::move(block));
    ++m_Stats.Allocations;
    return handleOf(id);
}

void MemoryTable::Free(TW_HANDLE handle)
{
    // Freeing null does nothing, as with the heap.
    if (handle == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::uint64_t id = idOf(handle);
    auto it = m_Live.find(id);
    if (it == m_Live.end())
    {
        // A missing id counts as a double free if it was once handed out, and as unknown
        // otherwise.
        if (isFreed(handle))
            noteMisuse(m_Stats.DoubleFrees, "double free of " + describe(handle));
        else
            noteMisuse(m_Stats.UnknownFrees, "free of unknown " + describe(handle));
        return;
    }
    // A locked block is still freed once the misuse is noted; the address Lock gave out then
    // points at released memory.
    if (it->second.Locks > 0)
        noteMisuse(m_Stats.FreedWhileLocked, "free of locked " + describe(handle) + " (lock count " +
                                                 std::to_string(it->second.Locks) + ")");
    // Checked before erase because the guard bytes go with the block; m_OverrunsAtFree keeps the
    // count, and Stats adds it to the overruns of live blocks.
    if (!guardIntact(it->second))
    {
        ++m_OverrunsAtFree;
        remember("write past the end of " + describe(handle) + " (" + std::to_string(it->second.Size) +
                 " bytes), found at its free");
    }
    m_Live.erase(it);
    m_Freed.insert(id);
    ++m_Stats.Frees;
}

TW_MEMREF MemoryTable::Lock(TW_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Block* block = findLive(handle);
    if (block == nullptr)
    {
        noteMisuse(m_Stats.BadLocks,
                   std::string("lock of ") + (handle == nullptr ? "a null handle"
                                              : isFreed(handle) ? "freed " + describe(handle)
                                                                : "unknown " + describe(handle)));
        return nullptr;
    }
    // Locks nest, and each Lock must be matched by one Unlock; every Lock returns the same
    // address.
    ++block->Locks;
    return block->Bytes.get();
}

void MemoryTable::Unlock(TW_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Block* block = findLive(handle);
    if (block == nullptr)
    {
        noteMisuse(m_Stats.BadUnlocks,
                   std::string("unlock of ") + (handle == nullptr ? "a null handle"
                                                : isFreed(handle) ? "freed " + describe(handle)
                                                                  : "unknown " + describe(handle)));
        return;
    }
    // An unmatched Unlock is counted and leaves the count at zero, so Locks never goes negative.
    if (block->Locks == 0)
    {
        noteMisuse(m_Stats.BadUnlocks, "unlock of " + describe(handle) + " that is not locked");
        return;
    }
    --block->Locks;
}

std::optional<std::size_t> MemoryTable::BlockSize(TW_HANDLE handle) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Block* block = findLive(handle);
    if (block == nullptr)
        return std::nullopt;
    return block->Size;
}

int MemoryTable::LockCount(TW_HANDLE handle) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Block* block = findLive(handle);
    return block == nullptr ? -1 : block->Locks;
}

TW_HANDLE MemoryTable::BlockHolding(const void* address, std::size_t length) const
{
    const auto* first = static_cast<const std::uint8_t*>(address);
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& [id, block] : m_Live)
    {
        const std::uint8_t* begin = block.Bytes.get();
        // first may equal the block's end, so a zero-length range there belongs to the block;
        // length is then checked against the bytes left from first. For a 10-byte block with first
        // at offset 4, a length of 6 fits and 7 does not.
        if (first >= begin && first <= begin + block.Size &&
            length <= static_cast<std::size_t>(begin + block.Size - first))
            return handleOf(id);
    }
    return nullptr;
}

void MemoryTable::FailAllocations(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Replaces any remaining count instead of adding to it; 0 ends the refusals.
    m_FailNext = count;
}

MemoryStats MemoryTable::Stats() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    MemoryStats stats = m_Stats;
    stats.LiveBlocks = m_Live.size();
    stats.LiveBytes = 0;
    // An overrun block is counted here while it is live and through m_OverrunsAtFree once freed,
    // never both at once.
    stats.Overruns = m_OverrunsAtFree;
    for (const auto& entry : m_Live)
    {
        stats.LiveBytes += entry.second.Size;
        if (!guardIntact(entry.second))
            ++stats.Overruns;
    }
    return stats;
}

std::string MemoryTable::Report() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::ostringstream text;
    // Misuse lines come first, in the order seen, then live blocks in ascending id order from the
    // map.
    for (const std::string& line : m_Misuses)
        text << line << '\n';
    for (const auto& [id, block] : m_Live)
    {
        text << "live " << describe(handleOf(id)) << ": " << block.Size << " bytes, lock count "
             << block.Locks;
        if (!guardIntact(block))
            text << ", written past its end";
        text << '\n';
    }
    return text.str();
}

MemoryTable::Block* MemoryTable::findLive(TW_HANDLE handle)
{
    auto it = m_Live.find(idOf(handle));
    return it == m_Live.end() ? nullptr : &it->second;
}

const MemoryTable::Block* MemoryTable::findLive(TW_HANDLE handle) const
{
    auto it = m_Live.find(idOf(handle));
    return it == m_Live.end() ? nullptr : &it->second;
}

bool MemoryTable::isFreed(TW_HANDLE handle) const
{
    return m_Freed.count(idOf(handle)) != 0;
}

void MemoryTable::noteMisuse(std::size_t& counter, const std::string& text)
{
    ++counter;
    remember(text);
}

void MemoryTable::remember(const std::string& text)
{
    // Once the cap is reached, further lines are dropped; noteMisuse has already counted them.
    if (m_Misuses.size() < kMaxMisuseLines)
        m_Misuses.push_back(text);
}

bool MemoryTable::guardIntact(const Block& block)
{
    // This read stays in bounds because Allocate allocated Size plus kGuardBytes bytes.
    const std::uint8_t* guard = block.Bytes.get() + block.Size;
    for (std::size_t i = 0; i < kGuardBytes; ++i)
        if (guard[i] != kGuardByte)
            return false;
    return true;
}

} // namespace dsm
