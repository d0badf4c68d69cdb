// Stopping the sensors of a scan when the SDK does not cooperate: a sensor that can be neither
// disarmed nor closed, one whose disarm fails but whose close works, and a winner whose thread is
// still in its last lines when the wait looks. Every wait is bounded; nothing here times anything.
#include "tests/support/SensorSetFixture.h"

#include "source/DialogNotifications.h"
#include "source/IDialogNotifications.h"
#include "source/LeftOpenDevices.h"

#include <QDeadlineTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <ostream>

namespace
{

// Stands in for the dialog and holds the winning acquisition thread inside its transfer-ready
// notification (after the image is marked as there, before the thread ends) until the application's
// thread next processes the dialog's events: the window in which a wait could take the loser's end
// for the end of the scan.
class HoldingNotifications : public IDialogNotifications
{
public:
    void NotifyXRayCanBeSent(bool) override {}
    void NotifyIncNbOfImagesAcquired() override {}
    void NotifyEndLastTransfer() override {}
    void NotifyAcquisitionFailed(const std::string&) override {}
    void NotifyXferReadyIfNeeded() override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_bHolding = true;
        m_Changed.notify_all();
        // Bounded only against a hang of the test itself.
        m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_bReleased; });
        m_bHolding = false;
    }
    void ProcessAllEvents() override { Release(); }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bReleased = true;
        m_Changed.notify_all();
    }
    bool WaitHolding()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_bHolding; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bHolding = false;
    bool m_bReleased = false;
};
// Counts the transfer-ready notifications it receives.
class CountingNotifications : public IDialogNotifications
{
public:
    void NotifyXRayCanBeSent(bool) override {}
    void NotifyIncNbOfImagesAcquired() override {}
    void NotifyEndLastTransfer() override {}
    void NotifyXferReadyIfNeeded() override { ++m_nXferReady; }
    void NotifyAcquisitionFailed(const std::string&) override {}
    void ProcessAllEvents() override {}

    std::atomic<int> m_nXferReady{0};
};
} // namespace

class SensorStopTest : public SensorSetTest
{
protected:
    void TearDown() override
    {
        notifications.Release();
        if (scanner)
            scanner->Notifications().RemoveReceiver(&notifications);
        scanner.reset();
        // Terminating the SDK closes what it refused to close; every sensor left open then goes.
        if (sim.IsLoaded())
            sim.TerminateLib();
        EXPECT_TRUE(LeftOpenDevices::DeleteEnded(QDeadlineTimer(kBoundMs)));
        SensorSetTest::TearDown();
    }

    void ArmAndLaunch(int nWaiting = 2)
    {
        ASSERT_TRUE(scanner->armDevices());
        ASSERT_TRUE(scanner->LaunchAllAcquisitionThreads());
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", nWaiting, kBoundMs), 1);
    }

    // Two sensors armed and waiting, `counting` receiving their notifications, and a cancel that
    // cannot disarm or close sensor B: B is left open with its thread still waiting. Returns B.
    QuorvikDevice* LeaveSensorBOpen(CountingNotifications& counting)
    {
        StartTwo("fail function=Sensa2_DisarmDevice sensor=1 count=-1 text=\"disarm refused\"\n"
                 "fail function=Sensa2_CloseDevice sensor=1 count=-1 text=\"close refused\"\n");
        scanner->Notifications().SetReceiver(&counting);
        ArmAndLaunch();
        if (HasFatalFailure())
            return nullptr;
        QuorvikDevice* pKept = Device(1);
        scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
        return pKept;
    }

    HoldingNotifications notifications;
};

// The cancel cannot end the thread of a sensor whose disarm and close both fail: after its bound
// the call returns, that sensor is out of the set and kept until the SDK's termination ends its
// threads, and the other sensor stays usable.
TEST_F(SensorStopTest, ASensorThatCanBeNeitherDisarmedNorClosedIsLeftOpenAndTheOtherStays)
{
    StartTwo("fail function=Sensa2_DisarmDevice sensor=1 count=-1 text=\"disarm refused\"\n"
             "fail function=Sensa2_CloseDevice sensor=1 count=-1 text=\"close refused\"\n");
    ArmAndLaunch();

    scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Sensor A"});
    EXPECT_EQ(LeftOpenDevices::Count(), 1u);
    EXPECT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 1) << "B's thread still waits in the SDK";
    EXPECT_NE(LogText().find("device Sensor B could not be stopped: released"), std::string::npos);

    // The sensor left is scanned as before.
    ArmAndLaunch(2);
    ASSERT_EQ(sim.Expose(0), 1);
    bool bCanceled = false;
    EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_TRUE(scanner->UpdateImageInfos(true));

    // Terminating the SDK ends the kept sensor's waits; then it goes.
    scanner.reset();
    ASSERT_EQ(sim.TerminateLib(), 1);
    EXPECT_TRUE(LeftOpenDevices::DeleteEnded(QDeadlineTimer(kBoundMs)));
    EXPECT_EQ(LeftOpenDevices::Count(), 0u);
    EXPECT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 0), 0);
}

// A sensor left open outlives its sensor set and the notifications the set handed it: an image that
// still comes is dropped, and reaches nobody (AddressSanitizer would see a use of the notifications
// object that went with the set).
TEST_F(SensorStopTest, ASensorLeftOpenNotifiesNobodyOnceItsSensorSetIsGone)
{
    CountingNotifications counting;
    QuorvikDevice* pKept = LeaveSensorBOpen(counting);
    ASSERT_NE(pKept, nullptr);
    ASSERT_EQ(LeftOpenDevices::Count(), 1u);

    scanner.reset();
    ASSERT_EQ(sim.Expose(1), 1);
    ASSERT_TRUE(WaitUntil([&] { return !pKept->IsAcquisitionThreadRunning(); }));
    EXPECT_EQ(
        qvtest::CountLines(LogText(), {"[warning]", "an exposed image of device Sensor B (serial number "
                                                    "000000B2) is dropped "
                                                    "because the application ended the acquisition"}),
        1);
    EXPECT_EQ(counting.m_nXferReady.load(), 0);
}

// The image that a sensor left open still delivers during the next scan of the sensors that remain
// never takes that scan's place: the exposure of the remaining sensor is kept and announced once.
TEST_F(SensorStopTest, ALateImageOfASensorLeftOpenDoesNotDisplaceTheNextScansImage)
{
    CountingNotifications counting;
    QuorvikDevice* pKept = LeaveSensorBOpen(counting);
    ASSERT_NE(pKept, nullptr);
    ASSERT_EQ(DeviceNames(), std::vector<std::string>{"Sensor A"});

    ArmAndLaunch(2); // A's new thread, and the kept sensor's thread still waiting
    ASSERT_EQ(sim.Expose(1), 1);
    ASSERT_TRUE(WaitUntil([&] { return !pKept->IsAcquisitionThreadRunning(); }));
    ASSERT_EQ(sim.Expose(0), 1);
    bool bCanceled = false;
    EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_TRUE(scanner->UpdateImageInfos(true));
    EXPECT_EQ(counting.m_nXferReady.load(), 1);
    scanner->Notifications().RemoveReceiver(&counting);
}

// A disarm that fails while the close works ends the thread by the close, and leaves a sensor
// without a handle: it is released from the set at once, so no later scan counts it as armed, and
// the next search finds it again.
TEST_F(SensorStopTest, AFailedDisarmWhoseCloseWorkedReleasesTheSensorAndTheOtherRearms)
{
    StartTwo("fail function=Sensa2_DisarmDevice sensor=1 count=1 text=\"disarm refused\"\n");
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(0), 1);

    bool bCanceled = false;
    ASSERT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Sensor A"});
    EXPECT_EQ(LeftOpenDevices::Count(), 0u);
    EXPECT_EQ(sim.OpenHandleCount(), 1);
    ASSERT_TRUE(scanner->UpdateImageInfos(true));
    EXPECT_NE(scanner->GetImage(), nullptr);
    scanner->ResetDevicesImageAvailable();

    // Re-arming arms what is left, and the next image comes.
    ArmAndLaunch(1);
    ASSERT_EQ(sim.Expose(0), 1);
    EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_EQ(LogText().find("invalid handle"), std::string::npos);

    scanner->ResetDevicesImageAvailable();
    ASSERT_TRUE(scanner->updateDevicesList());
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Sensor A", "Sensor B"}));
}

// The loser ends first (its image could not be fetched) while the winner's thread still runs its
// last lines: the wait ends only once the winner's thread has ended too, so a re-arming right after
// it finds no thread running.
TEST_F(SensorStopTest, TheWaitEndsWithTheWinnersThreadNotTheLosers)
{
    StartTwo("fail function=Sensa2_GetImageFile sensor=0 text=\"transfer failed\"\n");
    scanner->Notifications().SetReceiver(&notifications);
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(1), 1);
    ASSERT_TRUE(notifications.WaitHolding());
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(WaitUntil([&] { return !Device(0)->IsAcquisitionThreadRunning(); }));

    // The events are processed only while the application's thread waits for the winner.
    bool bCanceled = false;
    EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, true));
    // Had the wait ended with the winner still running, the winner would have been released.
    ASSERT_EQ(DeviceNames(), (std::vector<std::string>{"Sensor A", "Sensor B"}));
    EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
    EXPECT_TRUE(Device(1)->IsImageAvailable());
    ASSERT_TRUE(scanner->UpdateImageInfos(true));
    scanner->ResetDevicesImageAvailable();

    // The loser's read-out failed: it is out of this enabling's scans, and the winner is armed alone.
    ArmAndLaunch(1);
    EXPECT_EQ(LogText().find("acquisition thread still running"), std::string::npos);
    EXPECT_TRUE(Device(0)->HasFailed());
    EXPECT_TRUE(Device(1)->IsAcquisitionThreadRunning());
}

// A thread that is still running when the sensors are armed again is not skipped without a word:
// the launch fails after its bound, and the scan is cancelled as a whole.
TEST_F(SensorStopTest, RearmingWhileAThreadStillRunsFailsTheLaunchInsteadOfSkippingTheSensor)
{
    StartTwo();
    scanner->Notifications().SetReceiver(&notifications);
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(notifications.WaitHolding());

    EXPECT_FALSE(scanner->LaunchAllAcquisitionThreads());
    EXPECT_NE(LogText().find("WaitForLastThread acquisition thread still running for device Sensor A"),
              std::string::npos);
    // B was disarmed and its thread ended; A, whose thread did not end in time, is out of the set.
    EXPECT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(DeviceNames(), std::vector<std::string>{"Sensor B"});
    EXPECT_EQ(LeftOpenDevices::Count(), 1u);

    notifications.Release();
    EXPECT_TRUE(LeftOpenDevices::DeleteEnded(QDeadlineTimer(kBoundMs)));
}

// Sensor A's thread of the last scan is still in its last lines when the sensors are armed again, and
// sensor B is exposed right after its arming, before any thread is launched. The launch fails on A's
// thread and the scan is cancelled, whose disarm drops B's exposure in the SDK: the log and the
// standard error say so, naming B.
TEST_F(SensorStopTest, AnXrayBeforeALaunchThatFailsIsToldLost)
{
    StartTwo();
    scanner->Notifications().SetReceiver(&notifications);
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(notifications.WaitHolding());
    scanner->CancelAcquisitionAwaitingExposure(false);
    ASSERT_TRUE(scanner->armDevices());
    ASSERT_EQ(sim.Expose(1), 1);
    // Both event threads have taken their X-ray in and wait again.
    ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", 2));
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 2, kBoundMs), 1);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(scanner->LaunchAllAcquisitionThreads());
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string told = "an exposure of device Sensor B (serial number 000000B2) came as the scan "
                             "stopped: its image could not be kept";
    EXPECT_EQ(qvtest::CountLines(LogText(), {"[warning]", told}), 1) << LogText();
    EXPECT_EQ(qvtest::CountLines(errors, {told}), 1) << errors;
    EXPECT_EQ(qvtest::CountLines(LogText(), {"came as the scan stopped"}), 1) << LogText();

    notifications.Release();
    EXPECT_TRUE(LeftOpenDevices::DeleteEnded(QDeadlineTimer(kBoundMs)));
}

// A sensor that refuses every disarm is exposed before its thread was launched, and the scan is
// cancelled: the exposure stays in the SDK, where no thread reads it. Released, the sensor drops it,
// which is said, once. Armed again for the next scan, it is not armed again (that too would drop the
// image in the SDK): its thread reads the image out, and nothing is told lost.
enum class AfterTheCancel
{
    Release,
    ArmAgain
};

void PrintTo(AfterTheCancel after, std::ostream* pStream)
{
    *pStream << (after == AfterTheCancel::Release ? "Release" : "ArmAgain");
}

class SensorStopUnreadExposure : public SensorStopTest, public ::testing::WithParamInterface<AfterTheCancel>
{
};

TEST_P(SensorStopUnreadExposure, IsToldLostOrReadOut)
{
    StartTwo("fail function=Sensa2_DisarmDevice sensor=0 count=-1 text=\"disarm refused\"\n");
    ASSERT_TRUE(scanner->armDevices());
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", 1));
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 2, kBoundMs), 1);

    testing::internal::CaptureStderr();
    scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
    EXPECT_EQ(qvtest::CountLines(LogText(), {"came as the scan stopped"}), 0) << "still in the SDK";
    const std::string told = "an exposure of device Sensor A (serial number 000000A1) came as the scan "
                             "stopped: its image could not be kept";
    if (GetParam() == AfterTheCancel::Release)
    {
        scanner->CloseQuorvikDevices();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(qvtest::CountLines(LogText(), {"[warning]", told}), 1) << LogText();
        EXPECT_EQ(qvtest::CountLines(errors, {told}), 1) << errors;
        return;
    }
    const bool bArmed = scanner->armDevices();
    const bool bLaunched = bArmed && scanner->LaunchAllAcquisitionThreads();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bLaunched);
    EXPECT_EQ(sim.CountCalls("Sensa2_ArmDevice"), 3) << "sensor A is armed once, B twice";
    ASSERT_TRUE(WaitUntil([&] { return Device(0)->IsImageAvailable(); })) << "A's image is read out";
    EXPECT_EQ(qvtest::CountLines(LogText(), {"[warning]", "device Sensor A (serial number 000000A1) was "
                                                          "exposed while no scan ran: not armed again"}),
              1)
        << LogText();
    EXPECT_EQ(qvtest::CountLines(LogText(), {"came as the scan stopped"}), 0) << LogText();
    EXPECT_EQ(qvtest::CountLines(errors, {"came as the scan stopped"}), 0) << errors;
}

INSTANTIATE_TEST_SUITE_P(Then, SensorStopUnreadExposure,
                         ::testing::Values(AfterTheCancel::Release, AfterTheCancel::ArmAgain),
                         [](const ::testing::TestParamInfo<AfterTheCancel>& info)
                         { return info.param == AfterTheCancel::Release ? "Released" : "ArmedAgain"; });
