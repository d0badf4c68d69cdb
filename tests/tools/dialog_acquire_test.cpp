// twain-acquire with the built source's dialog, in the test's process: the program pumps the
// source's events while the test, from the pump observer, plays the person at the dialog. Offscreen,
// and on the X server that scripts/test.sh starts (the x11 twins).
#include "tests/support/DialogThroughManager.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tools/twain-acquire/ImagingProgram.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <filesystem>
#include <sstream>
#include <string>

namespace
{
class DialogAcquire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qvtest::UseScreen(qvtest::ScreenOfTest()))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
#ifdef QV_SERIAL_OPENCV
        // The bridge's OpenCV hands its loops to TBB workers, which ThreadSanitizer cannot follow
        // (neither is built with it): run them on the calling thread, so the rest stays checked.
        cv::setNumThreads(1);
#endif
        qvtest::WriteTextFile(m_Folder.Root() + "/scenario.txt", "sensor exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        // With its flat-field file the sensor needs no download, and the dialog asks nothing.
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
        m_Options.SourcePath = qvtest::BuiltDataSource();
        m_Options.Output = m_Folder.Root() + "/images/";
        std::filesystem::create_directories(m_Options.Output);
    }

    static QWidget* Dialog()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
            return nullptr;
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (pWidget->objectName() == QLatin1String("MainForm") && pWidget->isVisible())
                return pWidget;
        return nullptr;
    }

    // Runs the program; `act` is called with the shown dialog after each round until it answers true.
    int Run(const std::function<bool(QWidget*)>& act)
    {
        tools::ImagingProgram program(m_Options, m_Out, m_Err);
        bool bDone = false;
        program.SetPumpObserver(
            [&]
            {
                if (QWidget* pDialog = Dialog(); pDialog != nullptr && !bDone)
                {
                    bDone = act(pDialog);
                    if (bDone)
                        qvtest::SaveScreenshot(
                            pDialog, ::testing::UnitTest::GetInstance()->current_test_info()->name());
                }
            });
        return program.Run();
    }

    qvtest::InstalledAppFolder m_Folder;
    tools::AcquireOptions m_Options;
    std::ostringstream m_Out;
    std::ostringstream m_Err;
};

TEST_F(DialogAcquire, SetupEndsWithTheCloseRequestWhenThePersonClosesTheDialog)
{
    m_Options.bSetup = true;
    EXPECT_EQ(Run(
                  [](QWidget* pDialog)
                  {
                      pDialog->close();
                      return true;
                  }),
              tools::kExitSuccess)
        << m_Err.str();
    EXPECT_EQ(m_Out.str(), "setup ended with MSG_CLOSEDSREQ\n");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(DialogAcquire, SetupEndsWithCloseOkWhenThePersonSaves)
{
    m_Options.bSetup = true;
    EXPECT_EQ(Run(
                  [](QWidget* pDialog)
                  {
                      // Save is enabled by the first change.
                      pDialog->findChild<QAbstractButton*>("checkBoxInfiniteImages")->click();
                      pDialog->findChild<QPushButton*>("pPushButton_Save")->click();
                      return true;
                  }),
              tools::kExitSuccess)
        << m_Err.str();
    EXPECT_EQ(m_Out.str(), "setup ended with MSG_CLOSEDSOK\n");
}

TEST_F(DialogAcquire, WithTheDialogScanTakesTheImageAndTheProgramWritesIt)
{
    m_Options.bShowDialog = true;
    EXPECT_EQ(Run(
                  [](QWidget* pDialog)
                  {
                      pDialog->findChild<QPushButton*>("pPushButton_Scan")->click();
                      return true;
                  }),
              tools::kExitSuccess)
        << m_Err.str();
    EXPECT_EQ(m_Out.str().rfind("image 1: ", 0), 0u) << m_Out.str();
    EXPECT_FALSE(std::filesystem::is_empty(m_Options.Output));
}
} // namespace
