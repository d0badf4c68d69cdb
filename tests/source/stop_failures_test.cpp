// An application's calls when the SDK does not let a sensor go: many open/close cycles with a close
// that always fails. Nothing the source made is left behind.
#include "tests/source/EndToEnd.h"

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator counts what is live itself (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <chrono>
#include <thread>

namespace
{

using qvtest::EndToEndTest;
using qvtest::Pixels;

// Bytes the process's allocator has handed out and not yet taken back.
std::size_t LiveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The threads of this process.
int ThreadCount()
{
    DIR* pDir = opendir("/proc/self/task");
    if (pDir == nullptr)
        return -1;
    int count = 0;
    while (const dirent* pEntry = readdir(pDir))
        if (pEntry->d_name[0] != '.')
            ++count;
    closedir(pDir);
    return count;
}

class StopFailures : public EndToEndTest
{
protected:
    std::string Scenario() const override { return m_Scenario; }
    void SetUp() override {}

    // The set-up, with this scenario for the simulated SDK.
    void Start(const std::string& scenario)
    {
        m_Scenario = scenario;
        EndToEndTest::SetUp();
    }

    // The application's view of its source's state through the pending transfers: 6 answers them.
    TW_UINT16 Reset(TW_UINT32 app)
    {
        TW_PENDINGXFERS xfers{};
        return Pending(app, MSG_RESET, xfers);
    }

    std::string m_Scenario;
};

// Every cycle leaves its sensor open (the close always fails) until the SDK is terminated at the
// close: the sensor, its image and its threads go then. After a few cycles of warming up (caches of
// Qt, the logger, the allocator), the memory in use and the threads stay as they were.
TEST_F(StopFailures, OpenCloseCyclesWithACloseThatFailsKeepTheHostFlat)
{
    Start("sensor id=001AB2FF size=600x800 type=6 exposure=0\n"
          "fail function=Sensa2_CloseDevice count=-1 text=\"close refused\"\n");
    const TW_UINT32 app = m_Manager.AddApplication();
    // Whatever a cycle holds on to is gone when it returns; only what it leaves behind is measured.
    auto cycle = [&]
    {
        Open(app);
        Enable(app);
        Pixels pixels;
        ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
        ASSERT_EQ(Reset(app), TWRC_SUCCESS);
        ASSERT_EQ(Disable(app), TWRC_SUCCESS);
        ASSERT_EQ(m_Manager.Dsm().CloseSource(app), TWRC_SUCCESS);
        ASSERT_EQ(m_Sim.OpenHandleCount(), 0);
        m_Sim.ClearCallLog();
    };
    constexpr int kWarmUp = 5;
    constexpr int kCycles = 30;
    // A leaked sensor with its image is 960,000 bytes a cycle; what moves without a leak stays far below.
    constexpr std::size_t kSlack = 128 * 1024;
    for (int i = 1; i <= kWarmUp; ++i)
        cycle();
    const std::size_t bytesAfterWarmUp = LiveHeapBytes();
    const int threadsAfterWarmUp = ThreadCount();
    for (int i = kWarmUp + 1; i <= kCycles && !HasFatalFailure(); ++i)
        cycle();
    ASSERT_FALSE(HasFatalFailure());

    const std::size_t bytesAtEnd = LiveHeapBytes();
    EXPECT_LE(bytesAtEnd, bytesAfterWarmUp + kSlack)
        << "grew by " << (bytesAtEnd - bytesAfterWarmUp) << " bytes in " << (kCycles - kWarmUp) << " cycles";
    // A thread that has just been joined may still be leaving the kernel's list for a moment.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ThreadCount() > threadsAfterWarmUp && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(ThreadCount(), threadsAfterWarmUp);
}

} // namespace
