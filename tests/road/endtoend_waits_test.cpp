// The wait for the image through whole acquisitions without the dialog: two sensors, one of which
// fails while the other is then exposed; an end of transfer before the exposure; what a cancel and a
// real failure print on the standard error stream.
#include "tests/support/EndToEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{

using qvtest::CountLines;
using qvtest::Pixels;

// Two sensors of different sizes, so that the image tells which one delivered it.
const char* const kSensorLines[] = {
    "sensor name=\"Sensor A\" id=000000A1 size=150x200 type=6 exposure=manual\n",
    "sensor name=\"Sensor B\" id=000000B2 size=120x160 type=6 exposure=manual\n",
};
const char* const kSensorNames[] = {"Sensor A", "Sensor B"};
// As the warnings about a sensor's images name it.
const char* const kNamesAndSerials[] = {"Sensor A (serial number 000000A1)",
                                        "Sensor B (serial number 000000B2)"};
const int kWidths[] = {150, 120};
const int kHeights[] = {200, 160};

class EndToEndWaits : public qvtest::EndToEndTest
{
protected:
    std::string Scenario() const override { return m_Scenario; }
    void SetUp() override {}

    // The set-up with the two sensors and the extra lines, the source's log switched on.
    void Start(const std::string& extra = std::string())
    {
        m_Scenario = std::string(kSensorLines[0]) + kSensorLines[1] + extra;
        EndToEndTest::SetUp();
        m_Folder.EnableLog();
    }

    // Closes every application: the last close destroys the logger, which writes out every entry.
    std::string LogAfterClosing()
    {
        for (TW_UINT32 app : m_Opened)
            Release(app);
        m_Opened.clear();
        return qvtest::ReadTextFile(m_Folder.LogPath());
    }

    // One native transfer, whose image must be the sensor's (its size tells), then its MSG_ENDXFER,
    // which must leave `pending` transfers.
    void TransferFrom(TW_UINT32 app, int sensor, int pending)
    {
        Pixels got;
        ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, kWidths[sensor]);
        EXPECT_EQ(got.height, kHeights[sensor]);
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, pending);
    }

    // An application enabled for two images, whose sensor A's wait fails once and then its disarm
    // (`disarmFailures` times, -1: always); B, still waiting, is then exposed.
    void EnableWithSensorAFailed(int disarmFailures, TW_UINT32& app)
    {
        Start("fail function=Sensa2_WaitForImage sensor=0 count=1 text=\"USB pipe stalled\"\n"
              "fail function=Sensa2_DisarmDevice sensor=0 count=" +
              std::to_string(disarmFailures) + " text=\"USB pipe stalled\"\n");
        app = OpenApplication();
        ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
        Enable(app);
        ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_WaitForImage", 1)); // A's, failed
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(1), 1);
    }

    // No sensor armed, no acquisition thread waiting in the SDK.
    bool NothingArmed()
    {
        return m_Sim.WaitArmed(0, 0) == 0 && m_Sim.WaitArmed(1, 0) == 0 &&
               m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 0) == 0;
    }

    std::string m_Scenario;
};

// One sensor's wait ends without an image (unplugged, or the SDK's wait fails); the other is exposed
// afterwards, and its image is still read out when the application asks for it. The wait goes on for
// it: the application gets its image, and the failed sensor's own error is in the log.
TEST_F(EndToEndWaits, OneSensorFailsTheOtherIsExposedAndItsImageIsDelivered)
{
    struct Case
    {
        int failing; // the sensor that fails; the other one is exposed
        bool unplug; // unplugged while it waits, else its SDK wait fails at once
        const char* sdkText;
    };
    const Case cases[] = {
        {0, true, "device disconnected"},
        {1, true, "device disconnected"},
        {0, false, "USB transfer aborted"},
        {1, false, "USB transfer aborted"},
    };
    for (const Case& c : cases)
    {
        const int exposed = 1 - c.failing;
        const std::string what = std::string(kSensorNames[c.failing]) +
                                 (c.unplug ? " unplugged, " : " wait failed, ") + kSensorNames[exposed] +
                                 " exposed";
        SCOPED_TRACE(what);
        // The exposed sensor's image takes a while to read out: the wait must not stop it meanwhile.
        std::string extra =
            "delay function=Sensa2_GetImageFile sensor=" + std::to_string(exposed) + " count=1 ms=500\n";
        if (!c.unplug)
            extra += "fail function=Sensa2_WaitForImage sensor=" + std::to_string(c.failing) +
                     " count=1 text=\"" + c.sdkText + "\"\n";
        Start(extra);
        const TW_UINT32 app = OpenApplication();
        Enable(app);
        if (c.unplug)
        {
            ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
            ASSERT_EQ(m_Sim.Unplug(c.failing), 1);
        }
        // The failed sensor's wait has returned; the other still waits, armed.
        ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_WaitForImage", 1));
        ASSERT_EQ(m_Sim.WaitArmed(exposed, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(exposed), 1);

        TW_IMAGEINFO info{};
        ASSERT_EQ(ImageInfo(app, info), TWRC_SUCCESS) << "condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(info.ImageWidth, kWidths[exposed]);
        EXPECT_EQ(info.ImageLength, kHeights[exposed]);
        ASSERT_NO_FATAL_FAILURE(TransferFrom(app, exposed, 0));
        EXPECT_TRUE(NothingArmed());

        const std::string log = LogAfterClosing();
        EXPECT_EQ(
            CountLines(log, {"[error]",
                             std::string(" run error in Sensa2_WaitForImage: ") + kSensorNames[c.failing],
                             c.sdkText}),
            1)
            << log;
        // The exposed sensor was neither cancelled nor released.
        EXPECT_EQ(CountLines(log, {"did not end within"}), 0) << log;
        EXPECT_EQ(CountLines(log, {"could not be stopped"}), 0) << log;
        EXPECT_EQ(CountLines(log, {"WaitForImage => Error"}), 0) << log;
    }
}

// Every sensor ends without an image: the wait ends once the last one has, with the acquisition
// error, and the end of the transfer drops the series.
TEST_F(EndToEndWaits, EverySensorFailingEndsTheWaitInTheAcquisitionError)
{
    Start("fail function=Sensa2_WaitForImage sensor=1 count=1 text=\"USB transfer aborted\"\n");
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_WaitForImage", 1));
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    ASSERT_EQ(m_Sim.Unplug(0), 1);
    TW_IMAGEINFO info{};
    EXPECT_EQ(ImageInfo(app, info), TWRC_FAILURE);
    EXPECT_EQ(m_Manager.ConditionCode(app), TWCC_OPERATIONERROR);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(
        CountLines(log, {"[error]", " run error in Sensa2_WaitForImage: Sensor A", "device disconnected"}), 1)
        << log;
    EXPECT_EQ(
        CountLines(log, {"[error]", " run error in Sensa2_WaitForImage: Sensor B", "USB transfer aborted"}),
        1)
        << log;
}

// The application ends the transfer in state 6 before any exposure (it skips an image): the count
// goes down by one, the sensors stay armed with the acquisition that already waits (no second
// arming collides with it), and the next exposure is the next image. When the count reaches 0 this
// way the acquisition is stopped: nothing stays armed in state 5.
TEST_F(EndToEndWaits, AnEndOfTransferBeforeTheExposureKeepsTheSensorsArmedForTheNextImage)
{
    Start();
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);

    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 1);
    EXPECT_TRUE(IsXferReady(app));
    EXPECT_EQ(m_Sim.WaitArmed(0, 0), 1);
    EXPECT_EQ(m_Sim.WaitArmed(1, 0), 1);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "armed once each, not again";
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_DisarmDevice"), 0);

    ASSERT_EQ(m_Sim.Expose(1), 1);
    Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
    EXPECT_EQ(got.width, kWidths[1]);
    EXPECT_EQ(got.height, kHeights[1]);
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_TRUE(NothingArmed());
    ASSERT_EQ(Disable(app), TWRC_SUCCESS);

    // Both images skipped before any exposure: the series ends, and its acquisition with it.
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 1);
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_TRUE(NothingArmed());
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(CountLines(log, {"Arm error"}), 0) << log;
    EXPECT_EQ(CountLines(log, {"re-arming failed"}), 0) << log;
}

// The source stopping its own sensors (the sensor that lost the scan, the reset that ends a series)
// is no failure: nothing on the standard error stream, nothing logged as an error. A sensor that is
// unplugged while it waits still says why on both.
TEST_F(EndToEndWaits, ANormalCancelPrintsNoRunErrorARealFailureDoes)
{
    Start();
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);

    testing::internal::CaptureStderr();
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);
    Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    ASSERT_EQ(xfers.Count, 1);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
    ASSERT_EQ(Disable(app), TWRC_SUCCESS);
    const std::string normal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(normal.find("acquisition cancelled"), std::string::npos) << normal;
    EXPECT_EQ(normal.find("run error"), std::string::npos) << normal;

    testing::internal::CaptureStderr();
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(m_Sim.Unplug(0), 1);
    ASSERT_EQ(m_Sim.Unplug(1), 1);
    TW_IMAGEINFO info{};
    EXPECT_EQ(ImageInfo(app, info), TWRC_FAILURE);
    const std::string failed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(failed, {"run error in Sensa2_WaitForImage: ", "device disconnected"}), 2) << failed;

    const std::string log = LogAfterClosing();
    EXPECT_EQ(CountLines(log, {"[error]", "acquisition cancelled"}), 0) << log;
    EXPECT_EQ(CountLines(log, {"[error]", "run error in Sensa2_WaitForImage: ", "device disconnected"}), 2)
        << log;
}

// Two sensors exposed close together: sensor A first, whose read-out is long (held here until the
// test lets it go), then sensor B, whose image is read out first. No read-out is stopped and B's image
// is not held back: it is the first image, and A's serves the next transfer (its transfer-ready was
// the series' own). Without a transfer left for A's image (a series of one) it is dropped with a
// warning that names the sensor, never silently, and nothing is stopped under it.
TEST_F(EndToEndWaits, AnImageReadOutAfterTheFirstServesTheNextTransferOrIsDroppedWithAWarning)
{
    for (const int count : {2, 1})
    {
        SCOPED_TRACE("a series of " + std::to_string(count));
        Start();
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetImageFile", 0, 1, SENSA2_INFINITE), 1);
        const TW_UINT32 app = OpenApplication();
        ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, count), TWRC_SUCCESS);
        Enable(app);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 1, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(1), 1);

        Pixels got;
        ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, kWidths[1]);
        EXPECT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 1, 0), 1) << "A's read-out still runs";
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, count - 1);
        EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "nothing armed again before A's image";
        EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
        if (count == 2)
        {
            EXPECT_TRUE(IsXferReady(app));
            got = Pixels{};
            ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
            EXPECT_EQ(got.width, kWidths[0]);
            EXPECT_EQ(got.height, kHeights[0]);
            ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
            EXPECT_EQ(xfers.Count, 0);
        }
        ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 2));
        EXPECT_TRUE(NothingArmed());
        EXPECT_EQ(Disable(app), TWRC_SUCCESS);

        const std::string log = LogAfterClosing();
        EXPECT_EQ(CountLines(log, {"[warning]", "an exposed image of device Sensor A (serial "
                                                "number 000000A1) is dropped because no "
                                                "transfer is left for it"}),
                  count == 1 ? 1 : 0)
            << log;
        EXPECT_EQ(CountLines(log, {"did not end within"}), 0) << log;
        EXPECT_EQ(CountLines(log, {"could not be stopped"}), 0) << log;
        EXPECT_EQ(CountLines(log, {"invalid handle"}), 0) << log;
    }
}

// Both sensors are exposed, A first, but A's acquisition thread is late into its wait (held before it
// until the test lets it go): the SDK has reported A's X-ray, so A was exposed, and the image B reads
// out first must not stop it. Nothing is armed again (which would expose the patient a second time):
// A's image, once its thread gets it, serves the next transfer.
TEST_F(EndToEndWaits, ASensorExposedBeforeItsThreadWaitsIsNotStoppedByAnotherImage)
{
    Start();
    ASSERT_EQ(m_Sim.DelayCall("Sensa2_WaitForImage", 0, 1, SENSA2_INFINITE), 1);
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);
    // A's event thread has fetched the X-ray event and is back waiting for the next one: the source
    // has taken the exposure in.
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetEvent", 1));
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetEvent", 2, 20000), 1);
    ASSERT_EQ(m_Sim.Expose(1), 1);

    ASSERT_NO_FATAL_FAILURE(TransferFrom(app, 1, 1));
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "nothing armed again before A's image";
    EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
    ASSERT_NO_FATAL_FAILURE(TransferFrom(app, 0, 0));
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "each sensor armed once";
    EXPECT_TRUE(NothingArmed());
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(CountLines(log, {"is dropped"}), 0) << log;
    EXPECT_EQ(CountLines(log, {"[error]", "run error"}), 0) << log;
}

// Two sensors exposed in a series of two; the first image is transferred while the other sensor still
// reads its image out, kept for the next transfer. That read-out then fails (the sensor is unplugged):
// the sensor that delivered is armed again, and its next exposure serves the transfer. Either sensor
// may be the one that fails.
TEST_F(EndToEndWaits, AKeptReadOutThatFailsLeavesTheTransferToTheOtherSensor)
{
    for (const int failing : {0, 1})
    {
        const int other = 1 - failing;
        SCOPED_TRACE(std::string("failing: ") + kSensorNames[failing]);
        Start();
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetImageFile", failing, 1, SENSA2_INFINITE), 1);
        const TW_UINT32 app = OpenApplication();
        ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 2), TWRC_SUCCESS);
        Enable(app);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(failing), 1);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 1, 20000), 1);
        ASSERT_EQ(m_Sim.Expose(other), 1);

        ASSERT_NO_FATAL_FAILURE(TransferFrom(app, other, 1));
        EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "nothing armed again during the read-out";

        // Armed again, the other sensor is exposed at once.
        ASSERT_EQ(m_Sim.SetExposureDelay(other, 0), 1);
        ASSERT_EQ(m_Sim.Unplug(failing), 1);
        EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
        ASSERT_NO_FATAL_FAILURE(TransferFrom(app, other, 0));
        EXPECT_EQ(Disable(app), TWRC_SUCCESS);

        const std::string log = LogAfterClosing();
        EXPECT_EQ(CountLines(log, {"[error]", std::string("run error in Sensa2_GetImageFile: ") +
                                                  kSensorNames[failing]}),
                  1)
            << log;
        EXPECT_EQ(CountLines(log, {"[warning]", std::string("the exposure awaited is lost with device ") +
                                                    kNamesAndSerials[failing] + ": "}),
                  1)
            << log;
    }
}

// Sensor B refuses its arming, and sensor A, armed alone, is unplugged before any X-ray: the
// transfer's wait ends without an image, and B is armed again for it. No exposure was lost, and the
// warning says none was: nothing to name.
TEST_F(EndToEndWaits, ASensorUnpluggedBeforeItsXrayLeavesTheTransferToTheIdleOne)
{
    Start("fail function=Sensa2_ArmDevice sensor=1 count=1 text=\"USB pipe stalled\"\n");
    const TW_UINT32 app = OpenApplication();
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    ASSERT_EQ(m_Sim.Unplug(0), 1);
    std::atomic<bool> bExposed{false};
    std::thread exposer([&] { bExposed = m_Sim.WaitArmed(1, 20000) == 1 && m_Sim.Expose(1) == 1; });
    TransferFrom(app, 1, 0);
    exposer.join();
    EXPECT_TRUE(bExposed);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(CountLines(log, {"[warning]", "no armed sensor can deliver the image awaited: the other "
                                            "sensors are armed again for this transfer"}),
              1)
        << log;
    EXPECT_EQ(CountLines(log, {"the exposure awaited is lost"}), 0) << log;
}

// A sensor whose wait failed and whose disarm failed too may still be armed in the SDK. When the
// disarm goes through at the next arming, the sensor stays out of the later scans; when it still
// fails, the log says why the sensor's image is still waited for, and an exposure it then takes is
// delivered, not lost.
TEST_F(EndToEndWaits, ASensorThatFailedStaysOutOrTheLogSaysWhyItsImageIsStillAwaited)
{
    for (const int disarmFailures : {1, -1})
    {
        const bool bStaysArmed = disarmFailures == -1;
        SCOPED_TRACE(bStaysArmed ? "its disarm always fails" : "its disarm fails once");
        TW_UINT32 app = 0;
        ASSERT_NO_FATAL_FAILURE(EnableWithSensorAFailed(disarmFailures, app));
        ASSERT_NO_FATAL_FAILURE(TransferFrom(app, 1, 1));

        ASSERT_EQ(m_Sim.WaitArmed(1, 20000), 1);
        if (bStaysArmed)
        {
            // Still armed in the SDK, and its thread waits: its exposure is the next image.
            ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
            ASSERT_EQ(m_Sim.Expose(0), 1);
        }
        else
        {
            EXPECT_EQ(m_Sim.WaitArmed(0, 0), 0) << "A is no longer armed";
            EXPECT_EQ(m_Sim.Expose(0), 0);
            ASSERT_EQ(m_Sim.Expose(1), 1);
        }
        ASSERT_NO_FATAL_FAILURE(TransferFrom(app, bStaysArmed ? 0 : 1, 0));
        EXPECT_EQ(Disable(app), TWRC_SUCCESS);

        const std::string log = LogAfterClosing();
        EXPECT_EQ(CountLines(log, {"device Sensor A failed earlier: left out"}), bStaysArmed ? 0 : 1) << log;
        EXPECT_EQ(CountLines(log, {"[warning]", "device Sensor A failed earlier and cannot be disarmed",
                                   "its image is still waited for"}),
                  bStaysArmed ? 1 : 0)
            << log;
        EXPECT_EQ(CountLines(log, {"[error]", "run error in Sensa2_WaitForImage: Sensor A"}), 1) << log;
    }
}

// A sensor whose wait failed and whose disarm failed once stays armed in the SDK; it is exposed while
// no scan runs (after the other sensor's image, before the end of its transfer). The next arming does
// not disarm it, which would drop that exposure: its thread reads the image out, and it serves the
// next transfer.
TEST_F(EndToEndWaits, AFailedSensorExposedBetweenScansIsReadOutNotDisarmed)
{
    TW_UINT32 app = 0;
    ASSERT_NO_FATAL_FAILURE(EnableWithSensorAFailed(1, app));
    Pixels got;
    ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << "condition " << m_Manager.ConditionCode(app);
    EXPECT_EQ(got.width, kWidths[1]);

    // A, still armed, is exposed; its event thread takes the X-ray in and waits again (B's took one).
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetEvent", 2));
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetEvent", 2, 20000), 1);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 1);
    // Bounded: a source that dropped A's exposure would leave the transfer waiting for B's next one.
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 2)) << "A's image is read out";
    ASSERT_NO_FATAL_FAILURE(TransferFrom(app, 0, 0));
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(CountLines(log, {"device Sensor A failed earlier and was exposed since"}), 1) << log;
    EXPECT_EQ(CountLines(log, {"came as the scan stopped"}), 0) << log;
}

// One of two armed sensors is unplugged, the other is exposed, in a series of three: the series goes
// on with the sensor still usable (the failed one is no longer armed, its error logged once) until
// its count is done.
TEST_F(EndToEndWaits, AnUnpluggedSensorIsLeftOutAndTheSeriesGoesOnWithTheOther)
{
    Start();
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(SetOneValue(app, CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
    Enable(app);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
    ASSERT_EQ(m_Sim.Unplug(0), 1);
    for (int image = 1; image <= 3; ++image)
    {
        const std::string what = "image " + std::to_string(image);
        ASSERT_EQ(m_Sim.WaitArmed(1, 20000), 1) << what;
        ASSERT_EQ(m_Sim.Expose(1), 1) << what;
        Pixels got;
        ASSERT_EQ(Native(app, got), TWRC_XFERDONE) << what << " condition " << m_Manager.ConditionCode(app);
        EXPECT_EQ(got.width, kWidths[1]) << what;
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS) << what;
        EXPECT_EQ(xfers.Count, 3 - image) << what;
        EXPECT_EQ(IsXferReady(app), image < 3) << what;
    }
    EXPECT_EQ(Disable(app), TWRC_SUCCESS);

    const std::string log = LogAfterClosing();
    EXPECT_EQ(
        CountLines(log, {"[error]", " run error in Sensa2_WaitForImage: Sensor A", "device disconnected"}), 1)
        << log;
    EXPECT_EQ(CountLines(log, {"re-arming failed"}), 0) << log;
    EXPECT_EQ(CountLines(log, {"Arm error"}), 0) << log;
}

} // namespace
