// The sensor's event thread: X-ray and temperature events reach the application's thread, other
// codes are dropped, and the thread ends when the sensor's handle is closed.
#include "tests/support/DeviceFixture.h"

#include "source/SystemBeep.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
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
    Start("sensor id=001AB2FF size=64x48 type=6 exposure=manual\n");
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    device->StartThreadXrayDetected();
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 20000), 1);

    ASSERT_EQ(binding.m_Sensa2_CloseDevice(device->GetHandle()), 1);
    ASSERT_TRUE(qvtest::WaitFor([&] { return sim.CountCalls("Sensa2_GetEvent") == 1; }));
    delete device.release();
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

} // namespace
