// The sensors' failures under the dialog, through our manager and the built source with the dialog
// harness as the host: a sensor unplugged while armed, an arming refused at Scan, a re-arming refused
// after Apply and after a transfer (MSG_ENDXFER). Each ends in the same Standby layout with a box
// that tells the sensor's error, the source in state 5, and a disable that goes through. One of two
// sensors failing leaves the scan to the other. A cancel prints nothing.
#include "tests/support/DialogHarness.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/Sensa2SimLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>
#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace
{

using qvtest::DialogHarness;

enum class Failure
{
    UnplugWhileArmed,
    ArmRefusedAtScan,
    RearmRefusedAtApply,
    RearmRefusedAtEndXfer
};

struct Row
{
    const char* pszName;
    Failure failure;
    bool bAutoScan;
    const char* pszText; // what the box's text holds: the sensor's error
};

void PrintTo(const Row& row, std::ostream* pStream)
{
    *pStream << row.pszName;
}

const Row kRows[] = {
    {"UnplugWhileArmed", Failure::UnplugWhileArmed, false, "run error in Sensa2_WaitForImage: "},
    {"ArmRefusedAtScan", Failure::ArmRefusedAtScan, false, "armDevices error: "},
    {"RearmRefusedAtApply", Failure::RearmRefusedAtApply, true, "armDevices error: "},
    {"RearmRefusedAtEndXfer", Failure::RearmRefusedAtEndXfer, false, "armDevices error: "},
};

// The dialog of an enabled source whose scenario the test gives, with Auto Scan and the number of
// images of a scan from the dialog, and the dialog's widgets as the tests look at them.
class DialogScanTest : public ::testing::Test
{
protected:
    void Start(const std::string& scenario, bool bAutoScan, int nXferCount)
    {
        if (!m_Harness.HasScreen())
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
#ifdef QV_SERIAL_OPENCV
        cv::setNumThreads(1); // the bridge's OpenCV pool is invisible to ThreadSanitizer
#endif
        ASSERT_TRUE(m_Harness.LoadSource(scenario)) << m_Harness.LastError();
        const std::string app = m_Harness.Folder().AppFolder();
        std::filesystem::create_directories(app + "processing_parameters");
        qvtest::WriteTextFile(app + "processing_parameters/processing.ini",
                              std::string("[%General]\nAutoScan=") + (bAutoScan ? "true" : "false") +
                                  "\n[Image]\nXferCount=" + std::to_string(nXferCount) +
                                  "\nXferCountInfinite=false\n");
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Harness.Folder().SdkLibrary(), app));
        m_pSim = std::make_unique<Sensa2SimLibrary>(m_Harness.Folder().SdkLibrary());
        ASSERT_TRUE(m_pSim->IsLoaded());
        m_App = m_Harness.OpenSource();
        ASSERT_NE(m_App, 0u) << m_Harness.LastError();
        ASSERT_EQ(m_Harness.Enable(m_App, true), TWRC_SUCCESS);
        ASSERT_NE(Dialog(), nullptr);
    }

    static QWidget* Dialog()
    {
        return qvtest::FindWidget(QStringLiteral("MainForm"));
    }
    template <typename T> static T* Find(const char* pszName)
    {
        QWidget* pDialog = Dialog();
        return pDialog != nullptr ? pDialog->findChild<T*>(QLatin1String(pszName)) : nullptr;
    }
    static QString SensorState()
    {
        return Find<QLineEdit>("lineEditSensorState")->text();
    }
    static bool Shown(const char* pszName)
    {
        QWidget* pWidget = Find<QWidget>(pszName);
        return pWidget != nullptr && pWidget->isVisibleTo(Dialog());
    }
    static bool LampIs(const char* pszColour)
    {
        const QPixmap lamp = Find<QLabel>("labelXrayReady")->pixmap(Qt::ReturnByValue);
        return !lamp.isNull() &&
               lamp.toImage() == QPixmap(QStringLiteral(":/images/button_%1.png").arg(pszColour)).toImage();
    }
    bool Armed()
    {
        return SensorState() == "Armed" && LampIs("Green") && m_pSim->WaitArmed(0, 0) == 1;
    }
    bool ClickScanUntilArmed()
    {
        Find<QPushButton>("pPushButton_Scan")->click();
        return m_Harness.PumpHostUntil([&] { return Armed(); });
    }
    TW_UINT16 Call(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
    {
        return m_Harness.Manager().Call(m_App, DG, DAT, MSG, pData);
    }
    // 5, or 6 and 7 (the pending transfers are told there only).
    bool InState5()
    {
        TW_PENDINGXFERS xfers{};
        const bool bPending = Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &xfers) == TWRC_SUCCESS;
        m_Harness.Manager().ConditionCode(m_App);
        TW_EVENT event{};
        const bool bEnabled = Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_FAILURE;
        m_Harness.Manager().ConditionCode(m_App);
        return bEnabled && !bPending;
    }
    static bool NoWaitCursor()
    {
        return QApplication::overrideCursor() == nullptr;
    }
    // The one Standby layout: lamp red, "Standby", the settings and About back, Scan as Auto Scan says,
    // the source in state 5.
    void ExpectStandby(bool bAutoScan)
    {
        EXPECT_TRUE(LampIs("Red"));
        EXPECT_EQ(SensorState(), "Standby");
        EXPECT_TRUE(Shown("tabWidgetSettings"));
        EXPECT_TRUE(Shown("pPushButton_About"));
        EXPECT_EQ(Shown("pPushButton_Scan"), !bAutoScan);
        EXPECT_TRUE(NoWaitCursor());
        EXPECT_TRUE(InState5());
    }
    // Pumps until the harness has answered a box, then a while longer, so that a second box would show.
    void PumpUntilABoxWasAnswered()
    {
        ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return !m_Harness.AnsweredBoxes().empty(); }));
        for (int i = 0; i < 20; ++i)
            m_Harness.PumpHostOnce();
    }

    DialogHarness m_Harness;
    std::unique_ptr<Sensa2SimLibrary> m_pSim; // the SDK the source loaded; goes before the harness
    TW_UINT32 m_App = 0;
};

class SdkFailure : public DialogScanTest, public ::testing::WithParamInterface<Row>
{
protected:
    // Two images, so that the end of the first transfer arms the sensor again.
    void SetUp() override
    {
        Start("sensor id=001AB2FF size=150x200 type=6 exposure=manual\n", GetParam().bAutoScan, 2);
    }
};

TEST_P(SdkFailure, EndsInStandbyWithTheSensorsErrorInABox)
{
    const Row& row = GetParam();
    switch (row.failure)
    {
    case Failure::UnplugWhileArmed:
        ASSERT_TRUE(ClickScanUntilArmed());
        ASSERT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
        ASSERT_EQ(m_pSim->Unplug(0), 1);
        break;
    case Failure::ArmRefusedAtScan:
        ASSERT_EQ(m_pSim->FailCall("Sensa2_ArmDevice", 0, 1, "USB pipe stalled"), 1);
        Find<QPushButton>("pPushButton_Scan")->click();
        break;
    case Failure::RearmRefusedAtApply:
    {
        // Armed by Auto Scan as the dialog opened; a parameter changed, the re-arm refused.
        ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return Armed(); }));
        ASSERT_EQ(m_pSim->FailCall("Sensa2_ArmDevice", 0, 1, "USB pipe stalled"), 1);
        QComboBox* pBinning = Find<QComboBox>("comboBoxBinning");
        pBinning->setCurrentIndex(pBinning->findData(1));
        Find<QPushButton>("pushButtonApply")->click();
        break;
    }
    case Failure::RearmRefusedAtEndXfer:
    {
        ASSERT_TRUE(ClickScanUntilArmed());
        ASSERT_EQ(m_pSim->Expose(0), 1);
        ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return m_Harness.Received(MSG_XFERREADY); }));
        TW_MEMREF hImage = nullptr;
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage), TWRC_XFERDONE);
        m_Harness.Manager().Dsm().Memory().Free(hImage);
        ASSERT_EQ(m_pSim->FailCall("Sensa2_ArmDevice", 0, 1, "USB pipe stalled"), 1);
        // One image of two: the end of the transfer arms again, which the sensor refuses. The series
        // ends there, in state 5, as after its last image.
        TW_PENDINGXFERS xfers{};
        xfers.Count = 7;
        EXPECT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, 0);
        break;
    }
    }

    PumpUntilABoxWasAnswered();
    ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    const DialogHarness::AnsweredBox& box = m_Harness.AnsweredBoxes()[0];
    EXPECT_EQ(box.Title, "Error");
    EXPECT_TRUE(box.Text.contains(QLatin1String(row.pszText))) << box.Text.toStdString();
    const QLatin1String sdkText(row.failure == Failure::UnplugWhileArmed ? "device disconnected"
                                                                         : "USB pipe stalled");
    EXPECT_TRUE(box.Text.contains(sdkText)) << box.Text.toStdString();
    EXPECT_FALSE(box.Screenshot.empty());

    ExpectStandby(row.bAutoScan);
    EXPECT_FALSE(m_Harness.Received(MSG_CLOSEDSREQ));
    qvtest::SaveScreenshot(Dialog(), qvtest::ScreenshotName("standby"));

    if (row.failure == Failure::ArmRefusedAtScan || row.failure == Failure::RearmRefusedAtEndXfer)
    {
        // The next Scan is taken, not refused as one running already.
        ASSERT_TRUE(ClickScanUntilArmed());
        EXPECT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    }
    EXPECT_EQ(m_Harness.Disable(m_App), TWRC_SUCCESS);
    EXPECT_EQ(Dialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(UnderTheDialog, SdkFailure, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info)
                         { return std::string(info.param.pszName); });

// Two sensors under the dialog, one of which fails while both wait (unplugged, or its SDK wait
// fails): the scan goes on for the other one, still "Armed" with its lamp green and no box. When the
// other is then exposed its image reaches the application, and the failed sensor's error comes in a
// box once the last transfer has ended and the dialog is back in Standby. When the other fails too, the
// scan ends in Standby with one box that tells both errors.
enum class Then
{
    OtherExposed,
    OtherUnplugged
};

struct TwoRow
{
    const char* pszName;
    int nFailing;
    bool bUnplug; // else its SDK wait fails
    Then then;
};

void PrintTo(const TwoRow& row, std::ostream* pStream)
{
    *pStream << row.pszName;
}

const TwoRow kTwoRows[] = {
    {"FirstUnpluggedSecondExposed", 0, true, Then::OtherExposed},
    {"SecondWaitFailsFirstExposed", 1, false, Then::OtherExposed},
    {"FirstWaitFailsSecondExposed", 0, false, Then::OtherExposed},
    {"BothUnplugged", 1, true, Then::OtherUnplugged},
};

const char* const kTwoSensorNames[] = {"Sensor A", "Sensor B"};

class OneOfTwoSensorsFails : public DialogScanTest, public ::testing::WithParamInterface<TwoRow>
{
protected:
    void SetUp() override
    {
        Start("sensor name=\"Sensor A\" id=000000A1 size=150x200 type=6 exposure=manual\n"
              "sensor name=\"Sensor B\" id=000000B2 size=120x160 type=6 exposure=manual\n",
              false, 1);
    }
};

TEST_P(OneOfTwoSensorsFails, TheScanGoesOnForTheOtherAndTheErrorIsShownInStandby)
{
    const TwoRow& row = GetParam();
    const int nOther = 1 - row.nFailing;
    const std::string failedError =
        std::string("run error in Sensa2_WaitForImage: ") + kTwoSensorNames[row.nFailing];
    const char* pszSdkText = row.bUnplug ? "device disconnected" : "USB transfer aborted";
    if (!row.bUnplug)
    {
        ASSERT_EQ(m_pSim->FailCall("Sensa2_WaitForImage", row.nFailing, 1, pszSdkText), 1);
    }
    ASSERT_TRUE(ClickScanUntilArmed());
    if (row.bUnplug)
    {
        ASSERT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 2, 20000), 1);
        ASSERT_EQ(m_pSim->Unplug(row.nFailing), 1);
    }
    ASSERT_TRUE(m_pSim->WaitForCalls("Sensa2_WaitForImage", 1));

    // The failure reaches the dialog, which stays armed for the other sensor.
    EXPECT_FALSE(m_Harness.PumpHostUntil(
        [&] { return SensorState() == "Standby" || !m_Harness.AnsweredBoxes().empty(); },
        std::chrono::milliseconds(500)));
    EXPECT_EQ(SensorState(), "Armed");
    EXPECT_TRUE(LampIs("Green"));
    EXPECT_FALSE(Shown("tabWidgetSettings"));
    EXPECT_TRUE(m_Harness.AnsweredBoxes().empty());
    EXPECT_EQ(m_pSim->WaitArmed(nOther, 0), 1);
    qvtest::SaveScreenshot(Dialog(), qvtest::ScreenshotName("armed"));

    if (row.then == Then::OtherExposed)
    {
        ASSERT_EQ(m_pSim->Expose(nOther), 1);
        ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return m_Harness.Received(MSG_XFERREADY); }));
        TW_IMAGEINFO info{};
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
        EXPECT_EQ(info.ImageWidth, nOther == 0 ? 150 : 120);
        TW_MEMREF hImage = nullptr;
        ASSERT_EQ(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage), TWRC_XFERDONE);
        m_Harness.Manager().Dsm().Memory().Free(hImage);
        TW_PENDINGXFERS xfers{};
        xfers.Count = 7;
        ASSERT_EQ(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers), TWRC_SUCCESS);
        EXPECT_EQ(xfers.Count, 0);
    }
    else
    {
        ASSERT_EQ(m_pSim->Unplug(nOther), 1);
    }

    PumpUntilABoxWasAnswered();
    ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    const DialogHarness::AnsweredBox& box = m_Harness.AnsweredBoxes()[0];
    EXPECT_EQ(box.Title, "Error");
    EXPECT_TRUE(box.Text.contains(QString::fromStdString(failedError))) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(QLatin1String(pszSdkText))) << box.Text.toStdString();
    if (row.then == Then::OtherUnplugged)
    {
        const std::string otherError =
            std::string("run error in Sensa2_WaitForImage: ") + kTwoSensorNames[nOther];
        EXPECT_TRUE(box.Text.contains(QString::fromStdString(otherError))) << box.Text.toStdString();
    }
    ExpectStandby(false);
    qvtest::SaveScreenshot(Dialog(), qvtest::ScreenshotName("standby"));

    if (row.then == Then::OtherExposed)
    {
        // The failed sensor is out of this enabling's scans: the next Scan arms the other one alone,
        // and tells no error again.
        Find<QPushButton>("pPushButton_Scan")->click();
        ASSERT_TRUE(m_Harness.PumpHostUntil(
            [&] { return SensorState() == "Armed" && m_pSim->WaitArmed(nOther, 0) == 1; }));
        EXPECT_EQ(m_pSim->WaitArmed(row.nFailing, 0), 0);
        for (int round = 0; round < 20; ++round)
            m_Harness.PumpHostOnce();
        EXPECT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
        EXPECT_EQ(SensorState(), "Armed");
    }
    EXPECT_EQ(m_Harness.Disable(m_App), TWRC_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(UnderTheDialog, OneOfTwoSensorsFails, ::testing::ValuesIn(kTwoRows),
                         [](const ::testing::TestParamInfo<TwoRow>& info)
                         { return std::string(info.param.pszName); });

// Cancel during a scan, and disabling the source while its sensor is armed, stop the sensor's wait in
// the SDK: that is no failure, and nothing is printed on the standard error stream.
class DialogCancel : public DialogScanTest
{
protected:
    void SetUp() override { Start("sensor id=001AB2FF size=150x200 type=6 exposure=manual\n", false, 1); }
};

TEST_F(DialogCancel, CancelAndDisableWhileArmedPrintNoRunError)
{
    ASSERT_TRUE(ClickScanUntilArmed());
    ASSERT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    testing::internal::CaptureStderr();
    Find<QPushButton>("pPushButton_Cancel")->click();
    const bool bClosing = m_Harness.PumpHostUntil([&] { return m_Harness.Received(MSG_CLOSEDSREQ); });
    const std::string strCancel = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bClosing);
    EXPECT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(strCancel.find("run error"), std::string::npos) << strCancel;
    ASSERT_EQ(m_Harness.Disable(m_App), TWRC_SUCCESS);

    ASSERT_EQ(m_Harness.Enable(m_App, true), TWRC_SUCCESS);
    ASSERT_TRUE(ClickScanUntilArmed());
    ASSERT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 1, 20000), 1);
    testing::internal::CaptureStderr();
    const TW_UINT16 rc = m_Harness.Disable(m_App);
    const std::string strDisable = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, TWRC_SUCCESS);
    EXPECT_EQ(m_pSim->WaitBlocked("Sensa2_WaitForImage", 1, 0), 0);
    EXPECT_EQ(strDisable.find("run error"), std::string::npos) << strDisable;
    EXPECT_TRUE(m_Harness.AnsweredBoxes().empty());
}

} // namespace
