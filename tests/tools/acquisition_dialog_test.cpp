// twain-acquire --dialog run as a child process on the built source and the simulated sensor, with
// the dialog's Scan pressed by the program's scripted press (QV_ACQUIRE_PRESS_SCAN=1).
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
using qvtest::quoted;

class TwainAcquireDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* pszScreen = std::getenv("QV_SCREEN");
        m_bX11 = pszScreen != nullptr && std::string(pszScreen) == "x11";
        const char* pszDisplay = std::getenv("DISPLAY");
        if (m_bX11 && (pszDisplay == nullptr || *pszDisplay == '\0'))
            GTEST_SKIP() << "no X server for this x11 test (scripts/test.sh starts one)";
        qvtest::WriteTextFile(m_Installed.Root() + "/scenario.txt", "sensor size=160x120 exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", (m_Installed.Root() + "/scenario.txt").c_str(), 1);
    }

    // The sensor gets its flat-field file (the dialog then asks nothing) and Auto Scan is off, with one
    // image: the scan starts with the press.
    void PrepareForScan()
    {
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Installed.SdkLibrary(), m_Installed.AppFolder()));
        std::filesystem::create_directories(m_Installed.AppFolder() + "processing_parameters");
        qvtest::WriteTextFile(m_Installed.AppFolder() + "processing_parameters/processing.ini",
                              "[%General]\nAutoScan=false\n[Image]\nXferCount=1\nXferCountInfinite=false\n");
    }

    qvtest::RunResult Acquire(const std::string& environment, const std::string& args)
    {
        const std::string screen = m_bX11 ? "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "
                                          : "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen ";
        // Qt's platform plugins keep a few allocations past the application's end (see
        // tests/support/QtLeakSuppressions.cpp); the program is no test program, so they are skipped
        // through its environment.
        const std::string leaks = m_Installed.Root() + "/lsan.supp";
        qvtest::WriteTextFile(leaks, "leak:libqoffscreen.so\nleak:libdbus-1.so\n");
        const std::string lsan = " LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=" + quoted(leaks);
        return qvtest::RunCommand(screen + environment + lsan + " SENSA2_SIM_SCENARIO=" +
                                      quoted(m_Installed.Root() + "/scenario.txt") + " " +
                                      quoted(QV_TWAIN_ACQUIRE) + " --source " + quoted(QV_BUILT_SOURCE) +
                                      " --appdata " + quoted(m_Installed.Root()) + " " + args,
                                  m_Installed.Root() + "/stderr.txt");
    }

    bool m_bX11 = false;
    qvtest::InstalledAppFolder m_Installed;
};

TEST_F(TwainAcquireDialog, TheScriptedScanPressTakesTheImageThroughTheDialog)
{
    PrepareForScan();
    const std::string out = m_Installed.Root() + "/out/";
    const qvtest::RunResult result =
        Acquire("QV_ACQUIRE_PRESS_SCAN=1", "--dialog --mechanism memory --output " + quoted(out));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::regex_match(result.out,
                                 std::regex("image 1: 160 x 120, 8 bits, memory, [0-9]+ ms after enabling, " +
                                            out + "image-001.bmp\n")))
        << result.out;
    EXPECT_TRUE(std::filesystem::exists(out + "image-001.bmp"));
}

// The README's scripted example on a fresh application folder: the dialog first asks to download the
// sensor's flat-field image, the program answers Yes and the result OK, presses Scan once the dialog
// enables it, and ends with one image.
TEST_F(TwainAcquireDialog, TheScriptedRunAnswersTheFlatFieldQuestionOnAFreshFolder)
{
    const std::string out = m_Installed.Root() + "/out/";
    const qvtest::RunResult result = Acquire("QV_ACQUIRE_PRESS_SCAN=1", "--dialog --output " + quoted(out));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(std::regex_match(
        result.out,
        std::regex("the source asks \"Calibration file not found for sensor \\(SENSA2 Size1\\)\\. Do you "
                   "want to download it from device flash \\(this will takes several minutes\\) "
                   "\\?\": answered Yes\n"
                   "the source says \"Calibration file successfuly downloaded\": answered OK\n"
                   "image 1: 160 x 120, 8 bits, native, [0-9]+ ms after enabling, " +
                   out + "image-001.bmp\n")))
        << result.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Installed.AppFolder() + "sensors_ffc"),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
