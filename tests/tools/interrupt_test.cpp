// One SIGINT or SIGTERM ends twain-acquire within its bound, whatever it waits for: an exposure that
// never comes (inside the source's image information call, which does not return), and a modal box of
// the source (which the program closes, so the source returns and is wound down). The built program
// on the built source and the simulated sensor, as a child process.
#include "tests/support/ChildProcess.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/tools/RunTool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>

namespace
{
using namespace std::chrono_literals;
using qvtest::quoted;

// The program ends a wait that the source does not end 4 s after the signal; the test allows more,
// for a loaded machine and the sanitizer builds.
constexpr auto kEndedWithin = 10s;

class Interrupt : public ::testing::Test
{
protected:
    // Starts the program on the built source with the test's application folder and no display;
    // `environment` holds further assignments.
    pid_t Start(const std::string& environment, const std::string& args)
    {
        // Qt's platform plugins keep a few allocations past the application's end (see
        // tests/support/QtLeakSuppressions.cpp); the program is no test program, so they are skipped
        // through its environment.
        const std::string leaks = Root() + "/lsan.supp";
        qvtest::WriteTextFile(leaks, "leak:libqoffscreen.so\nleak:libdbus-1.so\n");
        return qvtest::StartCommand(
            "env -u DISPLAY -u WAYLAND_DISPLAY LSAN_OPTIONS=fast_unwind_on_malloc=0:"
            "suppressions=" +
                quoted(leaks) + " SENSA2_SIM_SCENARIO=" + quoted(Root() + "/scenario.txt") + " " +
                environment + " " + quoted(QV_TWAIN_ACQUIRE) + " --source " + quoted(QV_BUILT_SOURCE) +
                " --appdata " + quoted(Root()) + " --output " + quoted(Output()) + " " + args,
            OutFile(), ErrFile());
    }

    // Sends the signal and waits for the end; the time from the signal to the end in `elapsed`.
    qvtest::ChildResult SignalAndWait(pid_t pid, int signal, std::chrono::milliseconds& elapsed)
    {
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, signal);
        qvtest::ChildResult result =
            qvtest::WaitForChild(pid, std::chrono::duration_cast<std::chrono::milliseconds>(kEndedWithin));
        elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(result.ended - sent);
        result.out = qvtest::ReadTextFile(OutFile());
        result.err = qvtest::ReadTextFile(ErrFile());
        std::cout << "[ measured ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
                  << ": ended " << elapsed.count() << " ms after the signal\n";
        return result;
    }

    const std::string& Root() const { return m_Installed.Root(); }
    std::string Output() const { return Root() + "/out/"; }
    std::string OutFile() const { return Root() + "/stdout.txt"; }
    std::string ErrFile() const { return Root() + "/stderr.txt"; }

    qvtest::InstalledAppFolder m_Installed;
};

struct SignalCase
{
    const char* name;
    int signal;
    int status;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExposureNeverComes : public Interrupt, public ::testing::WithParamInterface<SignalCase>
{
};
} // namespace

// The source waits for the exposure inside the image information call and nothing the program may do
// ends that call: the program says so and ends at once, without the exit-time teardown of the library
// that its thread is still in.
TEST_P(ExposureNeverComes, OneSignalEndsTheProgramWithinTheBound)
{
    const SignalCase& c = GetParam();
    qvtest::WriteTextFile(Root() + "/scenario.txt", "sensor size=160x120 exposure=manual\n");
    const pid_t pid = Start("", "");
    ASSERT_GT(pid, 0);
    const bool bWaiting = qvtest::WaitUntil(
        [&] { return qvtest::ReadTextFile(OutFile()) == "the sensor is armed: waiting for an exposure\n"; },
        60s);
    std::chrono::milliseconds elapsed{};
    const qvtest::ChildResult result = SignalAndWait(pid, c.signal, elapsed);
    ASSERT_TRUE(bWaiting) << result.Describe();
    EXPECT_FALSE(result.bKilled) << result.Describe();
    EXPECT_EQ(result.exitStatus, c.status) << result.Describe();
    EXPECT_LT(elapsed, kEndedWithin);
    EXPECT_EQ(result.err, std::string("twain-acquire: interrupted by ") + c.name +
                              ": the source did not return within 4 s, so it is left open; ending at once\n");
    EXPECT_TRUE(!std::filesystem::exists(Output()) || std::filesystem::is_empty(Output()));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExposureNeverComes,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<SignalCase>& info)
                         { return std::string(info.param.name); });

// On a fresh folder the dialog first asks whether to download the flat-field image, in a box with a
// loop of its own inside the source's call. The signal closes the box (Cancel), the source returns,
// and the program disables, closes and unloads it as after any interrupted wait.
TEST_F(Interrupt, ASignalUnderTheSourcesBoxClosesItAndWindsTheSourceDown)
{
    qvtest::WriteTextFile(Root() + "/scenario.txt", "sensor size=160x120 exposure=0\n");
    m_Installed.EnableLog();
    const pid_t pid = Start("QT_QPA_PLATFORM=offscreen", "--dialog");
    ASSERT_GT(pid, 0);
    // The question is asked right after this line; the log reaches the file within the logger's
    // 3 seconds, by which time the box is long shown.
    const bool bAsking = qvtest::WaitUntil(
        [&]
        {
            return qvtest::ReadTextFile(m_Installed.LogPath()).find("Enter MainForm::DownloadFfcFromFlash") !=
                   std::string::npos;
        },
        60s);
    std::chrono::milliseconds elapsed{};
    const qvtest::ChildResult result = SignalAndWait(pid, SIGINT, elapsed);
    ASSERT_TRUE(bAsking) << result.Describe();
    EXPECT_FALSE(result.bKilled) << result.Describe();
    EXPECT_EQ(result.exitStatus, 1) << result.Describe();
    EXPECT_LT(elapsed, kEndedWithin);
    EXPECT_NE(result.err.find("twain-acquire: interrupted while waiting for the source\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("did not return"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string log = qvtest::ReadTextFile(m_Installed.LogPath());
    for (const char* line :
         {"MainForm::DownloadFfcFromFlash User cancelled FFC download",
          "Leave CTWAINDS_Quorvik::disableDS success", "Leave CTWAINDS_Quorvik::closeDS success"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::is_empty(m_Installed.AppFolder() + "sensors_ffc"));
}
