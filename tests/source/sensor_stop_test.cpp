// Stopping the sensors of a scan when the SDK does not cooperate: a sensor that can be neither
// disarmed nor closed, and one whose disarm fails but whose close works. Every wait is bounded;
// nothing here times anything.
#include "tests/source/SensorSetFixture.h"

#include "source/LeftOpenDevices.h"

#include <QDeadlineTimer>

namespace
{
const char* const kTwoManualSensors = "sensor name=\"Sensor A\" id=000000A1 size=64x48 exposure=manual\n"
                                      "sensor name=\"Sensor B\" id=000000B2 size=80x40 exposure=manual\n";
} // namespace

class SensorStopTest : public SensorSetTest
{
protected:
    void TearDown() override
    {
        scanner.reset();
        // Terminating the SDK closes what it refused to close; every sensor left open then goes.
        if (sim.IsLoaded())
            sim.TerminateLib();
        EXPECT_TRUE(LeftOpenDevices::DeleteEnded(QDeadlineTimer(kBoundMs)));
        SensorSetTest::TearDown();
    }

    void StartTwo(const std::string& strExtra = "")
    {
        Start(kTwoManualSensors + strExtra);
        ASSERT_TRUE(scanner->updateDevicesList());
        ASSERT_EQ(Devices().size(), 2u);
        sim.ClearCallLog();
    }

    QuorvikDevice* Device(std::size_t nIndex) const { return Devices()[nIndex].GetDevice(); }

    void ArmAndLaunch(int nWaiting = 2)
    {
        ASSERT_TRUE(scanner->armDevices());
        scanner->LaunchAllAcquisitionThreads();
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", nWaiting, kBoundMs), 1);
    }
};

// The cancel cannot end the thread of a sensor whose disarm and close both fail: after its bound
// the call returns, that sensor is out of the set and kept until the SDK's termination ends its
// threads, and the other sensor stays usable.
TEST_F(SensorStopTest, ASensorThatCanBeNeitherDisarmedNorClosedIsLeftOpenAndTheOtherStays)
{
    StartTwo("fail function=Sensa2_DisarmDevice sensor=1 count=-1 text=\"disarm refused\"\n"
             "fail function=Sensa2_CloseDevice sensor=1 count=-1 text=\"close refused\"\n");
    ArmAndLaunch();

    scanner->CancelPendingAcquisition(false);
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
