// The manager's memory table: handles that are not addresses, lock counts, sizes, misuses and leaks.
#include "dsm/MemoryTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using dsm::MemoryStats;
using dsm::MemoryTable;

TEST(MemoryTable, HandlesAreNotAddressesAndBlocksAreZeroFilled)
{
    MemoryTable table;
    TW_HANDLE first = table.Allocate(32);
    TW_HANDLE second = table.Allocate(32);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Above the user-space range: a source that takes the handle for the block faults at once.
    if (sizeof(void*) == 8)
    {
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(first), std::uintptr_t(0x00007fffffffffff));
    }

    // Lock gives the block's address, which differs from the handle; BlockSize, BlockHolding and
    // LockCount all take the handle, not that address.
    auto* bytes = static_cast<std::uint8_t*>(table.Lock(first));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void*>(bytes), first);
    EXPECT_EQ(table.BlockSize(first), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // BlockHolding maps an address and a length back to the handle of the block that contains the
    // whole range, here all 32 bytes of the first block.
    EXPECT_EQ(table.BlockHolding(bytes, 32), first);
    // Each block has its own memory, so the second lock gives a different address.
    EXPECT_NE(table.Lock(second), static_cast<void*>(bytes));
    table.Unlock(first);
    table.Unlock(second);
    table.Free(first);
    table.Free(second);
    // Once freed, the handle is unknown to the table, so it has no size.
    EXPECT_EQ(table.BlockSize(first), std::nullopt);
    EXPECT_EQ(table.Stats().Misuses(), 0u) << table.Report();
}

TEST(MemoryTable, LocksAreCountedAndKeepTheBlockWhereItIs)
{
    MemoryTable table;
    TW_HANDLE handle = table.Allocate(8);
    void* once = table.Lock(handle);
    void* twice = table.Lock(handle);
    // A second lock returns the same address: locking only counts up and never moves the block.
    EXPECT_EQ(once, twice);
    EXPECT_EQ(table.LockCount(handle), 2);
    table.Unlock(handle);
    EXPECT_EQ(table.LockCount(handle), 1);
    table.Unlock(handle);
    EXPECT_EQ(table.LockCount(handle), 0);
    EXPECT_EQ(table.Stats().Misuses(), 0u) << table.Report();
    table.Free(handle);
    // A freed handle reports -1, which keeps it apart from a live block that has a count of 0.
    EXPECT_EQ(table.LockCount(handle), -1);
}

TEST(MemoryTable, BlockHoldingAcceptsOnlyRangesInsideOneBlock)
{
    MemoryTable table;
    TW_HANDLE handle = table.Allocate(8);
    auto* bytes = static_cast<std::uint8_t*>(table.Lock(handle));
    EXPECT_EQ(table.BlockHolding(bytes + 4, 4), handle);
    // A zero-length range at the very end, bytes + 8 of an 8-byte block, still counts as inside
    // it.
    EXPECT_EQ(table.BlockHolding(bytes + 8, 0), handle);
    // Offset 4 plus 5 bytes reaches byte 9, one past the 8-byte block, so no block holds the
    // range.
    EXPECT_EQ(table.BlockHolding(bytes + 4, 5), nullptr);
    EXPECT_EQ(table.BlockHolding(bytes + 9, 0), nullptr);
    int local = 0;
    // A stack address belongs to no block.
    EXPECT_EQ(table.BlockHolding(&local, sizeof local), nullptr);
    table.Unlock(handle);
    table.Free(handle);
}

TEST(MemoryTable, EachMisuseIsCountedOnceAndReported)
{
    static int local = 0;
    struct Case
    {
        const char* name;
        std::function<void(MemoryTable&)> misuse;
        // Pointer to the one MemoryStats counter the case must raise, read below as
        // stats.*c.counter.
        std::size_t MemoryStats::*counter;
    } cases[] = {
        {"double free",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             t.Free(h);
             t.Free(h);
         },
         &MemoryStats::DoubleFrees},
        {"free of an address", [](MemoryTable& t) { t.Free(&local); }, &MemoryStats::UnknownFrees},
        {"lock after free",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             t.Free(h);
             EXPECT_EQ(t.Lock(h), nullptr);
         },
         &MemoryStats::BadLocks},
        {"lock of null", [](MemoryTable& t) { EXPECT_EQ(t.Lock(nullptr), nullptr); }, &MemoryStats::BadLocks},
        {"lock of an address", [](MemoryTable& t) { EXPECT_EQ(t.Lock(&local), nullptr); },
         &MemoryStats::BadLocks},
        {"unlock without lock",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             t.Unlock(h);
             // The free after the bad unlock is not counted, so this case adds up to exactly one
             // misuse.
             t.Free(h);
         },
         &MemoryStats::BadUnlocks},
        {"unlock after free",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             t.Free(h);
             t.Unlock(h);
         },
         &MemoryStats::BadUnlocks},
        {"free while locked",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             t.Lock(h);
             t.Free(h);
         },
         &MemoryStats::FreedWhileLocked},
        {"write past the end, block still live",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             // Index 4 is one byte past the 4-byte block; the overrun is counted while the block
             // is still allocated.
             static_cast<std::uint8_t*>(t.Lock(h))[4] = 0;
             t.Unlock(h);
         },
         &MemoryStats::Overruns},
        {"write past the end, found at free",
         [](MemoryTable& t)
         {
             TW_HANDLE h = t.Allocate(4);
             // Index 5 also lies past the end; here the free is where the overrun is found, and it
             // is still counted only once.
             static_cast<std::uint8_t*>(t.Lock(h))[5] = 0;
             t.Unlock(h);
             t.Free(h);
         },
         &MemoryStats::Overruns},
    };
    for (const Case& c : cases)
    {
        // A fresh table for each case, so no count carries over from an earlier case.
        MemoryTable table;
        c.misuse(table);
        const MemoryStats stats = table.Stats();
        EXPECT_EQ(stats.*c.counter, 1u) << c.name;
        // Misuses() at one means the misuse raised its own counter and no other one.
        EXPECT_EQ(stats.Misuses(), 1u) << c.name << "\n" << table.Report();
        EXPECT_FALSE(table.Report().empty()) << c.name;
    }
}

TEST(MemoryTable, LiveBlocksAreLeaksInStatsAndReport)
{
    MemoryTable table;
    TW_HANDLE kept = table.Allocate(20);
    table.Free(table.Allocate(10));
    table.Free(nullptr); // as with the heap: no misuse
    MemoryStats stats = table.Stats();
    EXPECT_EQ(stats.Allocations, 2u);
    EXPECT_EQ(stats.Frees, 1u);
    EXPECT_EQ(stats.LiveBlocks, 1u);
    // Only the kept block is live, so LiveBytes is its 20 bytes; the freed 10-byte block no longer
    // counts.
    EXPECT_EQ(stats.LiveBytes, 20u);
    EXPECT_EQ(stats.Misuses(), 0u);
    EXPECT_NE(table.Report().find("20 bytes"), std::string::npos) << table.Report();
    table.Free(kept);
    EXPECT_EQ(table.Stats().LiveBlocks, 0u);
    // With nothing live and no misuse, the report is empty.
    EXPECT_EQ(table.Report(), "");
}

TEST(MemoryTable, RefusedAllocationsGiveNullThenAllocationWorksAgain)
{
    MemoryTable table;
    // The next two allocations are refused and the third one succeeds.
    table.FailAllocations(2);
    EXPECT_EQ(table.Allocate(4), nullptr);
    EXPECT_EQ(table.Allocate(4), nullptr);
    TW_HANDLE handle = table.Allocate(4);
    EXPECT_NE(handle, nullptr);
    table.Free(handle);
    EXPECT_EQ(table.Stats().RefusedAllocations, 2u);
    // Refused allocations are counted on their own and add nothing to Allocations.
    EXPECT_EQ(table.Stats().Allocations, 1u);
}
