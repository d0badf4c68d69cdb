// The main dialog through our manager and the built data source: the road of a scan started with
// the Scan button (the lamp, the state, the count, the three transfers and their pixels), the same in
// a host with its own Qt event loop, Auto Scan, the setup layout, every way of closing, and the
// faults of clicks, cancels and queued events.
#include "tests/support/DialogEndToEnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using qvtest::Pixels;

// The name of a test parameter of an enumeration whose values count from 0, as the test lists
// name it; "?" past the table.
template <typename Enum, std::size_t N> const char* NameIn(const char* const (&names)[N], Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : "?";
}

enum class Mechanism
{
    Native,
    Memory,
    File
};

const char* NameOf(Mechanism mechanism)
{
    static const char* const kNames[] = {"native", "memory", "file"};
    return NameIn(kNames, mechanism);
}

// The ways the user closes the acquisition dialog: its Cancel (in state 5, 6 or 7), the window's close
// button, Escape, and minimising it.
enum class CloseWay
{
    CancelIn5,
    CancelIn6,
    CancelIn7,
    CloseButton,
    Escape,
    Minimise
};

const char* NameOf(CloseWay way)
{
    static const char* const kNames[] = {"CancelInState5", "CancelInState6", "CancelInState7",
                                         "CloseButton",    "Escape",         "Minimise"};
    return NameIn(kNames, way);
}

// One sensor that exposes only when the test says so (after the exposures that TakeExposures takes
// on its own), through our manager; the application's loop played by PumpOpened.
class MainDialog : public qvtest::DialogEndToEndTest
{
protected:
    std::string Scenario() const override { return "sensor id=001AB2FF size=150x200 type=6 exposure=0\n"; }
    // processing.ini's general and image lines ("General/AutoScan" goes under [%General]: QSettings
    // keeps [General] for keys without a group).
    virtual std::string Settings() const
    {
        return "[%General]\nAutoScan=false\n[Image]\nXferCount=1\nXferCountInfinite=false\n";
    }

    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.AppFolder() + "processing_parameters");
        qvtest::WriteTextFile(m_Folder.AppFolder() + "processing_parameters/processing.ini", Settings());
        qvtest::DialogEndToEndTest::SetUp();
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        for (TW_UINT32 app : m_Opened)
            Release(app);
        m_Opened.clear();
        // No click's wait cursor is left behind.
        EXPECT_TRUE(NoWaitCursor());
        qvtest::EndToEndTest::TearDown();
    }

    // No application-wide cursor is set (or no Qt application is left to set one).
    static bool NoWaitCursor()
    {
        return qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
               QApplication::overrideCursor() == nullptr;
    }

    // The sensors expose only on Expose from the next arming on.
    void ManualExposures(int sensors = 1)
    {
        for (int sensor = 0; sensor < sensors; ++sensor)
            ASSERT_EQ(m_Sim.SetExposureDelay(sensor, -1), 1);
    }

    static QString SensorState(QWidget* pDialog = Dialog())
    {
        return Find<QLineEdit>("lineEditSensorState", pDialog)->text();
    }
    static QString ImagesAcquired(QWidget* pDialog = Dialog())
    {
        return Find<QLineEdit>("lineEditNbImagesAcquired", pDialog)->text();
    }
    static bool LampIs(const char* pszColour, QWidget* pDialog = Dialog())
    {
        const QPixmap lamp = Find<QLabel>("labelXrayReady", pDialog)->pixmap(Qt::ReturnByValue);
        return !lamp.isNull() &&
               lamp.toImage() == QPixmap(QStringLiteral(":/images/button_%1.png").arg(pszColour)).toImage();
    }
    static bool Shown(const char* pszName, QWidget* pDialog = Dialog())
    {
        QWidget* pWidget = Find<QWidget>(pszName, pDialog);
        return pWidget != nullptr && pWidget->isVisibleTo(pDialog);
    }
    static void Screenshot(const std::string& what)
    {
        qvtest::SaveScreenshot(Dialog(), qvtest::ScreenshotName(what));
    }
    // Closes the dialog the given way (a Cancel click whatever the state).
    static void CloseBy(CloseWay way, QWidget* pDialog)
    {
        switch (way)
        {
        case CloseWay::CancelIn5:
        case CloseWay::CancelIn6:
        case CloseWay::CancelIn7:
            Find<QPushButton>("pPushButton_Cancel", pDialog)->click();
            break;
        case CloseWay::CloseButton:
            pDialog->close();
            break;
        case CloseWay::Escape:
        {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(pDialog, &press);
            break;
        }
        case CloseWay::Minimise:
            pDialog->showMinimized();
            break;
        }
    }
    // Scan clicked, and the sensor exposed: its image is read out until the test lets the SDK's call go
    // on (ReleaseCalls).
    void ScanAndExposeHoldingTheReadOut()
    {
        ASSERT_EQ(m_Sim.SetExposureDelay(0, -1), 1);
        ASSERT_TRUE(ClickScanUntilArmed());
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetImageFile", 0, 1, SENSA2_INFINITE), 1);
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 1, 10000), 1);
    }
    // The sensor's acquisition thread is late into its wait (held before it, until the test lets it
    // go) when the X-ray comes: the sensor was exposed all the same, and the source knows it from the
    // SDK's X-ray event, which turns the lamp red.
    void ScanAndExposeBeforeTheThreadWaits()
    {
        ASSERT_EQ(m_Sim.SetExposureDelay(0, -1), 1);
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_WaitForImage", 0, 1, SENSA2_INFINITE), 1);
        ASSERT_TRUE(ClickScanUntilArmed());
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 10000), 1);
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_TRUE(PumpOpenedUntil([&] { return LampIs("Red"); }));
    }
    // Releases every application (the last close destroys the logger, which writes out every entry)
    // and gives the source's log.
    std::string LogAfterReleasing()
    {
        for (TW_UINT32 opened : m_Opened)
            Release(opened);
        m_Opened.clear();
        return qvtest::ReadTextFile(m_Folder.LogPath());
    }

    // Enabled with the dialog, in Standby.
    TW_UINT32 OpenWithDialog(const char* name = "dialog application")
    {
        const TW_UINT32 app = OpenApplication(name);
        EXPECT_EQ(UserInterface(app, MSG_ENABLEDS, 1), TWRC_SUCCESS)
            << "condition " << m_Manager.ConditionCode(app);
        return app;
    }

    // Scan clicked; true once the dialog shows "Armed" with the lamp green and the sensor is armed.
    // bLamp false after an earlier exposure: its X-ray event, from the sensor's event thread, may
    // still be on its way and turn the lamp red again.
    bool ClickScanUntilArmed(QWidget* pDialog = Dialog(), int sensors = 1, int firstSensor = 0,
                             bool bLamp = true)
    {
        QPushButton* pScan = Find<QPushButton>("pPushButton_Scan", pDialog);
        if (pScan == nullptr || !pScan->isVisibleTo(pDialog))
            return false;
        pScan->click();
        if (!PumpOpenedUntil(
                [&] { return SensorState(pDialog) == "Armed" && (!bLamp || LampIs("Green", pDialog)); }))
            return false;
        for (int sensor = firstSensor; sensor < firstSensor + sensors; ++sensor)
            if (m_Sim.WaitArmed(sensor, 10000) != 1)
                return false;
        return true;
    }

    // The first sensor's exposure as the application sees it: its first transfer-ready, the image
    // by native transfer and the end of that transfer, whose answer goes into xfers.
    void ExposeAndTransfer(TW_UINT32 app, TW_PENDINGXFERS& xfers)
    {
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
        Pixels pixels;
        ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    }

    TW_UINT16 Transfer(TW_UINT32 app, Mechanism mechanism, Pixels& pixels)
    {
        switch (mechanism)
        {
        case Mechanism::Native:
            return Native(app, pixels);
        case Mechanism::Memory:
            return Memory(app, 4096, pixels);
        case Mechanism::File:
            return File(app, TWFF_TIFF, pixels);
        }
        return TWRC_FAILURE;
    }

    // The image of the dialog-less road for each raw exposure.
    std::vector<Pixels> ExpectedImages(std::vector<qvtest::RawImage>& raws, int depth)
    {
        std::vector<Pixels> expected;
        qvtest::Bridge bridge(m_Folder.ProcessingFolder());
        EXPECT_TRUE(bridge.IsLoaded());
        for (qvtest::RawImage& raw : raws)
            expected.push_back(qvtest::Expected(bridge, m_Sim, raw, depth));
        return expected;
    }
};

// ---- The road ---------------------------------------------------------------------------------

class MainDialogRoad : public MainDialog, public ::testing::WithParamInterface<Mechanism>
{
};

TEST_P(MainDialogRoad, ScanArmsExposesTransfersAndCountsWithTheDialoglessPixels)
{
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    ManualExposures();

    const TW_UINT32 app = OpenWithDialog();
    QWidget* pDialog = Dialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_TRUE(LampIs("Red"));
    EXPECT_EQ(ImagesAcquired(), "0");
    EXPECT_TRUE(Shown("pPushButton_Scan"));
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    Screenshot("standby");

    ASSERT_TRUE(ClickScanUntilArmed());
    EXPECT_FALSE(Shown("tabWidgetSettings"));
    EXPECT_FALSE(Shown("pPushButton_Scan"));
    EXPECT_FALSE(Shown("pPushButton_About"));
    EXPECT_TRUE(NoWaitCursor());
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 0);
    Screenshot("armed");

    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1 && LampIs("Red"); }));
    EXPECT_TRUE(IsXferReady(app));
    Screenshot("transferring");

    Pixels pixels;
    ASSERT_EQ(Transfer(app, GetParam(), pixels), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired() == "1" && SensorState() == "Standby"; }));
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    EXPECT_TRUE(Shown("pPushButton_Scan"));
    EXPECT_TRUE(Shown("pPushButton_About"));
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);

    const std::vector<Pixels> expected = ExpectedImages(raws, pixels.depth);
    EXPECT_EQ(pixels.width, expected[0].width);
    EXPECT_EQ(pixels.height, expected[0].height);
    EXPECT_TRUE(pixels.bytes == expected[0].bytes) << NameOf(GetParam());

    EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
    EXPECT_EQ(Dialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, MainDialogRoad,
                         ::testing::Values(Mechanism::Native, Mechanism::Memory, Mechanism::File),
                         [](const ::testing::TestParamInfo<Mechanism>& info)
                         { return std::string(NameOf(info.param)); });

class MainDialogThreeImages : public MainDialog
{
protected:
    std::string Settings() const override
    {
        return "[%General]\nAutoScan=false\n[Image]\nXferCount=3\nXferCountInfinite=false\n";
    }
};

// The count comes from the settings, which CAP_XFERCOUNT starts from: 3 here.
TEST_F(MainDialogThreeImages, CountsToThreeWithTheSensorReArmedBetween)
{
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 3);
    ASSERT_EQ(raws.size(), 3u);
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_TRUE(ClickScanUntilArmed());

    std::vector<Pixels> images;
    for (int image = 0; image < 3; ++image)
    {
        if (image > 0)
        {
            // Re-armed by the end of the last transfer, the lamp green again.
            ASSERT_EQ(m_Sim.WaitArmed(0, 10000), 1) << image;
            ASSERT_TRUE(PumpOpenedUntil([&] { return LampIs("Green"); })) << image;
            EXPECT_EQ(SensorState(), "Armed");
        }
        ASSERT_EQ(m_Sim.Expose(0), 1);
        if (image == 0)
        {
            ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
        }
        Pixels pixels;
        ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE) << image;
        images.push_back(pixels);
        // The exposure's X-ray event (from the sensor's event thread) has turned the lamp red before
        // the sensor is armed again.
        ASSERT_TRUE(PumpOpenedUntil([&] { return LampIs("Red"); })) << image;
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, 2 - image);
        ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired() == QString::number(image + 1); })) << image;
    }
    ASSERT_TRUE(PumpOpenedUntil([&] { return SensorState() == "Standby" && Shown("tabWidgetSettings"); }));
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
    EXPECT_FALSE(IsXferReady(app));

    const std::vector<Pixels> expected = ExpectedImages(raws, images[0].depth);
    for (int image = 0; image < 3; ++image)
        EXPECT_TRUE(images[image].bytes == expected[image].bytes) << image;
}

// A host built on Qt: its own QApplication runs its event loop (exec), which alone delivers the
// dialog's events; the host sends the source no MSG_PROCESSEVENT at all. The host's script runs from
// a timer inside that loop, step by step, as a Qt application's code would.
TEST_F(MainDialog, AQtHostWithItsOwnEventLoopGetsTheWholeRoad)
{
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ManualExposures();
    int argc = 0;
    QApplication host(argc, nullptr);

    const TW_UINT32 app = OpenWithDialog("qt host");
    ASSERT_NE(Dialog(), nullptr);
    Pixels pixels;
    TW_UINT16 rcTransfer = 0;
    TW_UINT16 rcEnd = 0;
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"click Scan",
         [&]
         {
             Find<QPushButton>("pPushButton_Scan")->click();
             return true;
         }},
        {"Armed, lamp green",
         [&] { return SensorState() == "Armed" && LampIs("Green") && m_Sim.WaitArmed(0, 0) == 1; }},
        {"expose", [&] { return m_Sim.Expose(0) == 1; }},
        {"transfer-ready, lamp red", [&] { return CountReceived(app, MSG_XFERREADY) == 1 && LampIs("Red"); }},
        {"transfer",
         [&]
         {
             rcTransfer = Native(app, pixels);
             TW_PENDINGXFERS xfers{};
             rcEnd = Pending(app, MSG_ENDXFER, xfers);
             return true;
         }},
        {"count 1, Standby", [&] { return ImagesAcquired() == "1" && SensorState() == "Standby"; }},
    };
    std::size_t step = 0;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout,
                     [&]
                     {
                         while (auto notification = m_Manager.Dsm().TakeNotification(app))
                             m_Received[app].push_back(notification->Message);
                         if (step < steps.size() && steps[step].second())
                             ++step;
                         if (step == steps.size())
                             QCoreApplication::quit();
                     });
    script.start(5);
    QTimer::singleShot(30000, [] { QCoreApplication::quit(); }); // a bound, not a timing
    host.exec();
    script.stop();

    ASSERT_EQ(step, steps.size()) << "stuck at: " << steps[std::min(step, steps.size() - 1)].first;
    EXPECT_EQ(rcTransfer, TWRC_XFERDONE);
    EXPECT_EQ(rcEnd, TWRC_SUCCESS);
    EXPECT_TRUE(pixels.bytes == ExpectedImages(raws, pixels.depth)[0].bytes);

    for (TW_UINT32 opened : m_Opened)
        Release(opened);
    m_Opened.clear();
    EXPECT_EQ(QCoreApplication::instance(), &host);
    EXPECT_TRUE(NoWaitCursor());
}

// ---- Auto Scan and the setup layout -----------------------------------------------------------

class MainDialogAutoScan : public MainDialog, public ::testing::WithParamInterface<bool>
{
protected:
    std::string Settings() const override
    {
        return "[%General]\nAutoScan=true\n[Image]\nXferCount=1\nXferCountInfinite=false\n";
    }
    // The sensor's flat-field image, as the source downloads it from the sensor's flash.
    void WriteFlatField()
    {
        ASSERT_EQ(m_Sim.InitLib(0), 1);
        Sensa2_DEVICE_ENTRY entries[8] = {};
        std::int32_t found = 8;
        ASSERT_EQ(m_Sim.SearchDevices(entries, &found, 0x1FF), 1);
        ASSERT_GE(found, 1);
        SENSA2_HANDLE hDevice = nullptr;
        ASSERT_EQ(m_Sim.OpenDevice(entries[0], &hDevice, 0), 1);
        std::int32_t size = 0;
        ASSERT_EQ(m_Sim.GetFfcSize(hDevice, &size), 1);
        std::vector<char> flash(static_cast<std::size_t>(size));
        ASSERT_EQ(m_Sim.DownloadFfc(hDevice, tSensa2FfcLocation::Location0, flash.data(), size), 1);
        m_Sim.CloseDevice(hDevice);
        ASSERT_TRUE(m_Sim.LoadScenario(Scenario()));
        std::filesystem::create_directories(m_Folder.AppFolder() + "sensors_ffc");
        qvtest::WriteTextFile(m_Folder.AppFolder() + "sensors_ffc/001AB2FF.FFC",
                              std::string(flash.begin(), flash.end()));
    }
};

TEST_P(MainDialogAutoScan, StartsByItselfOnlyWithEveryFlatField)
{
    const bool bFlatField = GetParam();
    if (bFlatField)
        WriteFlatField();
    else
        std::filesystem::remove_all(m_Folder.AppFolder() + "sensors_ffc");
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_NE(Dialog(), nullptr);
    // Without it the dialog asks whether to download it, in a box with a loop of its own: the user
    // cancels.
    QTimer cancelQuestion;
    QObject::connect(&cancelQuestion, &QTimer::timeout,
                     []
                     {
                         for (QWidget* pWidget : QApplication::topLevelWidgets())
                             if (auto* pBox = qobject_cast<QMessageBox*>(pWidget))
                                 if (pBox->isVisible() && pBox->button(QMessageBox::Cancel) != nullptr)
                                     pBox->button(QMessageBox::Cancel)->click();
                     });
    cancelQuestion.start(5);
    if (bFlatField)
    {
        ASSERT_TRUE(PumpOpenedUntil([&] { return SensorState() == "Armed" && LampIs("Green"); }));
        EXPECT_EQ(m_Sim.WaitArmed(0, 10000), 1);
        EXPECT_FALSE(Shown("pPushButton_Scan"));
        TW_PENDINGXFERS xfers{};
        ASSERT_NO_FATAL_FAILURE(ExposeAndTransfer(app, xfers));
        ASSERT_TRUE(
            PumpOpenedUntil([&] { return SensorState() == "Standby" && Shown("tabWidgetSettings"); }));
        // Auto Scan: no Scan button after the last transfer either.
        EXPECT_FALSE(Shown("pPushButton_Scan"));
    }
    else
    {
        PumpOpenedRounds(50);
        EXPECT_EQ(SensorState(), "Standby");
        EXPECT_TRUE(Shown("pPushButton_Scan"));
        EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 0);
    }
}

// The window closed before the dialog's first timer has run: neither the automatic scan nor the
// flat-field question starts, and the application's disable goes through.
TEST_P(MainDialogAutoScan, AWindowClosedBeforeItsFirstTimerStartsNothing)
{
    const bool bFlatField = GetParam();
    if (!bFlatField)
        std::filesystem::remove_all(m_Folder.AppFolder() + "sensors_ffc");
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    QWidget* pDialog = Dialog();
    ASSERT_NE(pDialog, nullptr);
    int questions = 0;
    QTimer cancelQuestion; // only against a hang, should a question come all the same
    QObject::connect(&cancelQuestion, &QTimer::timeout,
                     [&]
                     {
                         for (QWidget* pWidget : QApplication::topLevelWidgets())
                             if (auto* pBox = qobject_cast<QMessageBox*>(pWidget))
                                 if (pBox->isVisible() && pBox->button(QMessageBox::Cancel) != nullptr)
                                 {
                                     ++questions;
                                     pBox->button(QMessageBox::Cancel)->click();
                                 }
                     });
    cancelQuestion.start(5);

    pDialog->close();
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1; }));
    PumpOpenedRounds(30);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 0);
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(FlatField, MainDialogAutoScan, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "present" : "missing"); });

TEST_F(MainDialog, SetupShowsNoAcquisitionEnablesSaveWithTheFirstChangeAndScansNothing)
{
    const TW_UINT32 app = OpenApplication();
    ASSERT_EQ(UserInterface(app, MSG_ENABLEDSUIONLY, 1), TWRC_SUCCESS);
    ASSERT_NE(Dialog(), nullptr);
    PumpOpenedRounds(20);
    EXPECT_FALSE(Shown("groupBox_ImageAcquisition"));
    EXPECT_FALSE(Shown("pPushButton_Scan"));
    EXPECT_FALSE(Shown("pushButtonApply"));
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    ASSERT_TRUE(Shown("pPushButton_Save"));
    EXPECT_FALSE(Find<QPushButton>("pPushButton_Save")->isEnabled());
    Screenshot("setup");

    Find<QAbstractButton>("checkBoxInfiniteImages")->click();
    EXPECT_TRUE(Find<QPushButton>("pPushButton_Save")->isEnabled());
    PumpOpenedRounds(20);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 0);
    EXPECT_EQ(m_Received[app].size(), 0u);
}

// ---- Closing ----------------------------------------------------------------------------------

class MainDialogClose : public MainDialog, public ::testing::WithParamInterface<CloseWay>
{
};

TEST_P(MainDialogClose, AsksForTheCloseExactlyOnceAndStaysUntilDisabled)
{
    const CloseWay way = GetParam();
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    QWidget* pDialog = Dialog();
    ASSERT_NE(pDialog, nullptr);
    const bool bTransfer = way == CloseWay::CancelIn6 || way == CloseWay::CancelIn7;
    if (bTransfer)
    {
        ASSERT_TRUE(ClickScanUntilArmed());
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
        if (way == CloseWay::CancelIn7)
        {
            // One strip of a memory transfer: state 7.
            std::vector<std::uint8_t> buffer(4096);
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            xfer.Memory.Length = static_cast<TW_UINT32>(buffer.size());
            xfer.Memory.TheMem = buffer.data();
            ASSERT_EQ(m_Manager.Call(app, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer), TWRC_SUCCESS);
        }
    }

    CloseBy(way, pDialog);

    if (bTransfer)
    {
        // Held while the transfer is pending; the cancelled scan leaves no more to come.
        PumpOpenedRounds(10);
        EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);
        TW_PENDINGXFERS xfers{};
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, 0);
    }
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_CLOSEDSREQ) >= 1; }));
    PumpOpenedRounds(30);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 1);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSOK), 0);
    ASSERT_EQ(Dialog(), pDialog);
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_TRUE(NoWaitCursor());
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_TRUE(Find<QPushButton>("pPushButton_Cancel")->isEnabled());

    // The close request is final: the dialog starts nothing until it is disabled. Scan and Apply
    // are there but disabled, and their clicks do nothing; an exposure finds nothing armed.
    const int arms = m_Sim.CountCalls("Sensa2_ArmDevice");
    const int parameterSets = m_Sim.CountCalls("Sensa2_SetParameters");
    QPushButton* pScan = Find<QPushButton>("pPushButton_Scan");
    EXPECT_TRUE(pScan->isVisibleTo(pDialog));
    EXPECT_FALSE(pScan->isEnabled());
    pScan->click();
    QComboBox* pBinning = Find<QComboBox>("comboBoxBinning");
    pBinning->setCurrentIndex(pBinning->findData(1));
    EXPECT_FALSE(Find<QPushButton>("pushButtonApply")->isEnabled());
    Find<QPushButton>("pushButtonApply")->click();
    PumpOpenedRounds(20);
    m_Sim.Expose(0);
    PumpOpenedRounds(20);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), arms);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_SetParameters"), parameterSets);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), bTransfer ? 1 : 0);
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_TRUE(NoWaitCursor());

    EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
    EXPECT_EQ(Dialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, MainDialogClose,
                         ::testing::Values(CloseWay::CancelIn5, CloseWay::CancelIn6, CloseWay::CancelIn7,
                                           CloseWay::CloseButton, CloseWay::Escape, CloseWay::Minimise),
                         [](const ::testing::TestParamInfo<CloseWay>& info)
                         { return std::string(NameOf(info.param)); });

// ---- Two sensors, faults ----------------------------------------------------------------------

// A second sensor beside the first, plugged in from the start unless SecondSensorOptions says otherwise.
class MainDialogTwoSensors : public MainDialog
{
protected:
    std::string Scenario() const override
    {
        return MainDialog::Scenario() + "sensor id=001AB300 size=150x200 type=6 exposure=0" +
               SecondSensorOptions() + "\n";
    }
    virtual std::string SecondSensorOptions() const { return std::string(); }
};

TEST_F(MainDialogTwoSensors, BothExposingAtOnceGiveExactlyOneTransferReady)
{
    ManualExposures(2);
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 2));
    std::thread other([&] { m_Sim.Expose(1); });
    m_Sim.Expose(0);
    other.join();
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    PumpOpenedRounds(30);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired() == "1" && SensorState() == "Standby"; }));
    PumpOpenedRounds(10);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
}

// ---- A Cancel once the application knows of an image -------------------------------------------

// When the dialog's Cancel is handled, in a series of two images from two sensors. The first two
// come after the first image was transferred and the sensors re-armed.
enum class CancelAt
{
    WhileTheImageIsReadOut,          // sensor 0 exposed, its read-out held: inside the transfer's wait
    BeforeAnyExposure,               // both sensors still wait: inside the transfer's wait
    InTheTransfersWaitOnceItIsThere, // the image is there, sensor 1's thread held: inside the wait
    BeforeTheTransfer                // the image is there: by the application's loop, before the transfer
};

const char* NameOf(CancelAt at)
{
    switch (at)
    {
    case CancelAt::WhileTheImageIsReadOut:
        return "WhileTheImageIsReadOut";
    case CancelAt::BeforeAnyExposure:
        return "BeforeAnyExposure";
    case CancelAt::InTheTransfersWaitOnceItIsThere:
        return "InTheTransfersWaitOnceItIsThere";
    case CancelAt::BeforeTheTransfer:
        return "BeforeTheTransfer";
    }
    return "?";
}

class MainDialogCancel : public MainDialogTwoSensors, public ::testing::WithParamInterface<CancelAt>
{
protected:
    std::string Settings() const override
    {
        return "[%General]\nAutoScan=false\n[Image]\nXferCount=2\nXferCountInfinite=false\n";
    }

    // The SDK calls that the simulation holds go on once the application's loop has handled every
    // event posted before this call: a click posted first is handled while they are still held.
    void ReleaseHeldCallsAfterThePostedEvents()
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { m_Sim.ReleaseCalls(); }, Qt::QueuedConnection);
    }

    static bool CancelHandled()
    {
        return NoWaitCursor() && Find<QPushButton>("pPushButton_Cancel")->isEnabled();
    }
};

// An exposure that a sensor has taken is the patient's: a Cancel handled once the application knows
// of an image transfers it whole all the same, and ends the series at the end of that transfer. Only
// a Cancel before any exposure still cancels the transfer. Either way the close request follows once,
// and a second Scan clicked while the first runs arms nothing more.
TEST_P(MainDialogCancel, KeepsAnExposureTakenAndEndsTheSeriesAfterItsTransfer)
{
    const CancelAt at = GetParam();
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 2);
    ASSERT_EQ(raws.size(), 2u);
    ManualExposures(2);
    const TW_UINT32 app = OpenWithDialog();
    if (at == CancelAt::InTheTransfersWaitOnceItIsThere)
    {
        // Sensor 1's thread stays in the simulated SDK, armed: the transfer's wait for it processes
        // the dialog's events after sensor 0 delivered, as a winner's own last lines may.
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_WaitForImage", 1, 1, SENSA2_INFINITE), 1);
    }
    QPushButton* pScan = Find<QPushButton>("pPushButton_Scan");
    pScan->click();
    pScan->click(); // hidden by the first, but a programmatic click still runs its slot
    ASSERT_TRUE(PumpOpenedUntil([&] { return SensorState() == "Armed" && LampIs("Green"); }));
    ASSERT_EQ(m_Sim.WaitArmed(0, 10000), 1);
    ASSERT_EQ(m_Sim.WaitArmed(1, 10000), 1);
    // Both threads are in the SDK (sensor 1's held there when scripted so) before anything is released.
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 2, 10000), 1);
    PumpOpenedRounds(10);
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_ArmDevice"), 2) << "each sensor armed once";
    EXPECT_TRUE(NoWaitCursor());

    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    std::size_t image = 0; // the exposure the transfer after the Cancel delivers
    Pixels pixels;
    TW_PENDINGXFERS xfers{};
    if (at == CancelAt::WhileTheImageIsReadOut || at == CancelAt::BeforeAnyExposure)
    {
        ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
        ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
        ASSERT_EQ(xfers.Count, 1);
        ASSERT_EQ(m_Sim.WaitArmed(0, 10000), 1);
        ASSERT_EQ(m_Sim.WaitArmed(1, 10000), 1);
        image = 1;
    }
    if (at == CancelAt::WhileTheImageIsReadOut)
    {
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetImageFile", 0, 1, SENSA2_INFINITE), 1);
        ASSERT_EQ(m_Sim.Expose(0), 1);
        ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 1, 10000), 1);
    }

    Find<QPushButton>("pPushButton_Cancel")->click();
    if (at == CancelAt::BeforeTheTransfer)
        ASSERT_TRUE(PumpOpenedUntil([&] { return CancelHandled(); }));
    else
        ReleaseHeldCallsAfterThePostedEvents(); // the Cancel is handled inside the transfer's wait
    pixels = Pixels{};
    const TW_UINT16 rc = Native(app, pixels);
    if (at == CancelAt::BeforeAnyExposure)
    {
        EXPECT_EQ(rc, TWRC_CANCEL);
    }
    else
    {
        EXPECT_EQ(rc, TWRC_XFERDONE);
        EXPECT_TRUE(pixels.bytes == ExpectedImages(raws, pixels.depth)[image].bytes);
    }
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_FALSE(IsXferReady(app));

    ASSERT_TRUE(PumpOpenedUntil(
        [&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1 && SensorState() == "Standby"; }));
    PumpOpenedRounds(20);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 1);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
    // The dialog counts every image handed over.
    EXPECT_EQ(ImagesAcquired(), at == CancelAt::BeforeAnyExposure ? "1" : QString::number(image + 1));
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    EXPECT_TRUE(CancelHandled());
    // Nothing is left armed: the sensor that had not delivered was stopped.
    EXPECT_EQ(m_Sim.WaitArmed(0, 0), 0);
    EXPECT_EQ(m_Sim.WaitArmed(1, 0), 0);
    Screenshot("after-the-cancel");
}

INSTANTIATE_TEST_SUITE_P(When, MainDialogCancel,
                         ::testing::Values(CancelAt::WhileTheImageIsReadOut, CancelAt::BeforeAnyExposure,
                                           CancelAt::InTheTransfersWaitOnceItIsThere,
                                           CancelAt::BeforeTheTransfer),
                         [](const ::testing::TestParamInfo<CancelAt>& info)
                         { return std::string(NameOf(info.param)); });

// Two applications, each with its own source and sensor (the second sensor is plugged in after the
// first source's search): a scan of one shows nothing in the other's dialog.
class MainDialogTwoSources : public MainDialogTwoSensors
{
protected:
    std::string SecondSensorOptions() const override { return " appear=2"; }
};

TEST_F(MainDialogTwoSources, EachDialogSeesOnlyItsOwnSourcesLampCountAndTransferReady)
{
    ManualExposures(2);
    const TW_UINT32 first = OpenWithDialog("first application");
    ASSERT_EQ(Dialogs().size(), 1u);
    QWidget* pFirst = Dialogs().front();
    const TW_UINT32 second = OpenWithDialog("second application");
    ASSERT_EQ(Dialogs().size(), 2u);
    QWidget* pSecond = Dialogs()[0] == pFirst ? Dialogs()[1] : Dialogs()[0];

    ASSERT_TRUE(ClickScanUntilArmed(pFirst));
    PumpOpenedRounds(10);
    EXPECT_TRUE(LampIs("Red", pSecond));
    EXPECT_EQ(SensorState(pSecond), "Standby");
    TW_PENDINGXFERS xfers{};
    ASSERT_NO_FATAL_FAILURE(ExposeAndTransfer(first, xfers));
    ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired(pFirst) == "1"; }));
    PumpOpenedRounds(10);
    EXPECT_EQ(ImagesAcquired(pSecond), "0");
    EXPECT_EQ(CountReceived(second, MSG_XFERREADY), 0);
    EXPECT_TRUE(Shown("pPushButton_Scan", pSecond));

    // And the other way round.
    ASSERT_TRUE(ClickScanUntilArmed(pSecond, 1, 1));
    EXPECT_EQ(SensorState(pFirst), "Standby");
    ASSERT_EQ(m_Sim.Expose(1), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(second, MSG_XFERREADY) == 1; }));
    EXPECT_EQ(CountReceived(first, MSG_XFERREADY), 1);
}

TEST_F(MainDialog, DisablingWithClicksAndNotificationsStillQueuedLeavesNoCursorAndNoDialog)
{
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_TRUE(ClickScanUntilArmed());
    // Queued, not yet handled: a Cancel click and the transfer-ready of the exposure.
    Find<QPushButton>("pPushButton_Cancel")->click();
    ASSERT_EQ(m_Sim.Expose(0), 1);
    EXPECT_FALSE(NoWaitCursor());
    EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(NoWaitCursor());
    PumpOpenedRounds(10);
    // The disable waits for the acquisition thread while processing the dialog's events, so the
    // queued Cancel may run there; nothing reaches the application from inside its disable.
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 0);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);
    EXPECT_FALSE(IsXferReady(app));
    // Enabled again, the road works.
    ASSERT_EQ(UserInterface(app, MSG_ENABLEDS, 1), TWRC_SUCCESS);
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 1, 0, false));
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
}

// The exposure is taken before the Cancel clicked just before it is handled: it is the patient's, and
// its image is announced, transferred, and followed by the close request.
TEST_F(MainDialog, AnImageExposedBeforeTheCancelIsHandledIsTransferredThenTheCloseRequestFollows)
{
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_TRUE(ClickScanUntilArmed());
    // Cancel clicked and the exposure taken, its image read, before the application's loop runs
    // again: the acquisition thread posts its transfer-ready behind the Cancel.
    Find<QPushButton>("pPushButton_Cancel")->click();
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 1));
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);
    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1; }));
    PumpOpenedRounds(30);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 1);
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_EQ(ImagesAcquired(), "1");
    EXPECT_TRUE(NoWaitCursor());
}

// ---- A Cancel during the read-out -------------------------------------------------------------

// Where the exposed sensor's acquisition thread is held when the user closes: in its read-out, or
// still before its wait for the image (late into it, as a real sensor's thread may be).
enum class Held
{
    TheReadOut,
    TheWait
};

struct ReadOutCancelRow
{
    CloseWay way;
    Held held;
};

void PrintTo(const ReadOutCancelRow& row, std::ostream* pStream)
{
    *pStream << NameOf(row.way) << (row.held == Held::TheWait ? " before the wait" : " in the read-out");
}

class MainDialogReadOutCancel : public MainDialog, public ::testing::WithParamInterface<ReadOutCancelRow>
{
};

// The sensor was exposed and reads its image out (held here until the test lets it go) when the user
// cancels, before the application has heard of the image; or its thread has not even begun its wait,
// but the SDK has reported the X-ray. The read-out goes on and the dialog keeps answering meanwhile;
// then the image is announced and transferred whole, and the close request follows the end of its
// transfer.
TEST_P(MainDialogReadOutCancel, TheReadOutGoesOnAndItsImageIsTransferredBeforeTheCloseRequest)
{
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    m_Folder.EnableLog();
    const TW_UINT32 app = OpenWithDialog();
    const bool bWaitHeld = GetParam().held == Held::TheWait;
    if (bWaitHeld)
        ASSERT_NO_FATAL_FAILURE(ScanAndExposeBeforeTheThreadWaits());
    else
        ASSERT_NO_FATAL_FAILURE(ScanAndExposeHoldingTheReadOut());

    CloseBy(GetParam().way, Dialog());
    // Handled while the read-out still runs: the dialog is not held up by it.
    ASSERT_TRUE(PumpOpenedUntil(
        [&] { return NoWaitCursor() && Find<QPushButton>("pPushButton_Cancel")->isEnabled(); }));
    PumpOpenedRounds(20);
    EXPECT_EQ(m_Sim.WaitBlocked(bWaitHeld ? "Sensa2_WaitForImage" : "Sensa2_GetImageFile", 1, 0), 1)
        << "the read-out still runs";
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 0);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);
    // The compact layout of a scan still shows the whole state.
    QLineEdit* pState = Find<QLineEdit>("lineEditSensorState");
    EXPECT_EQ(pState->text(), "Armed");
    EXPECT_GE(pState->width(), pState->fontMetrics().horizontalAdvance(pState->text()));
    Screenshot(bWaitHeld ? "cancelled-before-the-wait" : "cancelled-during-the-read-out");

    EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);
    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    EXPECT_TRUE(pixels.bytes == ExpectedImages(raws, pixels.depth)[0].bytes);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    ASSERT_TRUE(PumpOpenedUntil(
        [&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1 && SensorState() == "Standby"; }));
    PumpOpenedRounds(20);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 1);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);
    EXPECT_EQ(ImagesAcquired(), "1");
    Screenshot("after-the-transfer");

    const std::string log = LogAfterReleasing();
    EXPECT_EQ(qvtest::CountLines(log, {"is dropped"}), 0) << log;
    EXPECT_EQ(qvtest::CountLines(log, {"did not end within"}), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Ways, MainDialogReadOutCancel,
                         ::testing::Values(ReadOutCancelRow{CloseWay::CancelIn5, Held::TheReadOut},
                                           ReadOutCancelRow{CloseWay::CloseButton, Held::TheReadOut},
                                           ReadOutCancelRow{CloseWay::Escape, Held::TheReadOut},
                                           ReadOutCancelRow{CloseWay::Minimise, Held::TheReadOut},
                                           ReadOutCancelRow{CloseWay::CancelIn5, Held::TheWait},
                                           ReadOutCancelRow{CloseWay::Escape, Held::TheWait}),
                         [](const ::testing::TestParamInfo<ReadOutCancelRow>& info) {
                             return std::string(NameOf(info.param.way)) +
                                    (info.param.held == Held::TheWait ? "BeforeTheWait" : "");
                         });

// The ways a scan is stopped at the moment of the X-ray: the application's MSG_RESET (without the
// dialog), its MSG_DISABLEDS during the dialog's scan, and the dialog's Cancel.
enum class StopAtXray
{
    Reset,
    Disable,
    Cancel
};

const char* NameOf(StopAtXray stop)
{
    static const char* const kNames[] = {"Reset", "Disable", "Cancel"};
    return NameIn(kNames, stop);
}

void PrintTo(StopAtXray stop, std::ostream* pStream)
{
    *pStream << NameOf(stop);
}

class MainDialogStopAtTheXray : public MainDialog, public ::testing::WithParamInterface<StopAtXray>
{
};

// The sensor is exposed just as the scan is stopped: the stop's disarm comes before the acquisition
// thread's wait has the image and before the event thread has the X-ray (both held until the disarm
// has returned), and the SDK drops the image with the disarm. The exposure is not lost in silence:
// once the SDK has reported the X-ray, the log and the standard error say that it came as the scan
// stopped, naming the sensor by its name and serial number, once.
TEST_P(MainDialogStopAtTheXray, TheLostExposureIsToldNamingTheSensor)
{
    m_Folder.EnableLog();
    ManualExposures();
    ASSERT_EQ(m_Sim.DelayCall("Sensa2_WaitForImage", 0, 1, SENSA2_INFINITE), 1);
    ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetEvent", 0, 1, SENSA2_INFINITE), 1);
    const StopAtXray stop = GetParam();
    TW_UINT32 app = 0;
    if (stop == StopAtXray::Reset)
    {
        app = OpenApplication();
        ASSERT_NO_FATAL_FAILURE(Enable(app));
    }
    else
    {
        app = OpenWithDialog();
        ASSERT_TRUE(ClickScanUntilArmed());
    }
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 10000), 1);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetEvent", 1, 10000), 1);
    ASSERT_EQ(m_Sim.Expose(0), 1);

    std::atomic<bool> bReleased{false};
    std::thread releaser(
        [&] { bReleased = m_Sim.WaitForCalls("Sensa2_DisarmDevice", 1) && m_Sim.ReleaseCalls() == 1; });
    testing::internal::CaptureStderr();
    TW_PENDINGXFERS xfers{};
    switch (stop)
    {
    case StopAtXray::Reset:
        EXPECT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
        break;
    case StopAtXray::Disable:
        EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
        break;
    case StopAtXray::Cancel:
        Find<QPushButton>("pPushButton_Cancel")->click();
        EXPECT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1; }));
        break;
    }
    releaser.join();
    EXPECT_TRUE(bReleased);
    // The SDK has handed the X-ray to the event thread, and no image to the acquisition thread.
    EXPECT_TRUE(m_Sim.WaitForCalls("Sensa2_GetEvent", 1));
    const std::string log = LogAfterReleasing();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_Sim.CountCalls("Sensa2_GetImageFile"), 0);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 0);

    const std::string told = "an exposure of device SENSA2 Size1 (serial number 001AB2FF) came as the scan "
                             "stopped: its image could not be kept";
    EXPECT_EQ(qvtest::CountLines(log, {"[warning]", told}), 1) << log;
    EXPECT_EQ(qvtest::CountLines(errors, {told}), 1) << errors;
    EXPECT_EQ(qvtest::CountLines(log, {"did not end within"}), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(Stops, MainDialogStopAtTheXray,
                         ::testing::Values(StopAtXray::Reset, StopAtXray::Disable, StopAtXray::Cancel),
                         [](const ::testing::TestParamInfo<StopAtXray>& info) { return NameOf(info.param); });

// The reset's disarm fails just as the X-ray comes: the SDK keeps the sensor armed, and its image.
// The source then knows the sensor as exposed and keeps its handle open for the read-out (closing it
// to end the wait would drop the image), and the image, which the reset gave up, is dropped with a
// warning that names the sensor by its name and serial number. Nothing is told lost: the SDK gave it.
TEST_F(MainDialog, AResetWhoseDisarmFailsAsTheXrayComesReadsTheImageOut)
{
    m_Folder.EnableLog();
    ManualExposures();
    ASSERT_EQ(m_Sim.DelayCall("Sensa2_WaitForImage", 0, 1, SENSA2_INFINITE), 1);
    ASSERT_EQ(m_Sim.DelayCall("Sensa2_DisarmDevice", 0, 1, SENSA2_INFINITE), 1);
    ASSERT_EQ(m_Sim.FailCall("Sensa2_DisarmDevice", 0, 1, "USB pipe stalled"), 1);
    const TW_UINT32 app = OpenApplication();
    ASSERT_NO_FATAL_FAILURE(Enable(app));
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_WaitForImage", 1, 10000), 1);
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetEvent", 1, 10000), 1);

    // While the reset's disarm is held: the X-ray, which the event thread takes in before it waits
    // again; then the disarm goes on, and fails.
    std::atomic<bool> bXray{false};
    std::thread xray(
        [&]
        {
            bXray = m_Sim.WaitBlocked("Sensa2_DisarmDevice", 1, 20000) == 1 && m_Sim.Expose(0) == 1 &&
                    m_Sim.WaitForCalls("Sensa2_GetEvent", 1) &&
                    m_Sim.WaitBlocked("Sensa2_GetEvent", 1, 20000) == 1 && m_Sim.ReleaseCalls() == 1;
        });
    TW_PENDINGXFERS xfers{};
    EXPECT_EQ(Pending(app, MSG_RESET, xfers), TWRC_SUCCESS);
    xray.join();
    EXPECT_TRUE(bXray);
    EXPECT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 1)) << "the image is read out";
    EXPECT_EQ(m_Sim.OpenHandleCount(), 1) << "the handle stays open under the read-out";

    const std::string log = LogAfterReleasing();
    EXPECT_EQ(qvtest::CountLines(log, {"[warning]", "an exposed image of device SENSA2 Size1 (serial number "
                                                    "001AB2FF) is dropped because the application ended "
                                                    "the acquisition"}),
              1)
        << log;
    EXPECT_EQ(qvtest::CountLines(log, {"came as the scan stopped"}), 0) << log;
    EXPECT_EQ(qvtest::CountLines(log, {"closes the handle"}), 0) << log;
}

// The dialog's count is 1 and both sensors are exposed; the user cancels during their read-outs. The
// Cancel keeps what the series would have kept, and no more: the first image is transferred, the
// series ends at its MSG_ENDXFER, and the second image is dropped with a warning, as without it.
TEST_F(MainDialogTwoSensors, ACancelNeverRaisesTheCount)
{
    m_Folder.EnableLog();
    ManualExposures(2);
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 2));
    for (int sensor : {0, 1})
    {
        ASSERT_EQ(m_Sim.DelayCall("Sensa2_GetImageFile", sensor, 1, SENSA2_INFINITE), 1);
        ASSERT_EQ(m_Sim.Expose(sensor), 1);
    }
    ASSERT_EQ(m_Sim.WaitBlocked("Sensa2_GetImageFile", 2, 10000), 1);
    Find<QPushButton>("pPushButton_Cancel")->click();
    ASSERT_TRUE(PumpOpenedUntil([&] { return NoWaitCursor(); }));
    EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 2));

    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    TW_PENDINGXFERS xfers{};
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    EXPECT_EQ(xfers.Count, 0);
    ASSERT_TRUE(PumpOpenedUntil(
        [&] { return CountReceived(app, MSG_CLOSEDSREQ) == 1 && SensorState() == "Standby"; }));
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 1);

    const std::string log = LogAfterReleasing();
    EXPECT_EQ(qvtest::CountLines(log, {"[warning]", "is dropped because no transfer is left for it"}), 1)
        << log;
}

// An application that answers the close request from its callback (our manager calls it from inside
// the source's notification, as the public Linux manager does for older applications), disabling and
// closing the source there. The close request after a Cancel's kept image goes out once the
// application's MSG_ENDXFER has returned, from the dialog's event processing, and the disable and the
// close made from inside it both go through.
class MainDialogClosedFromTheCallback : public MainDialog
{
protected:
    void SetUp() override
    {
        MainDialog::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        s_pTest = this;
        m_Manager.Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);
    }
    void TearDown() override
    {
        s_pTest = nullptr;
        MainDialog::TearDown();
    }

    void RegisterCallback(TW_UINT32 app)
    {
        TW_CALLBACK2 callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&MainDialogClosedFromTheCallback::onCallback);
        ASSERT_EQ(m_Manager.Call(app, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback),
                  TWRC_SUCCESS);
        m_App = app;
    }

    TW_UINT32 m_App = 0;
    bool m_bInEndXfer = false; // the test is inside its MSG_ENDXFER
    bool m_bCloseRequestInEndXfer = false;
    std::vector<TW_UINT16> m_Answers; // the disable's and the close's return codes

private:
    static TW_UINT16 onCallback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 MSG, TW_MEMREF)
    {
        MainDialogClosedFromTheCallback* pTest = s_pTest;
        pTest->m_Received[pTest->m_App].push_back(MSG);
        if (MSG != MSG_CLOSEDSREQ)
            return TWRC_SUCCESS;
        pTest->m_bCloseRequestInEndXfer = pTest->m_bCloseRequestInEndXfer || pTest->m_bInEndXfer;
        TW_USERINTERFACE ui{};
        pTest->m_Answers.push_back(
            pTest->m_Manager.Call(pTest->m_App, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
        TW_IDENTITY source = *pTest->m_Manager.Dsm().OpenSourceIdentity(pTest->m_App);
        pTest->m_Answers.push_back(
            pTest->m_Manager.Call(pTest->m_App, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source));
        return TWRC_SUCCESS;
    }
    static MainDialogClosedFromTheCallback* s_pTest;
};

MainDialogClosedFromTheCallback* MainDialogClosedFromTheCallback::s_pTest = nullptr;

TEST_F(MainDialogClosedFromTheCallback, TheCloseRequestComesAfterTheEndOfTransferAndTheCloseGoesThrough)
{
    std::vector<qvtest::RawImage> raws = qvtest::TakeExposures(m_Sim, Scenario(), 1);
    ASSERT_EQ(raws.size(), 1u);
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_NO_FATAL_FAILURE(RegisterCallback(app));
    ASSERT_NO_FATAL_FAILURE(ScanAndExposeHoldingTheReadOut());
    Find<QPushButton>("pPushButton_Cancel")->click();
    ASSERT_TRUE(PumpOpenedUntil([&] { return NoWaitCursor(); }));
    EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));

    Pixels pixels;
    ASSERT_EQ(Native(app, pixels), TWRC_XFERDONE);
    EXPECT_TRUE(pixels.bytes == ExpectedImages(raws, pixels.depth)[0].bytes);
    TW_PENDINGXFERS xfers{};
    m_bInEndXfer = true;
    ASSERT_EQ(Pending(app, MSG_ENDXFER, xfers), TWRC_SUCCESS);
    m_bInEndXfer = false;
    EXPECT_EQ(xfers.Count, 0);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0) << "not from inside the application's MSG_ENDXFER";

    ASSERT_TRUE(PumpOpenedUntil([&] { return m_Answers.size() == 2; }));
    EXPECT_FALSE(m_bCloseRequestInEndXfer);
    EXPECT_EQ(m_Answers[0], TWRC_SUCCESS) << "the disable from the callback";
    EXPECT_EQ(m_Answers[1], TWRC_SUCCESS) << "the close from the callback";
    EXPECT_FALSE(m_Manager.Dsm().IsSourceOpen(app));
    // The source and its dialog went once the call that sent the request had returned.
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // The application can open the source again and take an image.
    Open(app);
    ASSERT_EQ(UserInterface(app, MSG_ENABLEDS, 1), TWRC_SUCCESS);
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 1, 0, false));
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 2; }));
}

// The application disables the source while the sensor reads an exposure out and a Cancel click is
// still queued: the disable's wait handles the click, which must send nothing to the application from
// inside its own disable, and the image the application gave up is dropped with a warning that names
// the sensor.
TEST_F(MainDialog, ACancelHandledInsideTheDisableSendsNothingAndTheDroppedImageIsNamed)
{
    m_Folder.EnableLog();
    const TW_UINT32 app = OpenWithDialog();
    ASSERT_NO_FATAL_FAILURE(ScanAndExposeHoldingTheReadOut());
    Find<QPushButton>("pPushButton_Cancel")->click();

    EXPECT_EQ(UserInterface(app, MSG_DISABLEDS, 0), TWRC_SUCCESS);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_TRUE(NoWaitCursor());
    EXPECT_TRUE(m_Manager.Dsm().PendingNotifications(app).empty());
    EXPECT_EQ(m_Sim.ReleaseCalls(), 1);
    ASSERT_TRUE(m_Sim.WaitForCalls("Sensa2_GetImageFile", 1));
    PumpOpenedRounds(10);
    EXPECT_EQ(CountReceived(app, MSG_XFERREADY), 0);
    EXPECT_EQ(CountReceived(app, MSG_CLOSEDSREQ), 0);

    const std::string log = LogAfterReleasing();
    EXPECT_EQ(qvtest::CountLines(log, {"StopScanning the application is ending the acquisition"}), 1) << log;
    EXPECT_EQ(
        qvtest::CountLines(
            log, {"[warning]", "an exposed image of device SENSA2 Size1 (serial number 001AB2FF) is dropped "
                               "because "
                               "the application ended the acquisition"}),
        1)
        << log;
}

// The application refuses the transfer-ready: the source stays in state 5 and the dialog comes back.
TEST_F(MainDialog, AnApplicationThatRefusesTheTransferReadyGetsTheDialogBackInStandby)
{
    ManualExposures();
    const TW_UINT32 app = OpenWithDialog();
    m_Manager.Dsm().RefuseNotification(MSG_XFERREADY);
    ASSERT_TRUE(ClickScanUntilArmed());
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return m_Manager.Dsm().RefusedNotifications() == 1; }));
    ASSERT_TRUE(PumpOpenedUntil([&] { return SensorState() == "Standby" && Shown("tabWidgetSettings"); }));
    EXPECT_TRUE(Shown("pPushButton_Scan"));
    EXPECT_TRUE(Shown("pPushButton_About"));
    EXPECT_FALSE(IsXferReady(app));
    EXPECT_TRUE(NoWaitCursor());

    // Accepted again, the next scan goes the whole way.
    m_Manager.Dsm().RefuseNotification(MSG_XFERREADY, false);
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 1, 0, false));
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(PumpOpenedUntil([&] { return CountReceived(app, MSG_XFERREADY) == 1; }));
    EXPECT_TRUE(IsXferReady(app));
}

// A manager that calls the application back from inside the source's call (as the public manager
// does for older applications): the application transfers the image and ends the transfers inside
// its transfer-ready callback, while the dialog's handler is still on the stack.
class MainDialogCalledBack : public MainDialog
{
protected:
    static TW_UINT16 OnCallback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 MSG,
                                TW_MEMREF pData)
    {
        auto* pTest = static_cast<MainDialogCalledBack*>(pData);
        pTest->m_Received[pTest->m_App].push_back(MSG);
        if (MSG == MSG_XFERREADY)
        {
            pTest->m_rcTransfer = pTest->Native(pTest->m_App, pTest->m_Pixels);
            TW_PENDINGXFERS xfers{};
            pTest->m_rcEnd = pTest->Pending(pTest->m_App, MSG_ENDXFER, xfers);
        }
        return TWRC_SUCCESS;
    }

    static constexpr TW_UINT16 kNone = 0xFFFF; // no call made yet
    TW_UINT32 m_App = 0;
    Pixels m_Pixels;
    TW_UINT16 m_rcTransfer = kNone;
    TW_UINT16 m_rcEnd = kNone;
};

TEST_F(MainDialogCalledBack, TheWholeTransferInsideTheCallbackEndsInStandby)
{
    ManualExposures();
    m_App = OpenWithDialog();
    TW_CALLBACK2 callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&MainDialogCalledBack::OnCallback);
    callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
    ASSERT_EQ(m_Manager.Call(m_App, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback),
              TWRC_SUCCESS);
    m_Manager.Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);

    ASSERT_TRUE(ClickScanUntilArmed());
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(
        PumpOpenedUntil([&] { return CountReceived(m_App, MSG_XFERREADY) == 1 && m_rcEnd != kNone; }));
    EXPECT_EQ(m_rcTransfer, TWRC_XFERDONE);
    EXPECT_EQ(m_rcEnd, TWRC_SUCCESS);
    ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired() == "1" && SensorState() == "Standby"; }));
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    EXPECT_TRUE(Shown("pPushButton_Scan"));
    EXPECT_FALSE(IsXferReady(m_App));
    EXPECT_TRUE(NoWaitCursor());

    // The dialog is not stuck in its transfer: the next scan goes the same way.
    m_rcEnd = kNone;
    ASSERT_TRUE(ClickScanUntilArmed(Dialog(), 1, 0, false));
    ASSERT_EQ(m_Sim.Expose(0), 1);
    ASSERT_TRUE(
        PumpOpenedUntil([&] { return CountReceived(m_App, MSG_XFERREADY) == 2 && m_rcEnd != kNone; }));
    ASSERT_TRUE(PumpOpenedUntil([&] { return ImagesAcquired() == "2" && SensorState() == "Standby"; }));
}

} // namespace
