// The simulated SDK's blocking calls: WaitForImage and GetEvent, what wakes them and what does not.
#include "tests/sensa2sim/Sensa2SimTest.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// The one sensor these tests use: 64 by 48 with manual exposure, so arming alone never delivers
// and each image must come from an explicit Expose on sensor 0.
const char* const kManualSensor = "sensor size=64x48 exposure=manual\n";

// One way of waking a blocked call; the name doubles as the action that Do dispatches on, so each
// name must match one of its branches.
struct Wake
{
    const char* pszName;
    const char* pszWaitError; // what the woken WaitForImage reports
    bool bEndsGetEvent;       // a blocked GetEvent fails too
};

// Disarm is the only entry that leaves a blocked GetEvent waiting; the other four end it along
// with WaitForImage.
const Wake kWakes[] = {
    {"disarm", "disarmed", false},       {"close", "device closed", true},
    {"unplug", "disconnected", true},    {"terminate", "library terminated", true},
    {"reset", "simulation reset", true},
};
} // namespace

class Sensa2SimWaitTest : public Sensa2SimTest
{
protected:
    // Runs the named action on the handle, or on sensor 0 for unplug, and expects it to succeed; a
    // name matching no branch leaves iResult at 0, so the expectation fails instead of passing
    // silently.
    void Do(const std::string& strAction, SENSA2_HANDLE hDevice)
    {
        int iResult = 0;
        if (strAction == "disarm")
            iResult = sim.DisarmDevice(hDevice);
        else if (strAction == "close")
            iResult = sim.CloseDevice(hDevice);
        else if (strAction == "unplug")
            iResult = sim.Unplug(0);
        else if (strAction == "terminate")
            iResult = sim.TerminateLib();
        else if (strAction == "reset")
            iResult = sim.Reset("");
        EXPECT_EQ(iResult, 1) << strAction;
    }
};

TEST_F(Sensa2SimWaitTest, BlockedWaitForImageWakesWithFailure)
{
    for (const Wake& wake : kWakes)
    {
        SCOPED_TRACE(wake.pszName);
        Start(kManualSensor);
        const SENSA2_HANDLE hDevice = Open();
        ASSERT_NE(hDevice, nullptr);
        ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);

        auto waiter = OnThread([&] { return sim.WaitForImage(hDevice, SENSA2_INFINITE); });
        // The action must come only after the waiter is really inside WaitForImage; otherwise it
        // could run first, and the wait would fail at once for another reason instead of being
        // woken.
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, kBoundMs), 1);
        Do(wake.pszName, hDevice);
        const auto [iResult, strError] = Collect(waiter);
        EXPECT_EQ(iResult, 0);
        // The error is matched as a substring, so the text may carry more than the reason itself.
        EXPECT_NE(strError.find(wake.pszWaitError), std::string::npos) << strError;
    }
}

TEST_F(Sensa2SimWaitTest, BlockedGetEventEndsOnCloseUnplugTerminateButOutlivesDisarm)
{
    for (const Wake& wake : kWakes)
    {
        SCOPED_TRACE(wake.pszName);
        Start(kManualSensor);
        const SENSA2_HANDLE hDevice = Open();
        ASSERT_NE(hDevice, nullptr);
        ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);

        // Starts at -1 so that a code GetEvent never wrote shows up in the final check.
        std::int32_t i32Code = -1;
        auto events = OnThread([&] { return sim.GetEvent(hDevice, &i32Code, SENSA2_INFINITE); });
        ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, kBoundMs), 1);
        Do(wake.pszName, hDevice);
        if (!wake.bEndsGetEvent)
        {
            // The event thread lives as long as the handle: a disarm leaves it waiting.
            EXPECT_EQ(events.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
            // Still blocked after the disarm, the waiter is released by a real event on sensor 0;
            // without it, Collect would wait forever on the infinite GetEvent.
            ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_MAX_TEMPERATURE_ALERT), 1);
        }
        const auto [iResult, strError] = Collect(events);
        // Actions that end GetEvent make it fail; after a disarm it succeeds with the pushed code.
        if (wake.bEndsGetEvent)
            EXPECT_EQ(iResult, 0);
        else
        {
            EXPECT_EQ(iResult, 1) << strError;
            EXPECT_EQ(i32Code, SENSA2_EVENT_MAX_TEMPERATURE_ALERT);
        }
    }
}

// A call that its script holds waits, counted as blocked, until it is released and then does its
// work; terminating the library or a reset release it too, and it finds its handle gone.
TEST_F(Sensa2SimWaitTest, AHeldCallWaitsUntilReleasedThenDoesItsWork)
{
    // The held call is let go three ways: by the script release, by terminating the library and by
    // a reset.
    for (const char* pszRelease : {"release", "terminate", "reset"})
    {
        SCOPED_TRACE(pszRelease);
        const bool bReleased = std::string(pszRelease) == "release";
        Start(kManualSensor);
        const SENSA2_HANDLE hDevice = Open();
        ASSERT_NE(hDevice, nullptr);
        ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
        // An exposure is captured and collected first, so that GetImageFileSize has an image to
        // report once it runs.
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_EQ(sim.WaitForImage(hDevice, 0), 1);
        // Scripts an infinite hold on GetImageFileSize, so the reader's call waits until something
        // lets it go.
        ASSERT_EQ(sim.DelayCall("Sensa2_GetImageFileSize", 0, 1, SENSA2_INFINITE), 1);

        std::int32_t i32Size = 0;
        auto reader = OnThread([&] { return sim.GetImageFileSize(hDevice, &i32Size); });
        ASSERT_EQ(sim.WaitBlocked("Sensa2_GetImageFileSize", 1, kBoundMs), 1);
        // A zero wait that times out proves the call is still held, not merely slow to start.
        EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        if (bReleased)
            EXPECT_EQ(sim.ReleaseCalls(), 1);
        else
            Do(pszRelease, hDevice);
        const auto [iResult, strError] = Collect(reader);
        if (bReleased)
        {
            EXPECT_EQ(iResult, 1) << strError;
            // 64 * 48 samples of two bytes each: 6144 bytes for the sensor's 16-bit image.
            EXPECT_EQ(i32Size, 64 * 48 * 2);
            // The rule is used up: the next call is not held.
            EXPECT_EQ(sim.GetImageFileSize(hDevice, &i32Size), 1);
        }
        else
        {
            // Terminating or resetting lets the call go, but it finds its handle gone and fails.
            EXPECT_EQ(iResult, 0);
        }
    }
}

TEST_F(Sensa2SimWaitTest, WaitForImageReturnsAtOnceWithACapturedImageAndFailsAtOnceWhenNotArmed)
{
    Start(kManualSensor);
    const SENSA2_HANDLE hDevice = Open();
    ASSERT_NE(hDevice, nullptr);

    // Not armed: fails without waiting (an infinite wait would otherwise hang here).
    EXPECT_EQ(sim.WaitForImage(hDevice, SENSA2_INFINITE), 0);
    EXPECT_NE(sim.LastErrorText().find("not armed"), std::string::npos);
    EXPECT_EQ(sim.Expose(0), 0) << "an unarmed sensor takes no exposure";

    ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
    // Expose is refused on an unarmed sensor, so the test waits, bounded by kBoundMs, until sensor
    // 0 is seen as armed.
    ASSERT_EQ(sim.WaitArmed(0, kBoundMs), 1);
    ASSERT_EQ(sim.Expose(0), 1);
    // Captured before the wait: a zero timeout still gets it.
    EXPECT_EQ(sim.WaitForImage(hDevice, 0), 1) << sim.LastErrorText();

    // One exposure per arming: afterwards the sensor is no longer armed.
    EXPECT_EQ(sim.WaitForImage(hDevice, SENSA2_INFINITE), 0);
    EXPECT_NE(sim.LastErrorText().find("not armed"), std::string::npos);
    // Disarming here must not fail even though the previous exposure already ended the arming.
    EXPECT_EQ(sim.DisarmDevice(hDevice), 1) << "disarming a sensor that is not armed succeeds";

    // Armed but not exposed, with a timeout: fails with the timeout.
    ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
    EXPECT_EQ(sim.WaitForImage(hDevice, 0), 0);
    EXPECT_NE(sim.LastErrorText().find("timeout"), std::string::npos);
}

TEST_F(Sensa2SimWaitTest, AutomaticExposureDeliversToTheWaiterAndTheEventQueue)
{
    // Zero and 30 are both automatic exposures: the image arrives with no Expose call from the
    // test.
    for (const char* pszExposure : {"0", "30"})
    {
        SCOPED_TRACE(pszExposure);
        Start(std::string("sensor size=64x48 exposure=") + pszExposure + "\n");
        const SENSA2_HANDLE hDevice = Open();
        ASSERT_NE(hDevice, nullptr);
        std::int32_t i32Code = 0;
        // The event thread is already waiting before the arming, so the exposure's X-ray event
        // cannot arrive unobserved.
        auto events = OnThread([&] { return sim.GetEvent(hDevice, &i32Code, SENSA2_INFINITE); });
        ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
        auto waiter = OnThread([&] { return sim.WaitForImage(hDevice, SENSA2_INFINITE); });
        EXPECT_EQ(Collect(waiter).first, 1);
        EXPECT_EQ(Collect(events).first, 1);
        EXPECT_EQ(i32Code, SENSA2_EVENT_XRAY_DETECTED);
        EXPECT_EQ(sim.CloseDevice(hDevice), 1);
    }
}

TEST_F(Sensa2SimWaitTest, GetEventIsAFifoPerHandleAndFailsOnceTheHandleIsClosed)
{
    // Two manual sensors; Open takes the sensor's index, 0 and 1.
    Start(std::string(kManualSensor) + "sensor size=64x48 exposure=manual\n");
    const SENSA2_HANDLE hFirst = Open(0);
    const SENSA2_HANDLE hSecond = Open(1);
    ASSERT_NE(hFirst, nullptr);
    ASSERT_NE(hSecond, nullptr);

    // Pushed before any arming, so the FIFO must put it ahead of the exposure's own event.
    ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_MAX_TEMPERATURE_ALERT), 1);
    ASSERT_EQ(sim.ArmDevice(hFirst, 0), 1);
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_TEMPERATURE_BELOW_MAX), 1);
    ASSERT_EQ(sim.PushEvent(0, 4), 1);
    ASSERT_EQ(sim.PushEvent(1, 0), 1);

    // The expected order traces the calls above: the alert, the X-ray event from Expose, the
    // below-max event, then the raw code 4.
    for (std::int32_t i32Expected : {SENSA2_EVENT_MAX_TEMPERATURE_ALERT, SENSA2_EVENT_XRAY_DETECTED,
                                     SENSA2_EVENT_TEMPERATURE_BELOW_MAX, 4})
    {
        std::int32_t i32Code = -1;
        ASSERT_EQ(sim.GetEvent(hFirst, &i32Code, 0), 1);
        EXPECT_EQ(i32Code, i32Expected);
    }
    std::int32_t i32Code = -1;
    // With a zero timeout, an empty queue fails instead of blocking.
    EXPECT_EQ(sim.GetEvent(hFirst, &i32Code, 0), 0) << "the queue is empty";
    ASSERT_EQ(sim.GetEvent(hSecond, &i32Code, 0), 1);
    EXPECT_EQ(i32Code, 0) << "the second handle has its own queue";

    // Events still queued do not outlive the handle.
    ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_MAX_TEMPERATURE_ALERT), 1);
    ASSERT_EQ(sim.CloseDevice(hFirst), 1);
    EXPECT_EQ(sim.GetEvent(hFirst, &i32Code, SENSA2_INFINITE), 0);
    EXPECT_NE(sim.LastErrorText().find("invalid handle"), std::string::npos);
    // Sensor 0's only handle is closed, so there is no queue to push onto.
    EXPECT_EQ(sim.PushEvent(0, 2), 0) << "no open handle to queue on";
}

// Two sensors, each with an acquisition thread and an event thread, while the application's
// thread exposes, disarms and closes: the way the data source drives the library.
TEST_F(Sensa2SimWaitTest, TwoSensorsWithAcquisitionAndEventThreads)
{
    // The second sensor is 48 by 64, so an image from the wrong sensor would show in the size
    // check.
    Start(std::string(kManualSensor) + "sensor size=48x64 exposure=manual\n");
    const SENSA2_HANDLE hDevices[] = {Open(0), Open(1)};
    ASSERT_NE(hDevices[0], nullptr);
    ASSERT_NE(hDevices[1], nullptr);

    std::mutex mutexCodes;
    std::condition_variable codesChanged;
    // One list of codes per sensor, guarded by mutexCodes; codesChanged lets the main thread wait
    // for a new entry.
    std::vector<std::int32_t> vecCodes[2];
    std::vector<std::future<std::pair<int, std::string>>> vecEventThreads;
    for (int i = 0; i < 2; ++i)
        vecEventThreads.push_back(OnThread(
            [&, i]
            {
                std::int32_t i32Code = 0;
                // The loop ends only when GetEvent fails, which happens when CloseDevice ends the
                // handle.
                while (sim.GetEvent(hDevices[i], &i32Code, SENSA2_INFINITE) == 1)
                {
                    std::lock_guard<std::mutex> lock(mutexCodes);
                    vecCodes[i].push_back(i32Code);
                    codesChanged.notify_all();
                }
                return 0;
            }));

    for (int iScan = 0; iScan < 3; ++iScan)
    {
        for (SENSA2_HANDLE hDevice : hDevices)
            ASSERT_EQ(sim.ArmDevice(hDevice, 0), 1);
        auto first = OnThread([&] { return sim.WaitForImage(hDevices[0], SENSA2_INFINITE); });
        auto second = OnThread([&] { return sim.WaitForImage(hDevices[1], SENSA2_INFINITE); });
        // Both waits must be blocked before the exposure; only then does the disarm cancel a real
        // wait.
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 2, kBoundMs), 1);
        // The first sensor delivers; the second is cancelled, as a scan with one winner does.
        ASSERT_EQ(sim.Expose(0), 1);
        EXPECT_EQ(Collect(first).first, 1);
        EXPECT_EQ(sim.DisarmDevice(hDevices[1]), 1);
        EXPECT_EQ(Collect(second).first, 0);
        std::int32_t i32Size = 0;
        ASSERT_EQ(sim.GetImageFileSize(hDevices[0], &i32Size), 1);
        // Sensor 0 is 64 by 48, so its file is 6144 bytes.
        EXPECT_EQ(i32Size, 64 * 48 * 2);

        // The exposure's event reaches the event thread while it keeps waiting for more.
        std::unique_lock<std::mutex> lock(mutexCodes);
        // After scan n, sensor 0 holds n + 1 X-ray codes; the lock is released at the end of each
        // scan, before the next arming.
        EXPECT_TRUE(codesChanged.wait_for(lock, std::chrono::milliseconds(kBoundMs),
                                          [&] { return vecCodes[0].size() == std::size_t(iScan) + 1; }));
    }

    for (SENSA2_HANDLE hDevice : hDevices)
        EXPECT_EQ(sim.CloseDevice(hDevice), 1);
    // The closes above end each event thread's loop, so these joins return.
    for (auto& thread : vecEventThreads)
        Collect(thread);
    EXPECT_EQ(vecCodes[0], std::vector<std::int32_t>(3, SENSA2_EVENT_XRAY_DETECTED));
    // Sensor 1 was cancelled in every scan and never exposed, so it got no events.
    EXPECT_TRUE(vecCodes[1].empty());
    // Every handle opened here has been closed.
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}
