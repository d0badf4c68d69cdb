// The sensors' failures under the dialog, through our manager and the built source with the dialog
// harness as the host: a sensor unplugged while armed, an arming refused at Scan, a re-arming refused
// after Apply and after a transfer (MSG_ENDXFER). Each ends in the same Standby layout with a box
// that tells the sensor's error, the source in state 5, and a disable that goes through.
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

class SdkFailure : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        if (!m_Harness.HasScreen())
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        const Row& row = GetParam();
#ifdef QV_SERIAL_OPENCV
        cv::setNumThreads(1); // the bridge's OpenCV pool is invisible to ThreadSanitizer
#endif
        ASSERT_TRUE(m_Harness.LoadSource("sensor id=001AB2FF size=150x200 type=6 exposure=manual\n"))
            << m_Harness.LastError();
        const std::string app = m_Harness.Folder().AppFolder();
        std::filesystem::create_directories(app + "processing_parameters");
        // Two images, so that the end of the first transfer arms the sensor again.
        qvtest::WriteTextFile(app + "processing_parameters/processing.ini",
                              std::string("[%General]\nAutoScan=") + (row.bAutoScan ? "true" : "false") +
                                  "\n[Image]\nXferCount=2\nXferCountInfinite=false\n");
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

    DialogHarness m_Harness;
    std::unique_ptr<Sensa2SimLibrary> m_pSim; // the SDK the source loaded; goes before the harness
    TW_UINT32 m_App = 0;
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

    ASSERT_TRUE(m_Harness.PumpHostUntil([&] { return !m_Harness.AnsweredBoxes().empty(); }));
    for (int i = 0; i < 20; ++i)
        m_Harness.PumpHostOnce();
    ASSERT_EQ(m_Harness.AnsweredBoxes().size(), 1u);
    const DialogHarness::AnsweredBox& box = m_Harness.AnsweredBoxes()[0];
    EXPECT_EQ(box.Title, "Error");
    EXPECT_TRUE(box.Text.contains(QLatin1String(row.pszText))) << box.Text.toStdString();
    const QLatin1String sdkText(row.failure == Failure::UnplugWhileArmed ? "device disconnected"
                                                                         : "USB pipe stalled");
    EXPECT_TRUE(box.Text.contains(sdkText)) << box.Text.toStdString();
    EXPECT_FALSE(box.Screenshot.empty());

    // The one Standby layout: lamp red, "Standby", the settings and About back, Scan as Auto Scan says.
    EXPECT_TRUE(LampIs("Red"));
    EXPECT_EQ(SensorState(), "Standby");
    EXPECT_TRUE(Shown("tabWidgetSettings"));
    EXPECT_TRUE(Shown("pPushButton_About"));
    EXPECT_EQ(Shown("pPushButton_Scan"), !row.bAutoScan);
    EXPECT_TRUE(NoWaitCursor());
    EXPECT_TRUE(InState5());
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

} // namespace
