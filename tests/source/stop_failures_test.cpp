// An application's calls when the SDK does not let a sensor go: disarm and close refused, a sensor
// unplugged while the source waits for its image or while the image is being transferred, and many
// open/close cycles with a close that always fails. Every call returns its code; none hangs, and
// nothing the source made is left behind.
#include "tests/support/EndToEnd.h"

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

const char* const kManual = "sensor id=001AB2FF size=150x200 type=6 exposure=manual\n";

// Two sensors: the first delivers, the second refuses both the disarm and the close. The image still
// comes, the next scan arms the first alone, and closing the source ends the second's threads.
TEST_F(StopFailures, ASensorThatCanBeNeitherDisarmedNorClosedStaysOutOfTheScan)
{
    Start("sensor id=001AB2FF size=150x200 type=6 exposure=20\n"
          "sensor id=002BC3FF size=150x200 type=6 exposure=manual\n"
          "fail function=Sensa2_DisarmDevice sensor=1 count=-1 text=\"disarm refused\"\n"
          "fail function=Sensa2_CloseDevice sensor=1 count=-1 text=\"close refused\"\n");
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);

    TW_IMAGEINFO info{};
    EXPECT_EQ(ImageInfo(app, info), TWRC_SUCCESS);
    Pixels pixels;
    EXPECT_EQ(Native(app, pixels), TWRC_XFERDONE);
    EXPECT_EQ(pixels.width, 150);
    TW_PENDINGXFERS xfers{};
    EXPECT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_TRUE(IsXferReady(app));
    EXPECT_EQ(Native(app, pixels), TWRC_XFERDONE);
    EXPECT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    Release(app);
    m_Opened.clear();
    EXPECT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(m_Sim.WaitBlocked("Sensa2_GetEvent", 1, 0), 0);
    EXPECT_EQ(m_Sim.OpenHandleCount(), 0);
}

// One sensor that refuses both: the reset returns once the bound has passed, the sensor is out of the
// source, and the next enabling, which finds it still open in the SDK, answers its own failure.
TEST_F(StopFailures, ResetWithASensorThatCanBeNeitherDisarmedNorClosedReturnsItsCode)
{
    Start(std::string(kManual) + "fail function=Sensa2_DisarmDevice count=-1 text=\"disarm refused\"\n"
                                 "fail function=Sensa2_CloseDevice count=-1 text=\"close refused\"\n");
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);

    EXPECT_EQ(Reset(app), TWRC_SUCCESS);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    TW_USERINTERFACE ui{};
    EXPECT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_SEQERROR);

    Release(app);
    m_Opened.clear();
    EXPECT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(m_Sim.OpenHandleCount(), 0);
}

// A disarm that fails once while the close works: the sensor goes out of the scan at the reset, and
// the next enabling searches again and finds it.
TEST_F(StopFailures, AFailedDisarmWhoseCloseWorkedIsSearchedAgainAtTheNextEnabling)
{
    Start(std::string(kManual) + "fail function=Sensa2_DisarmDevice count=1 text=\"disarm refused\"\n");
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    EXPECT_EQ(Reset(app), TWRC_SUCCESS);
    EXPECT_EQ(m_Sim.OpenHandleCount(), 0);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    Enable(app);
    ASSERT_EQ(m_Sim.WaitArmed(0, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);
    Pixels pixels;
    EXPECT_EQ(Native(app, pixels), TWRC_XFERDONE);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_OpenDevice"), 2);
}

// Unplugged while the application waits for the image: the wait ends with the acquisition error; once
// plugged in again the next enabling works.
TEST_F(StopFailures, UnpluggedDuringTheWaitTheCallReturnsItsFailure)
{
    Start(kManual);
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    std::thread unplug(
        [this]
        {
            if (m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000) == 1)
                m_Sim.Unplug(0);
        });
    TW_IMAGEINFO info{};
    EXPECT_EQ(ImageInfo(app, info), TWRC_FAILURE);
    unplug.join();
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_OPERATIONERROR);

    EXPECT_EQ(Reset(app), TWRC_SUCCESS);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    ASSERT_EQ(m_Sim.Plug(0), 1);
    Enable(app);
    ASSERT_EQ(m_Sim.WaitArmed(0, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);
    Pixels pixels;
    EXPECT_EQ(Native(app, pixels), TWRC_XFERDONE);
}

// Unplugged while the image is being transferred: the image (already in the source) completes, the
// end of the transfer cannot arm the sensor again: the series ends there (count 0, state 5), and the
// application's disable goes through.
TEST_F(StopFailures, UnpluggedDuringTheTransferTheEndOfTransferEndsTheSeries)
{
    Start("sensor id=001AB2FF size=150x200 type=6 exposure=0\n");
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);
    std::vector<std::uint8_t> strip(4096);
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = static_cast<TW_UINT32>(strip.size());
    xfer.Memory.TheMem = strip.data();
    ASSERT_EQ(m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS);
    ASSERT_EQ(m_Sim.Unplug(0), 1);
    TW_UINT16 rc = TWRC_SUCCESS;
    for (int strips = 0; strips < 1000 && rc == TWRC_SUCCESS; ++strips)
        rc = m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    EXPECT_EQ(rc, TWRC_XFERDONE);

    TW_PENDINGXFERS xfers{};
    xfers.Count = 7;
    EXPECT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_EQ(Disable(app), TWRC_SUCCESS) << "the source is in state 5";
    ASSERT_EQ(m_Sim.Plug(0), 1);
    Enable(app);
    Pixels pixels;
    EXPECT_EQ(Native(app, pixels), TWRC_XFERDONE);
}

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
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        if (xfers.Count != 0)
        {
            ASSERT_EQ(Reset(app), TWRC_SUCCESS);
        }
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

// A sensor whose close is refused and whose thread is still reading its image when its application
// closes the source: the sensor is left open with the thread running, and the thread, finishing its
// image, must not tell a source that is gone (AddressSanitizer sees any touch of it). A second
// application keeps the SDK up, so nothing closes the sensor's handle under the read.
TEST_F(StopFailures, AThreadThatOutlivesItsSourceTellsTheGoneSourceNothing)
{
    // The read lasts beyond every bounded wait of the reset, the disable and the close.
    Start("sensor id=001AB2FF size=150x200 type=6 exposure=0\n"
          "delay function=Sensa2_GetImageFile count=1 ms=6000\n"
          "fail function=Sensa2_CloseDevice count=-1 text=\"close refused\"\n");
    const TW_UINT32 keeper = OpenApplication("keeper");
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFileSize", 1)); // the thread is in the slow read
    EXPECT_EQ(Reset(app), TWRC_SUCCESS);
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);
    EXPECT_EQ(m_Manager.Dsm().CloseSource(app), TWRC_SUCCESS);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_GetImageFile"), 0) << "the source went before the read ended";

    // The read ends with the image; the last close waits (bounded) for the thread left running.
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 1));
    EXPECT_EQ(m_Manager.Dsm().CloseSource(keeper), TWRC_SUCCESS);
    m_Opened.clear();
}

} // namespace
