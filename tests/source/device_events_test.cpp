// The sensor's event thread: X-ray and temperature events reach the application's thread, other
// codes are dropped, and the thread ends when the sensor's handle is closed.
#include "tests/support/DeviceFixture.h"

#include "source/SystemBeep.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace
{

using qvtest::DevicePtr;

std::atomic<int> gBeeps{0};
std::thread::id gBeepThread;
void CountBeep()
{
    ++gBeeps;
    gBeepThread = std::this_thread::get_id();
}

class DeviceEvents : public qvtest::DeviceTest
{
protected:
    // Waits while the application's thread processes its events, which delivers the sensor's signals.
    template <typename Condition> bool ProcessEventsUntil(Condition condition)
    {
        return qvtest::WaitFor(
            [&]
            {
                QCoreApplication::processEvents();
                return condition();
            });
    }

    // One sensor, opened, whose event thread waits in the SDK; with `bHoldTheNextEvent` the next event
    // it gets is held there until sim.ReleaseCalls().
    void OpenWithItsEventThread(DevicePtr& device, bool bHoldTheNextEvent = false)
    {
        Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
        device = Open();
        ASSERT_TRUE(device);
        if (bHoldTheNextEvent)
        {
            ASSERT_EQ(sim.DelayCall("Sensa2_GetEvent", 0, 1, SENSA2_INFINITE), 1);
        }
        device->StartThreadXrayDetected();
        ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);
    }

    // Arms the sensor and launches its acquisition thread, which then waits in the SDK for the image.
    void Scan(QuorvikDevice& device)
    {
        ASSERT_TRUE(device.Arm());
        device.PrepareAcquisition();
        ASSERT_TRUE(device.LaunchAcquisitionThread());
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    }

    int argc = 1;
    char arg0[8] = "test";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
};

TEST_F(DeviceEvents, EventCodesReachTheApplicationThread)
{
    SystemBeep::SetSound(&CountBeep);
    Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    device->StartThreadXrayDetected();

    // Codes 1 to 3 are handled, others dropped on the way; the events keep their order, so once the
    // last handled one has arrived every earlier one has been seen.
    for (int code : {0, 1, 4, 2, -1, 3, 7})
        ASSERT_EQ(sim.PushEvent(0, code), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return gBeeps.load() == 2; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(notifications.xrayCannotBeSent.load(), 1);
    EXPECT_EQ(notifications.xrayCanBeSent.load(), 0);
    EXPECT_EQ(gBeeps.load(), 2);
    EXPECT_EQ(notifications.lastThread, std::this_thread::get_id());
    EXPECT_EQ(gBeepThread, std::this_thread::get_id());

    const std::string log = Log();
    for (int code : {1, 2, 3})
        EXPECT_EQ(qvtest::CountLines(log, "Sensa2_GetEvent nCode=" + std::to_string(code)), 1) << code;
    for (int code : {0, 4, -1, 7})
        EXPECT_EQ(qvtest::CountLines(log, "Sensa2_GetEvent nCode=" + std::to_string(code)), 0) << code;
    EXPECT_EQ(qvtest::CountLines(log, "OnXrayEvent SENSA2_EVENT_XRAY_DETECTED"), 1);
    EXPECT_EQ(qvtest::CountLines(log, "OnXrayEvent SENSA2_EVENT_MAX_TEMPERATURE_ALERT"), 1);
    EXPECT_EQ(qvtest::CountLines(log, "OnXrayEvent SENSA2_EVENT_TEMPERATURE_BELOW_MAX"), 1);
}

TEST_F(DeviceEvents, WithoutADialogAnXrayEventOnlyLogs)
{
    routing->SetReceiver(nullptr);
    Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    device->OnXrayEvent(SENSA2_EVENT_XRAY_DETECTED);
    EXPECT_EQ(notifications.xrayCannotBeSent.load(), 0);
    EXPECT_EQ(qvtest::CountLines(Log(), "OnXrayEvent SENSA2_EVENT_XRAY_DETECTED"), 1);
}

// Closing the handle ends the thread's wait in the SDK; destroying the sensor then returns.
TEST_F(DeviceEvents, EventThreadEndsWhenTheHandleCloses)
{
    DevicePtr device;
    ASSERT_NO_FATAL_FAILURE(OpenWithItsEventThread(device));

    ASSERT_EQ(binding.m_Sensa2_CloseDevice(device->GetHandle()), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return sim.CountCalls("Sensa2_GetEvent") == 1; }));
    delete device.release();
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

// The sensor's X-ray as the scan stops: the stop has disarmed the sensor and its thread's wait has
// ended without the image when the SDK reports the X-ray; or the X-ray came before the thread was
// launched, and the stop of a scan that never launched it disarms the sensor. The SDK drops the image
// with the disarm: the log and the standard error say so, once (a second event of the same arming
// adds nothing), naming the sensor by its name and serial number.
class DeviceLostExposure : public DeviceEvents, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DeviceLostExposure, IsToldOnceNamingTheSensor)
{
    const bool bLaunched = GetParam();
    DevicePtr device;
    ASSERT_NO_FATAL_FAILURE(OpenWithItsEventThread(device));
    ASSERT_TRUE(device->Arm());
    int events = 0;
    // One X-ray event, taken in by the event thread, which is back in its wait.
    const auto xray = [&]
    {
        ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_XRAY_DETECTED), 1);
        ++events;
        ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", events));
        ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);
    };
    testing::internal::CaptureStderr();
    if (bLaunched)
    {
        device->PrepareAcquisition();
        ASSERT_TRUE(device->LaunchAcquisitionThread());
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
        EXPECT_TRUE(device->CancelAcquisition(false));
        ASSERT_NO_FATAL_FAILURE(xray());
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE(xray());
        EXPECT_EQ(qvtest::CountLines(Log(), "device SENSA2 Size1 was exposed: its image is read out"), 1);
        EXPECT_TRUE(device->CancelAcquisition(false));
    }
    ASSERT_NO_FATAL_FAILURE(xray());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 1);
    EXPECT_FALSE(device->HasExposureTaken());

    const std::string told = "an exposure of device SENSA2 Size1 (serial number 001AB2FF) came as the scan "
                             "stopped: its image could not be kept";
    EXPECT_EQ(qvtest::CountLines(Log(), {"[warning]", told}), 1) << Log();
    EXPECT_EQ(qvtest::CountLines(errors, told), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(Stops, DeviceLostExposure, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "XrayAfterTheStop" : "XrayBeforeTheLaunch"; });

// The sensor is armed again while an X-ray that no thread has read out is still in the SDK, whose
// arming drops it: said before the arming, once.
TEST_F(DeviceEvents, ArmingAgainOverAnUnreadXrayTellsItLost)
{
    DevicePtr device;
    ASSERT_NO_FATAL_FAILURE(OpenWithItsEventThread(device));
    ASSERT_TRUE(device->Arm());
    ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_XRAY_DETECTED), 1);
    ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", 1));
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);
    ASSERT_TRUE(device->HasXrayUnread());

    testing::internal::CaptureStderr();
    EXPECT_TRUE(device->Arm());
    EXPECT_TRUE(device->Arm());
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string told = "an exposure of device SENSA2 Size1 (serial number 001AB2FF) came as the scan "
                             "stopped: its image could not be kept";
    EXPECT_EQ(qvtest::CountLines(Log(), {"[warning]", told}), 1) << Log();
    EXPECT_EQ(qvtest::CountLines(errors, told), 1) << errors;
    EXPECT_FALSE(device->HasXrayUnread());
}

// X-ray events that lose nothing: the event of an exposure whose image the sensor had read out, held
// until after the image; and the X-ray of an arming that follows a stop. Nothing is told lost, the
// late event exposes no later arming, and the next arming has no event to wait for.
TEST_F(DeviceEvents, LateOrRearmedXraysAreNoLoss)
{
    DevicePtr device;
    ASSERT_NO_FATAL_FAILURE(OpenWithItsEventThread(device, true));
    const auto expose = [&]
    {
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_TRUE(qvtest::WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
        EXPECT_TRUE(device->IsImageAvailable());
    };

    // Read out while its event is held; the event comes after the image, and the next arming is
    // stopped.
    ASSERT_NO_FATAL_FAILURE(Scan(*device));
    ASSERT_NO_FATAL_FAILURE(expose());
    testing::internal::CaptureStderr();
    ASSERT_EQ(sim.ReleaseCalls(), 1);
    ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", 1));
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);
    ASSERT_NO_FATAL_FAILURE(Scan(*device));
    EXPECT_TRUE(device->CancelAcquisition(false));

    // Armed again after that stop, and exposed: its X-ray is this arming's, before or after its image.
    ASSERT_NO_FATAL_FAILURE(Scan(*device));
    ASSERT_NO_FATAL_FAILURE(expose());
    ASSERT_TRUE(sim.WaitForCalls("Sensa2_GetEvent", 2));
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);
    const std::string errors = testing::internal::GetCapturedStderr();

    const std::string log = Log();
    EXPECT_EQ(qvtest::CountLines(log, "came as the scan stopped"), 0) << log;
    EXPECT_EQ(qvtest::CountLines(log, "waits for the X-ray event"), 0) << log;
    EXPECT_EQ(errors, "");
}

// The SDK reads an image out and never hands its X-ray event to the event thread (taken here in its
// place). That event is not owed for ever: the next arming waits for it a moment, then forgets it,
// and that arming's own X-ray exposes the sensor at once, so that no stop drops it.
TEST_F(DeviceEvents, AnXrayEventTheSdkNeverGaveHidesNoLaterXray)
{
    DevicePtr device;
    ASSERT_NO_FATAL_FAILURE(OpenWithItsEventThread(device, true));
    ASSERT_NO_FATAL_FAILURE(Scan(*device));
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
    ASSERT_TRUE(device->IsImageAvailable());
    std::int32_t code = 0;
    ASSERT_EQ(binding.m_Sensa2_GetEvent(device->GetHandle(), &code, 0), 1);
    ASSERT_EQ(code, SENSA2_EVENT_XRAY_DETECTED);
    ASSERT_EQ(sim.ReleaseCalls(), 1);

    ASSERT_NO_FATAL_FAILURE(Scan(*device));
    ASSERT_EQ(sim.PushEvent(0, SENSA2_EVENT_XRAY_DETECTED), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::CountLines(Log(), "Sensa2_GetEvent nCode=1") == 1; }));
    EXPECT_TRUE(device->IsReadingOut());
    EXPECT_TRUE(device->Disarm());
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 0);

    // The image that X-ray announced comes, and is read out.
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
    EXPECT_TRUE(device->IsImageAvailable());
    EXPECT_EQ(qvtest::CountLines(Log(), "never came"), 1) << Log();
}

} // namespace
