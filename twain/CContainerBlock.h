// A capability container block in the manager's memory: answers built for the application, and
// bounded reads of the blocks the application hands over.
#pragma once

#include "twain/twain.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

// Keeps an application's container handle locked while the object lives (the application's thread
// only, like every capability operation), and holds every read to the block where its size is
// known. Our own memory regimes know it: global memory (the fallback without a manager's callbacks)
// and our own manager, which registers a size query. Another manager's memory, and a block that an
// application made itself, cannot be asked (TWAIN has no such query): there only the item-count
// limit below bounds a read, and the fixed header of the container type is taken on trust, so a
// malformed container of that memory can still make a read run past its block.
class CContainerBlock
{
public:
    // No capability of any source comes near this many items; a larger count is a corrupt container.
    static constexpr std::uint32_t kMaxItems = 0x10000;

    // Tells the real size of a block behind a handle of the manager's memory, or 0 when it cannot.
    // TWAIN's memory callbacks have no such query, so only a manager of our own registers one
    // (ours through QvDs_SetBlockSizeQuery below, the tests' fake manager memory directly); every
    // later read of that memory is then held to the block's real end. An empty function withdraws
    // it. Set on the application's thread only, before the application's triplets come.
    using BlockSizeQuery = std::function<std::uint64_t(TW_HANDLE)>;
    static void setBlockSizeQuery(BlockSizeQuery query);

    // Locks the handle for reading; isOpen() tells whether that worked. The handle is never freed.
    explicit CContainerBlock(TW_HANDLE handle);
    ~CContainerBlock();
    CContainerBlock(const CContainerBlock&) = delete;
    CContainerBlock& operator=(const CContainerBlock&) = delete;

    // Allocates a block of `size` bytes with the manager's memory functions, clears it, lets `fill`
    // write it while it is locked and returns it unlocked: the handle then belongs to the caller.
    // A failed allocation or lock logs an error and gives a null handle.
    static TW_HANDLE build(TW_UINT32 size, const std::function<void(TW_UINT8*)>& fill);

    bool isOpen() const { return m_pData != nullptr; }

    // Whether the first `length` bytes lie inside the block. Without a known size the fixed header
    // that the container type promises is taken on trust.
    bool holds(std::uint64_t length) const;

    // Whether `count` items of `itemSize` bytes starting at `offset` lie inside the block; a count
    // above kMaxItems is refused whether or not the size is known.
    bool holdsItems(std::uint64_t offset, std::uint64_t count, std::uint64_t itemSize) const;

    // Reads at an offset that the caller checked with holds() or holdsItems().
    TW_UINT16 u16(std::size_t offset) const;
    TW_UINT32 u32(std::size_t offset) const;
    const TW_UINT8* at(std::size_t offset) const { return m_pData + offset; }

private:
    TW_HANDLE m_hHandle;
    const TW_UINT8* m_pData;
    std::uint64_t m_nKnownSize; // 0 when the block's memory cannot tell its size
};

// Exported by the data source library, so that our own manager, which loads it, can hand over its
// block size query (DSM memory has no such callback). `query` answers 0 for a handle it does not
// know; null withdraws it. Called on the application's thread before any triplet.
extern "C"
    __attribute__((visibility("default"))) void QvDs_SetBlockSizeQuery(std::uint64_t (*query)(TW_HANDLE));

// The layout that every container block shares, for the code that reads and fills them.
namespace containerlayout
{

// Where the items start: after ItemType and NumItems in an array, and after ItemType, NumItems,
// CurrentIndex and DefaultIndex in an enumeration.
constexpr std::size_t kArrayItems = 6;
constexpr std::size_t kEnumerationItems = 14;

// Writes one field of a block being filled; the fields are packed, so they may be unaligned.
inline void putU16(TW_UINT8* at, TW_UINT16 value)
{
    std::memcpy(at, &value, sizeof value);
}
inline void putU32(TW_UINT8* at, TW_UINT32 value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace containerlayout
