// The manager's callbacks and memory under several threads.
#include "tests/dsm/ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"
#include "dsm/MemoryTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// Every memory call and the notification run on a worker thread, and the manager's counts are read
// back on the test's thread only after the join.
TEST_F(ManagerWithProbeSource, CallbacksFromAnotherThreadAreServedAndCounted)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    const TW_ENTRYPOINT entry = dsm::DataSourceManager::EntryPoint();
    TW_UINT16 notified = TWRC_FAILURE;
    // The worker makes five calls into the manager: four through the entry point's memory
    // functions and one notification, all from a thread other than the test's own.
    std::thread worker(
        [&]
        {
            TW_HANDLE handle = entry.DSM_MemAllocate(16);
            // A null lock skips the write, but the unlock and the free still run, so the worker
            // makes five calls either way.
            if (void* block = entry.DSM_MemLock(handle))
                std::memset(block, 1, 16);
            entry.DSM_MemUnlock(handle);
            entry.DSM_MemFree(handle);
            notified = ProbeNotify(appId, MSG_CLOSEDSREQ);
        });
    worker.join();
    EXPECT_EQ(notified, TWRC_SUCCESS);
    // The close request sent from the worker is held as one pending notification for appId.
    EXPECT_EQ(m_Dsm.PendingNotifications(appId).size(), 1u);
    EXPECT_EQ(m_Dsm.ForeignThreadCalls(), 5u);
    EXPECT_EQ(m_Dsm.Memory().Stats().Misuses(), 0u) << m_Dsm.Memory().Report();

    // Two more calls from the test's own thread leave the count at five, so only calls from other
    // threads are counted.
    entry.DSM_MemFree(entry.DSM_MemAllocate(4));
    EXPECT_EQ(m_Dsm.ForeignThreadCalls(), 5u);
}

TEST(MemoryTableThreads, ConcurrentUseKeepsEveryCount)
{
    dsm::MemoryTable table;
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&table, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    TW_HANDLE handle = table.Allocate(32);
                    auto* bytes = static_cast<std::uint8_t*>(table.Lock(handle));
                    if (bytes != nullptr)
                        std::memset(bytes, t, 32);
                    table.Unlock(handle);
                    table.Free(handle);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    const dsm::MemoryStats stats = table.Stats();
    EXPECT_EQ(stats.Allocations, std::size_t(kThreads * kRounds));
    EXPECT_EQ(stats.Frees, std::size_t(kThreads * kRounds));
    EXPECT_EQ(stats.LiveBlocks, 0u);
    EXPECT_EQ(stats.Misuses(), 0u) << table.Report();
}
