// The file logger written from several threads at once, beside its flusher thread.
#include "tests/logging/LogFileTest.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <thread>

namespace logtest
{
namespace
{

using LogThreadsTest = LogFileTest;

TEST_F(LogThreadsTest, ConcurrentEntriesStayWholeAndNameTheirThread)
{
    constexpr int kWorkers = 4;
    constexpr int kEntries = 300;
    WriteFile(kLogName, "");
    logs::Log* log = logs::Log::getInstance(); // built on this thread before any worker exists

    std::vector<long> tids(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back(
            [&, w]
            {
                // Each worker records its kernel thread id, so that each entry can be matched to
                // the thread that wrote it.
                tids[w] = syscall(SYS_gettid);
                for (int i = 0; i < kEntries; ++i)
                {
                    // The level follows i mod 3 (info, warning, error), as the check below
                    // expects.
                    if (i % 3 == 0)
                        logs::Log::getInstance()->Info("worker {} entry {}", w, i);
                    else if (i % 3 == 1)
                        logs::Log::getInstance()->Warn("worker {} entry {}", w, i);
                    else
                        logs::Log::getInstance()->Error("worker {} entry {}", w, i);
                    // Workers flush every 50 entries, racing the flusher thread and each other.
                    if (i % 50 == 0)
                        logs::Log::getInstance()->Flush();
                }
            });
    for (std::thread& worker : workers)
        worker.join();
    log->Flush();

    std::set<std::pair<int, int>> seen;
    for (const std::string& line : Entries())
    {
        const ParsedEntry parsed = ParseEntry(line);
        int w = -1;
        int i = -1;
        char rest = 0;
        ASSERT_TRUE(parsed.ok) << line;
        // sscanf returns 2 only when nothing follows the second number; any trailing character is
        // taken by %c and makes the result 3.
        ASSERT_EQ(std::sscanf(parsed.text.c_str(), "worker %d entry %d%c", &w, &i, &rest), 2) << line;
        ASSERT_TRUE(w >= 0 && w < kWorkers) << line;
        EXPECT_EQ(parsed.tid, std::to_string(tids[w]));
        EXPECT_EQ(parsed.level, i % 3 == 0 ? "info" : i % 3 == 1 ? "warning" : "error");
        // A pair that was seen before means an entry was written twice.
        EXPECT_TRUE(seen.emplace(w, i).second) << "written twice: " << line;
    }
    // With no duplicates, 1200 distinct pairs mean that none of the 4 × 300 entries was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWorkers * kEntries));
}

} // namespace
} // namespace logtest
