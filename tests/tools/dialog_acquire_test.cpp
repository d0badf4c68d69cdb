// twain-acquire with the built source's dialog, in the test's process: the program pumps the
// source's events while the test, from the pump observer, plays the person at the dialog. Offscreen,
// and on the X server that scripts/test.sh starts (the x11 twins).
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "tests/support/SourceDialog.h"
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
// Saves a picture of every message box that the source shows, from inside the box's own loop, where
// the test's pump does not run. It watches each Qt application made while it exists; made before the
// program's own watcher, it is called after that watcher has seen the box and its picture is taken
// before the program's answer.
class BoxPictures
{
public:
    BoxPictures()
    {
        m_Watcher.OnShown = [](QDialog* pBox, int nBox)
        {
            qvtest::SaveScreenshot(
                pBox, std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-box-" +
                          std::to_string(nBox + 1));
        };
        m_Watcher.WatchEveryApplication();
    }

    int Count() const { return m_Watcher.Count(); }

private:
    qvtest::BoxWatcher m_Watcher;
};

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
// A scripted run answers the source's boxes; a box that reports a failure ends it, as without a person
// the dialog would wait for ever: its Scan stays disabled while the sensor has no flat-field image.
TEST_F(DialogAcquire, AScriptedRunEndsWhenTheSourceReportsAFailureInABox)
{
    std::filesystem::remove_all(m_Folder.AppFolder() + "sensors_ffc");
    Sensa2SimLibrary sim(m_Folder.SdkLibrary());
    ASSERT_TRUE(sim.IsLoaded());
    ASSERT_EQ(sim.FailCall("Sensa2_DownloadFfc", 0, 1, "scripted failure"), 1);
    setenv("QV_ACQUIRE_PRESS_SCAN", "1", 1);
    m_Options.bShowDialog = true;
    BoxPictures pictures;
    EXPECT_EQ(Run([](QWidget*) { return true; }), tools::kExitFailure);
    EXPECT_EQ(m_Out.str(),
              "the source asks \"Calibration file not found for sensor (SENSA2 Size1). Do you want to "
              "download it from device flash (this will takes several minutes) ?\": answered Yes\n"
              "the source says \"Error downloading calibration file from device flash: scripted failure\": "
              "answered OK\n");
    EXPECT_EQ(m_Err.str(),
              "twain-acquire: the source reported: Error downloading calibration file from device "
              "flash: scripted failure\n");
    EXPECT_EQ(pictures.Count(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder.AppFolder() + "sensors_ffc"));
    EXPECT_TRUE(std::filesystem::is_empty(m_Options.Output));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
} // namespace
