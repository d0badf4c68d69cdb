// The sensor set's scan: arming all or none, the wait for the first image, cancelling the others, and
// no search while a scan's threads run.
#include "tests/support/DeviceFixture.h"
#include "tests/support/SensorSetFixture.h"

#include <functional>
#include <vector>

class SensorScanTest : public SensorSetTest
{
protected:
    // Arms both sensors and starts their threads, each of which then waits in the SDK.
    void ArmAndLaunch()
    {
        ASSERT_TRUE(scanner->armDevices());
        scanner->LaunchAllAcquisitionThreads();
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 2, kBoundMs), 1);
    }
};

// A sensor that refuses to be armed is left out of that scan and the other one is armed: its error is
// told once (standard error, log, dialog). The refusal may pass: the next arming tries it again. Only
// when no sensor can be armed does the arming fail, with nothing left armed and no thread started.
TEST_F(SensorScanTest, ASensorRefusingToArmIsLeftOutOfThatScanAndTheOtherScans)
{
    StartTwo("fail function=Sensa2_ArmDevice sensor=1 text=\"arm refused\"\n");
    qvtest::RecordingNotifications recorder;
    scanner->Notifications().SetReceiver(&recorder);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(scanner->armDevices());
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(qvtest::CountLines(strErr, {"CScanner_Quorvik::armDevices error: Sensor B arm refused"}), 1)
        << strErr;
    EXPECT_EQ(recorder.Failures().size(), 1u);
    EXPECT_EQ(scanner->LastArmError(), "");
    ASSERT_TRUE(scanner->LaunchAllAcquisitionThreads());
    EXPECT_TRUE(Device(0)->IsAcquisitionThreadRunning());
    EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, kBoundMs), 1);
    EXPECT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 2, 0), 0);

    // The next scan arms both again.
    ASSERT_EQ(sim.Expose(0), 1);
    bool bCanceled = false;
    ASSERT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    scanner->ResetDevicesImageAvailable();
    sim.ClearCallLog();
    EXPECT_TRUE(scanner->armDevices());
    EXPECT_EQ(sim.CountCalls("Sensa2_ArmDevice"), 2);
    scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);

    // Both refuse: nothing is left armed, and the text is the caller's to show.
    ASSERT_EQ(sim.FailCall("Sensa2_ArmDevice", -1, 2, "arm refused"), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scanner->armDevices());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(scanner->LastArmError().find("armDevices error: Sensor B arm refused"), std::string::npos);
    EXPECT_EQ(sim.WaitArmed(0, 0), 0);
    EXPECT_EQ(sim.WaitArmed(1, 0), 0);
    EXPECT_EQ(recorder.Failures().size(), 1u);
    EXPECT_EQ(qvtest::CountLines(LogText(), {"[error]Leave CScanner_Quorvik::armDevices error"}), 1);
    scanner->Notifications().RemoveReceiver(&recorder);
}

TEST_F(SensorScanTest, FirstExposedSensorWinsAndTheOtherIsDisarmedAndAwaited)
{
    StartTwo();
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(0), 1);

    bool bCanceled = false;
    EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 1);
    EXPECT_NE(FindCall("Sensa2_DisarmDevice"), -1);
    EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
    EXPECT_TRUE(Device(0)->IsImageAvailable());
    EXPECT_FALSE(Device(1)->IsImageAvailable());

    // No sensor is current until the image is taken; then the exposed one is.
    EXPECT_EQ(scanner->GetImage(), nullptr);
    EXPECT_EQ(scanner->GetImageSize(), 0u);
    EXPECT_TRUE(scanner->UpdateImageInfos(true));
    TW_UINT16 u16Width = 0, u16Height = 0;
    ASSERT_TRUE(scanner->GetImageInfo(u16Width, u16Height));
    EXPECT_EQ(u16Width, 64);
    EXPECT_EQ(u16Height, 48);
    EXPECT_EQ(scanner->GetImage(), Device(0)->GetImage());
    EXPECT_EQ(scanner->GetImageSize(), 64u * 48u * 2u);
    EXPECT_TRUE(scanner->IsDevicesImageAvailable());

    // The end of the transfer forgets the image.
    scanner->ResetDevicesImageAvailable();
    EXPECT_FALSE(scanner->IsDevicesImageAvailable());
    EXPECT_EQ(scanner->GetImage(), nullptr);
    EXPECT_FALSE(scanner->GetImageInfo(u16Width, u16Height));
}

// A sensor whose thread ends without an image leaves the wait to the other one, in either order,
// even while that one still reads its image out: its image is taken, and nothing is cancelled under it.
TEST_F(SensorScanTest, ThreadEndingWithoutAnImageLeavesTheWaitToTheOtherSensor)
{
    for (int failing : {0, 1})
    {
        SCOPED_TRACE("failing sensor " + std::to_string(failing));
        const int exposed = 1 - failing;
        const std::size_t logStart = LogText().size();
        StartTwo("fail function=Sensa2_WaitForImage sensor=" + std::to_string(failing) +
                 " text=\"USB transfer aborted\"\n"
                 "delay function=Sensa2_GetImageFile sensor=" +
                 std::to_string(exposed) + " ms=500\n");
        ASSERT_TRUE(scanner->armDevices());
        ASSERT_TRUE(scanner->LaunchAllAcquisitionThreads());
        ASSERT_TRUE(WaitUntil([&] { return !Device(failing)->IsAcquisitionThreadRunning(); }));
        ASSERT_EQ(sim.WaitArmed(exposed, kBoundMs), 1);
        ASSERT_EQ(sim.Expose(exposed), 1);

        bool bCanceled = false;
        EXPECT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
        EXPECT_TRUE(Device(exposed)->IsImageAvailable());
        EXPECT_FALSE(Device(failing)->IsImageAvailable());
        EXPECT_FALSE(Device(exposed)->IsAcquisitionThreadRunning());
        EXPECT_EQ(Devices().size(), 2u) << "no sensor released";
        ASSERT_TRUE(scanner->UpdateImageInfos(true));
        EXPECT_EQ(scanner->GetImage(), Device(exposed)->GetImage());
        const std::string log = LogText().substr(logStart);
        EXPECT_EQ(qvtest::CountLines(
                      log, {"[error]", "run error in Sensa2_WaitForImage: ", "USB transfer aborted"}),
                  1)
            << log;
        EXPECT_EQ(qvtest::CountLines(log, {"did not end within"}), 0) << log;
        scanner.reset();
    }
}

TEST_F(SensorScanTest, EveryThreadEndingWithoutAnImageEndsTheWaitWithFalse)
{
    StartTwo("fail function=Sensa2_GetImageFile sensor=0\n");
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_EQ(sim.Unplug(1), 1);

    bool bCanceled = false;
    EXPECT_FALSE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_FALSE(scanner->IsDevicesImageAvailable());
    EXPECT_FALSE(Device(0)->IsAcquisitionThreadRunning());
    EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
    EXPECT_FALSE(scanner->UpdateImageInfos(true));
    EXPECT_EQ(scanner->GetImage(), nullptr);
}

TEST_F(SensorScanTest, CancelledScanEndsTheWaitWithFalse)
{
    StartTwo();
    ArmAndLaunch();

    // What the dialog's Cancel does: cancel the sensors, then set the flag the wait looks at.
    scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
    EXPECT_FALSE(Device(0)->IsAcquisitionThreadRunning());
    EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
    bool bCanceled = true;
    EXPECT_FALSE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    EXPECT_NE(LogText().find("=> User cancels acquisition"), std::string::npos);
}

// The dialog's events as the wait processes them between its polls: each round runs the next step,
// as a click queued in the dialog is handled at a known point of the wait.
class ScriptedEventRounds : public IDialogNotifications
{
public:
    explicit ScriptedEventRounds(std::vector<std::function<void()>> vecSteps)
        : m_vecSteps(std::move(vecSteps))
    {
    }
    void NotifyXRayCanBeSent(bool) override {}
    void NotifyXferReadyIfNeeded() override {}
    void NotifyIncNbOfImagesAcquired() override {}
    void NotifyEndLastTransfer() override {}
    void NotifyAcquisitionFailed(const std::string&) override {}
    // Called on the application's thread only (the wait's rounds).
    void ProcessAllEvents() override
    {
        if (m_nNext < m_vecSteps.size())
            m_vecSteps[m_nNext++]();
    }
    std::size_t StepsRun() const { return m_nNext; }

private:
    std::vector<std::function<void()>> m_vecSteps;
    std::size_t m_nNext = 0;
};

// The user's cancel once the application knows of an image stops only the sensors still waiting for
// their exposure: an image that a sensor reads out or holds is kept, and the wait still gives it.
// Before any exposure the cancel ends the wait without an image, as it always did.
TEST_F(SensorScanTest, ACancelKeepsTheExposureThatASensorReadsOutOrHolds)
{
    enum class Exposure
    {
        None,       // the cancel comes in the wait's first round, both sensors waiting
        ReadingOut, // sensor A exposed, its read-out held: the cancel in the first round, the
                    // read-out released in the second
        Held        // sensor A's thread has ended with the image: the cancel before the wait
    };
    for (const Exposure exposure : {Exposure::None, Exposure::ReadingOut, Exposure::Held})
    {
        SCOPED_TRACE("exposure " + std::to_string(static_cast<int>(exposure)));
        const std::size_t logStart = LogText().size();
        StartTwo();
        ArmAndLaunch();
        bool bCanceled = false;
        // What the dialog's Cancel does in a transfer (its events not processed here, so that only
        // the wait's own rounds move the script on).
        const auto cancel = [&]
        {
            scanner->CancelAcquisitionAwaitingExposure(false);
            bCanceled = true;
            EXPECT_FALSE(Device(1)->IsAcquisitionThreadRunning());
            EXPECT_EQ(Device(0)->IsAcquisitionThreadRunning(), exposure == Exposure::ReadingOut);
        };
        std::vector<std::function<void()>> vecRounds;
        if (exposure == Exposure::ReadingOut)
        {
            ASSERT_EQ(sim.DelayCall("Sensa2_GetImageFile", 0, 1, SENSA2_INFINITE), 1);
            ASSERT_EQ(sim.Expose(0), 1);
            ASSERT_EQ(sim.WaitBlocked("Sensa2_GetImageFile", 1, kBoundMs), 1);
            EXPECT_TRUE(Device(0)->IsReadingOut());
            vecRounds = {cancel, [&] { EXPECT_EQ(sim.ReleaseCalls(), 1); }};
        }
        else if (exposure == Exposure::Held)
        {
            ASSERT_EQ(sim.Expose(0), 1);
            ASSERT_TRUE(WaitUntil([&] { return !Device(0)->IsAcquisitionThreadRunning(); }));
            EXPECT_FALSE(Device(0)->IsReadingOut());
            cancel();
        }
        else
        {
            vecRounds = {cancel};
        }
        ScriptedEventRounds rounds(vecRounds);
        scanner->Notifications().SetReceiver(&rounds);

        const bool bImage = scanner->WaitForAllAcquisitionThreads(&bCanceled, true);
        scanner->Notifications().RemoveReceiver(&rounds);
        EXPECT_EQ(rounds.StepsRun(), vecRounds.size());
        EXPECT_EQ(bImage, exposure != Exposure::None);
        EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), exposure == Exposure::None ? 2 : 1);
        EXPECT_FALSE(Device(0)->IsAcquisitionThreadRunning());
        EXPECT_EQ(Devices().size(), 2u) << "no sensor released";
        if (exposure != Exposure::None)
        {
            ASSERT_TRUE(scanner->UpdateImageInfos(true));
            EXPECT_EQ(scanner->GetImage(), Device(0)->GetImage());
            EXPECT_EQ(scanner->GetImageSize(), 64u * 48u * 2u);
        }
        const std::string log = LogText().substr(logStart);
        EXPECT_EQ(qvtest::CountLines(log, {"=> User cancels acquisition"}), 1) << log;
        EXPECT_EQ(qvtest::CountLines(log, {"after the exposure: its image is kept"}),
                  exposure == Exposure::None ? 0 : 1)
            << log;
        EXPECT_EQ(qvtest::CountLines(log, {"did not end within"}), 0) << log;
        EXPECT_EQ(qvtest::CountLines(log, {"[error]"}), 0) << log;
        scanner.reset();
    }
}

TEST_F(SensorScanTest, NoSearchWhileTheThreadsOfAScanRun)
{
    StartTwo();
    ArmAndLaunch();

    EXPECT_FALSE(scanner->updateDevicesList());
    EXPECT_EQ(sim.CountCalls("Sensa2_SearchDevices"), 0);
    EXPECT_EQ(sim.CountCalls("Sensa2_CloseDevice"), 0);
    EXPECT_EQ(Devices().size(), 2u);

    scanner->CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
    EXPECT_TRUE(scanner->updateDevicesList());
    EXPECT_EQ(Devices().size(), 2u);
}

TEST_F(SensorScanTest, ReleasingTheSensorsForgetsTheCurrentImage)
{
    StartTwo();
    ArmAndLaunch();
    ASSERT_EQ(sim.Expose(1), 1);
    bool bCanceled = false;
    ASSERT_TRUE(scanner->WaitForAllAcquisitionThreads(&bCanceled, false));
    ASSERT_TRUE(scanner->UpdateImageInfos(true));
    ASSERT_NE(scanner->GetImage(), nullptr);

    // A search that then finds one sensor must not leave index 1 pointing past the list.
    ASSERT_EQ(sim.Unplug(0), 1);
    ASSERT_TRUE(scanner->updateDevicesList());
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(scanner->GetImage(), nullptr);
    EXPECT_EQ(scanner->GetImageSize(), 0u);
    TW_UINT16 u16Width = 0, u16Height = 0;
    EXPECT_FALSE(scanner->GetImageInfo(u16Width, u16Height));
}
