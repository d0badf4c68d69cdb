// The sensor device's scan: arming, the acquisition thread and its image, its failures, the one
// winner among sensors that deliver together, and cancelling and destroying while the thread runs.
#include "source/AcquisitionScan.h"
#include "source/SensorResolution.h"
#include "tests/support/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{

using qvtest::DevicePtr;
using qvtest::WaitFor;

// One sensor of 64 x 48 that exposes only when the test says so.
const char* const kOneSensor = "sensor id=001AB2FF size=64x48 type=6 exposure=manual\n";
const char* const kTwoSensors = "sensor id=00000001 size=64x48 type=6 exposure=manual\n"
                                "sensor id=00000002 size=64x48 type=6 exposure=manual\n";

class DeviceAcquisition : public qvtest::DeviceTest
{
protected:
    // Arms the sensor and starts its thread, which waits in the SDK for the exposure.
    void ArmAndLaunch(QuorvikDevice& device)
    {
        ASSERT_TRUE(device.Arm());
        device.PrepareAcquisition();
        device.LaunchAcquisitionThread();
    }

    // A whole scan of sensor 0, ended by its exposure.
    void Scan(QuorvikDevice& device)
    {
        ArmAndLaunch(device);
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_TRUE(WaitFor([&] { return !device.IsAcquisitionThreadRunning(); }));
    }
};

TEST_F(DeviceAcquisition, ArmWaitImageAndDisarm)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetSerialNumber(), "001AB2FF");

    Scan(*device);
    EXPECT_TRUE(device->IsImageAvailable());
    ASSERT_NE(device->GetImage(), nullptr);
    EXPECT_EQ(notifications.xferReady.load(), 1);
    // The synthetic image is 12-bit data: some sample is above 0, none above 4095.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(device->GetImage());
    std::uint16_t maximum = 0;
    for (int i = 0; i < 64 * 48; ++i)
        maximum = std::max(maximum, samples[i]);
    EXPECT_GT(maximum, 0);
    EXPECT_LE(maximum, 4095);

    // The delivered sensor is no longer armed: disarming asks nothing of the SDK.
    sim.ClearCallLog();
    EXPECT_TRUE(device->Disarm());
    EXPECT_FALSE(device->IsImageAvailable());
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 0);

    // An armed one is disarmed in the SDK.
    ASSERT_TRUE(device->Arm());
    EXPECT_TRUE(device->Disarm());
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 1);

    // A refused arming leaves the sensor unarmed.
    ASSERT_EQ(sim.FailCall("Sensa2_ArmDevice", 0, 1, "arm refused"), 1);
    EXPECT_FALSE(device->Arm());
    sim.ClearCallLog();
    EXPECT_TRUE(device->Disarm());
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 0);
    EXPECT_EQ(qvtest::CountLines(Log(), "arm refused"), 1);
}

// Each failing step ends the thread without an image and without transfer-ready, and tells the
// dialog and the standard error stream its error text; the image of an earlier scan stays held unless the
// fetch into its replacement failed.
TEST_F(DeviceAcquisition, RunFailures)
{
    struct Case
    {
        const char* function;
        bool bPreviousImageKept;
    };
    const Case cases[] = {
        {"Sensa2_WaitForImage", true},
        {"Sensa2_GetImageFileSize", true},
        {"Sensa2_GetImageFile", false},
    };
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        Scan(*device);
        const char* previous = device->GetImage();
        ASSERT_NE(previous, nullptr);
        const int xferReadyBefore = notifications.xferReady.load();

        ASSERT_EQ(sim.FailCall(c.function, 0, 1, "scripted failure"), 1);
        testing::internal::CaptureStderr();
        ArmAndLaunch(*device);
        sim.Expose(0); // after a failed wait the exposure stays uncollected
        ASSERT_TRUE(WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
        const std::string strErr = testing::internal::GetCapturedStderr();
        EXPECT_NE(strErr.find(std::string("run error in ") + c.function + ": "), std::string::npos) << strErr;
        EXPECT_FALSE(device->IsImageAvailable());
        EXPECT_EQ(device->GetImage(), c.bPreviousImageKept ? previous : nullptr);
        EXPECT_EQ(notifications.xferReady.load(), xferReadyBefore);
        EXPECT_EQ(qvtest::CountLines(Log(), std::string(" run error in ") + c.function + ": "), 1);
        const std::vector<std::string> failures = notifications.Failures();
        ASSERT_FALSE(failures.empty());
        EXPECT_NE(failures.back().find(std::string("run error in ") + c.function + ": "), std::string::npos);
        EXPECT_NE(failures.back().find("scripted failure"), std::string::npos) << failures.back();
        device->CancelAcquisition(false);
    }
    EXPECT_EQ(notifications.Failures().size(), std::size(cases));
}

// An unplugged sensor ends its waiting thread with the SDK's text, told to the dialog once, also
// when another sensor has already delivered the scan's image: the dialog keeps it for the scan's end.
TEST_F(DeviceAcquisition, AnUnpluggedSensorTellsItsFailure)
{
    Start(kTwoSensors);
    DevicePtr first = Open(0);
    DevicePtr second = Open(1);
    ASSERT_TRUE(first && second);

    // One scan of both: the second delivers, then the first is unplugged.
    // One scan of the two, as their sensor set shares it.
    const auto scan = std::make_shared<AcquisitionScan>();
    first->SetScan(scan);
    second->SetScan(scan);
    ASSERT_TRUE(first->Arm() && second->Arm());
    scan->Open();
    ASSERT_TRUE(first->LaunchAcquisitionThread() && second->LaunchAcquisitionThread());
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(sim.Expose(1), 1);
    ASSERT_TRUE(WaitFor([&] { return !second->IsAcquisitionThreadRunning(); }));
    ASSERT_TRUE(second->IsImageAvailable());
    ASSERT_EQ(sim.Unplug(0), 1);
    ASSERT_TRUE(WaitFor([&] { return notifications.Failures().size() == 1; }));
    EXPECT_FALSE(first->IsAcquisitionThreadRunning());
    EXPECT_TRUE(second->IsImageAvailable());

    // The next scan of the second alone, which is unplugged while it waits.
    second->ResetImageAvailable();
    ArmAndLaunch(*second);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    ASSERT_EQ(sim.Unplug(1), 1);
    ASSERT_TRUE(WaitFor([&] { return notifications.Failures().size() == 2; }));
    for (const std::string& failure : notifications.Failures())
    {
        EXPECT_NE(failure.find("run error in Sensa2_WaitForImage: "), std::string::npos) << failure;
        EXPECT_NE(failure.find("device disconnected"), std::string::npos) << failure;
    }
}

// The dialog that learns of a failure asks whether a sensor still waits: the failing thread must no
// longer count as one by then, or the dialog would wait for it for ever.
TEST_F(DeviceAcquisition, AFailureIsToldOnceItsThreadNoLongerCountsAsRunning)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    std::atomic<int> runningWhenTold{-1};
    notifications.onFailure = [&] { runningWhenTold = device->IsAcquisitionThreadRunning() ? 1 : 0; };
    ArmAndLaunch(*device);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    ASSERT_EQ(sim.Unplug(0), 1);
    ASSERT_TRUE(WaitFor([&] { return !notifications.Failures().empty(); }));
    EXPECT_EQ(runningWhenTold.load(), 0);
}

// Sizes the SDK may report that cannot hold the whole image.
int gReportedSize = 0;
int ReportSize(void*, int* size)
{
    *size = gReportedSize;
    return 1;
}

TEST_F(DeviceAcquisition, ImageSizeBelowTheImageIsAnError)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    binding.m_Sensa2_GetImageFileSize = &ReportSize;
    for (int size : {0, -2, 64 * 48 * 2 - 1})
    {
        SCOPED_TRACE(size);
        gReportedSize = size;
        sim.ClearCallLog();
        Scan(*device);
        EXPECT_FALSE(device->IsImageAvailable());
        EXPECT_EQ(device->GetImage(), nullptr);
        EXPECT_EQ(sim.CountCalls("Sensa2_GetImageFile"), 0);
    }
    gReportedSize = 64 * 48 * 2;
    Scan(*device);
    EXPECT_TRUE(device->IsImageAvailable());
    EXPECT_EQ(notifications.xferReady.load(), 1);
}

// Two sensors of one scan exposed at once: one transfer-ready, and both images kept, numbered in the
// order they came (the second serves the next transfer).
TEST_F(DeviceAcquisition, TwoSensorsDeliveringTogetherAnnounceOnceAndKeepBothImages)
{
    Start(kTwoSensors);
    DevicePtr first = Open(0);
    DevicePtr second = Open(1);
    ASSERT_TRUE(first && second);
    const auto scan = std::make_shared<AcquisitionScan>();
    first->SetScan(scan);
    second->SetScan(scan);
    for (int round = 1; round <= 50; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(first->Arm() && second->Arm());
        scan->Open();
        first->LaunchAcquisitionThread();
        second->LaunchAcquisitionThread();
        // Both threads wait in the SDK; both exposures follow at once.
        ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_EQ(sim.Expose(1), 1);
        ASSERT_TRUE(WaitFor(
            [&] { return !first->IsAcquisitionThreadRunning() && !second->IsAcquisitionThreadRunning(); }));

        EXPECT_TRUE(first->IsImageAvailable());
        EXPECT_TRUE(second->IsImageAvailable());
        EXPECT_NE(first->GetImage(), nullptr);
        EXPECT_NE(second->GetImage(), nullptr);
        EXPECT_NE(first->GetImageOrder(), second->GetImageOrder());
        EXPECT_EQ(notifications.xferReady.load(), round);
        first->ResetImageAvailable();
        second->ResetImageAvailable();
    }
}

// Once the scan is closed (the series is over, the application ends the acquisition), an image still
// read out is dropped with a warning that names the sensor and says why; nothing is announced.
TEST_F(DeviceAcquisition, AnImageReadOutAfterTheScanClosedIsDroppedWithAWarning)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    const auto scan = std::make_shared<AcquisitionScan>();
    device->SetScan(scan);
    ASSERT_EQ(sim.DelayCall("Sensa2_GetImageFile", 0, 1, SENSA2_INFINITE), 1);
    ASSERT_TRUE(device->Arm());
    scan->Open();
    ASSERT_TRUE(device->LaunchAcquisitionThread());
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetImageFile", 1, 20000), 1);
    EXPECT_TRUE(device->IsReadingOut());
    EXPECT_TRUE(device->HasExposureTaken());

    scan->Close("because the application ended the acquisition");
    ASSERT_EQ(sim.ReleaseCalls(), 1);
    ASSERT_TRUE(WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
    EXPECT_FALSE(device->IsImageAvailable());
    EXPECT_FALSE(device->HasExposureTaken());
    EXPECT_EQ(device->GetImage(), nullptr);
    EXPECT_EQ(notifications.xferReady.load(), 0);
    EXPECT_EQ(qvtest::CountLines(Log(), {"[warning]", "an exposed image of device ",
                                         "is dropped because the application ended the acquisition"}),
              1);
}

// A sensor that has delivered is no longer armed, yet its thread may still be fetching the image:
// cancelling waits for it, so nothing reads or releases the image while the thread writes it.
TEST_F(DeviceAcquisition, CancelWaitsForTheThreadStillFetchingTheImage)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    ASSERT_EQ(sim.DelayCall("Sensa2_GetImageFile", 0, 1, 300), 1);
    ArmAndLaunch(*device);
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(WaitFor([&] { return sim.CountCalls("Sensa2_GetImageFileSize") == 1; }));

    device->CancelAcquisition(false);
    EXPECT_FALSE(device->IsAcquisitionThreadRunning());
    EXPECT_EQ(sim.CountCalls("Sensa2_GetImageFile"), 1);
    EXPECT_TRUE(device->IsImageAvailable());
    EXPECT_NE(device->GetImage(), nullptr);
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 0);
}

TEST_F(DeviceAcquisition, CancelDisarmsAndWaitsForTheThread)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);

    // Armed, thread never started: disarmed, nothing to wait for.
    ASSERT_TRUE(device->Arm());
    device->CancelAcquisition(false);
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 1);

    // Armed and waiting: the disarm ends the thread's wait, without an image.
    ArmAndLaunch(*device);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    testing::internal::CaptureStderr();
    device->CancelAcquisition(true);
    const std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(device->IsAcquisitionThreadRunning());
    EXPECT_FALSE(device->IsImageAvailable());
    EXPECT_EQ(sim.CountCalls("Sensa2_DisarmDevice"), 2);
    // The failed wait is the cancel's own doing: no failure of the scan, nothing on the standard
    // error stream, and a log line that is no error.
    EXPECT_TRUE(notifications.Failures().empty());
    EXPECT_EQ(strErr, "");
    const std::string log = Log();
    EXPECT_EQ(qvtest::CountLines(log, {" run error in Sensa2_WaitForImage: ", "acquisition cancelled"}), 1)
        << log;
    EXPECT_EQ(qvtest::CountLines(log, {"[error]", "acquisition cancelled"}), 0) << log;
}

// A sensor that refuses to disarm would leave its thread waiting for an exposure that may never
// come: cancelling closes the handle, which ends the wait, and the sensor is left without one.
TEST_F(DeviceAcquisition, CancelAfterAFailedDisarmClosesTheHandleAndWaits)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    ArmAndLaunch(*device);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    ASSERT_EQ(sim.FailCall("Sensa2_DisarmDevice", 0, 1, "disarm refused"), 1);

    device->CancelAcquisition(false);
    EXPECT_FALSE(device->IsAcquisitionThreadRunning());
    EXPECT_FALSE(device->IsImageAvailable());
    EXPECT_EQ(device->GetHandle(), nullptr);
    EXPECT_EQ(sim.OpenHandleCount(), 0);
    EXPECT_FALSE(device->Arm());
    EXPECT_TRUE(notifications.Failures().empty());
}

// Destroying a sensor whose thread is still fetching its image waits for the thread: a QThread
// destroyed while it runs would abort the process.
TEST_F(DeviceAcquisition, DestructionWaitsForTheAcquisitionThread)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    ASSERT_EQ(sim.DelayCall("Sensa2_GetImageFile", 0, 1, 300), 1);
    ArmAndLaunch(*device);
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(WaitFor([&] { return sim.CountCalls("Sensa2_GetImageFileSize") == 1; }));
    device.reset();
    EXPECT_EQ(sim.CountCalls("Sensa2_GetImageFile"), 1);
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

// The launch waits for the last thread (bounded), then refuses: the caller learns that this sensor
// has no thread for the scan.
TEST_F(DeviceAcquisition, LaunchWhileTheThreadRunsIsRefused)
{
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    ArmAndLaunch(*device);
    EXPECT_FALSE(device->LaunchAcquisitionThread());
    EXPECT_EQ(qvtest::CountLines(Log(), "WaitForLastThread acquisition thread still running"), 1);
    ASSERT_EQ(sim.Expose(0), 1);
    ASSERT_TRUE(WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
    EXPECT_EQ(sim.CountCalls("Sensa2_WaitForImage"), 1);
}

// A binning change halves or doubles the sensor's size and resolution; the kept image keeps the size
// and resolution it was taken at, whether the change comes after the image or while the sensor waits
// armed, so nothing ever reads the image as larger than its buffer (ASan checks the read below).
TEST_F(DeviceAcquisition, TheImageKeepsTheSizeItWasTakenAtWhenTheBinningChanges)
{
    struct Case
    {
        int nBinningAtArming;
        int nBinningAfter;
        bool bWhileArmed;
        unsigned nWidth; // the image's, as described
        unsigned nHeight;
    };
    const Case cases[] = {
        {1, 0, false, 32, 24},
        {0, 1, false, 64, 48},
        {1, 0, true, 32, 24},
        {0, 1, true, 64, 48},
    };
    Start(kOneSensor);
    DevicePtr device = Open();
    ASSERT_TRUE(device);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.nBinningAtArming << " to " << c.nBinningAfter
                                          << (c.bWhileArmed ? " while armed" : " after the image"));
        _tDeviceParameters parameters{};
        parameters.Binning = c.nBinningAtArming;
        ASSERT_TRUE(device->SetParameters(parameters, true));
        ArmAndLaunch(*device);
        parameters.Binning = c.nBinningAfter;
        if (c.bWhileArmed)
        {
            ASSERT_TRUE(device->SetParameters(parameters, true));
        }
        ASSERT_EQ(sim.Expose(0), 1);
        ASSERT_TRUE(WaitFor([&] { return !device->IsAcquisitionThreadRunning(); }));
        if (!c.bWhileArmed)
        {
            ASSERT_TRUE(device->SetParameters(parameters, true));
        }
        EXPECT_EQ(device->GetWidth(), c.nBinningAfter == 1 ? 32 : 64);
        EXPECT_EQ(device->GetResolution(), SensorResolutionDpi(c.nBinningAfter));

        // A smaller image than the scan expects is refused by the size check; any other is kept.
        const bool bKept = !(c.bWhileArmed && c.nBinningAfter == 1 && c.nBinningAtArming == 0);
        ASSERT_EQ(device->IsImageAvailable(), bKept);
        if (!bKept)
            continue;
        const DeviceImage image = device->GetDeviceImage();
        EXPECT_EQ(image.m_nWidth, c.nWidth);
        EXPECT_EQ(image.m_nHeight, c.nHeight);
        EXPECT_EQ(device->GetImageWidth(), c.nWidth);
        EXPECT_EQ(device->GetImageHeight(), c.nHeight);
        EXPECT_EQ(device->GetImageResolution(), SensorResolutionDpi(c.nBinningAtArming));
        ASSERT_EQ(image.m_nBytes, std::size_t(2) * c.nWidth * c.nHeight);
        unsigned sum = 0;
        for (std::size_t i = 0; i < image.m_nBytes; ++i)
            sum += static_cast<unsigned char>(image.m_pData[i]);
        EXPECT_GT(sum, 0u);
        device->ResetImageAvailable();
    }
}

} // namespace
