// A DISPLAY that names an X server which is not running: the source never lets Qt try it (Qt would
// abort the host). Enabling with the dialog fails with its code, the no-sensor message goes to the
// standard error stream, and the host goes on and exits normally. Each case runs in a child process,
// so an abort would show as the child's status.
#include "tests/support/ChildProcess.h"
#include "tests/support/DeadDisplay.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace
{
struct HostResult
{
    bool bExited = false;
    int status = -1;
    std::string stderrText;
};

// Exit statuses of the child's checks.
enum Check
{
    kAllHeld = 0,
    kNotLoaded = 10,
    kNotOpened,
    kDialogAnswer,
    kDialogCode,
    kSetupAnswer,
    kSetupCode,
    kWithoutDialog
};

// Runs a host in a child process whose standard error goes to a file: it loads the source, opens it
// for one application, runs the checks on it and closes it. The checks' result is the child's exit
// status (the host returns normally from main with it).
HostResult runHost(const std::string& folder,
                   const std::function<int(qvtest::ManagerWithBuiltSource&, TW_UINT32)>& checks)
{
    const auto work = [&checks]
    {
        qvtest::ManagerWithBuiltSource manager;
        if (!manager.IsLoaded())
            return int(kNotLoaded);
        const TW_UINT32 app = manager.AddApplication();
        if (manager.Dsm().OpenSource(app) != TWRC_SUCCESS)
            return int(kNotOpened);
        const int result = checks(manager, app);
        manager.Dsm().CloseSource(app);
        return result;
    };
    const std::string stderrPath = folder + "/stderr.txt";
    const pid_t child = fork();
    if (child == 0)
    {
        const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
        std::exit(work());
    }
    HostResult result;
    const qvtest::ChildResult ended = qvtest::WaitForChild(child, std::chrono::seconds(60));
    if (ended.bKilled)
        return result;
    result.bExited = ended.exitStatus >= 0;
    result.status = result.bExited ? ended.exitStatus : 128 + ended.signal;
    result.stderrText = qvtest::ReadTextFile(stderrPath);
    return result;
}

class DeadDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", qvtest::DeadDisplay().c_str(), 1);
    }
    void Scenario(const std::string& text)
    {
        qvtest::WriteTextFile(m_Folder.Root() + "/scenario.txt", text);
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
    }

    qvtest::InstalledAppFolder m_Folder;
};

int enableWith(qvtest::ManagerWithBuiltSource& manager, TW_UINT32 app, TW_UINT16 MSG, TW_BOOL showUI)
{
    TW_USERINTERFACE ui{};
    ui.ShowUI = showUI;
    return manager.Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
}

TEST_F(DeadDisplay, NoSensorTheMessageGoesToStandardErrorAndTheHostGoesOn)
{
    Scenario("sensor plugged=no\n");
    const HostResult result = runHost(m_Folder.Root(),
                                      [](qvtest::ManagerWithBuiltSource& manager, TW_UINT32 app)
                                      {
                                          if (enableWith(manager, app, MSG_ENABLEDS, 1) != TWRC_FAILURE)
                                              return int(kDialogAnswer);
                                          if (manager.ConditionCode(app) != TWCC_SEQERROR)
                                              return int(kDialogCode);
                                          return int(kAllHeld);
                                      });
    ASSERT_TRUE(result.bExited) << "status " << result.status << "\n" << result.stderrText;
    EXPECT_EQ(result.status, kAllHeld) << result.stderrText;
    EXPECT_NE(result.stderrText.find("Error: Quorvik Twain: No sensor detected."), std::string::npos)
        << result.stderrText;
}

TEST_F(DeadDisplay, EnablingWithTheDialogFailsAndWithoutItWorks)
{
    Scenario("sensor exposure=0\n");
    const HostResult result = runHost(m_Folder.Root(),
                                      [](qvtest::ManagerWithBuiltSource& manager, TW_UINT32 app)
                                      {
                                          if (enableWith(manager, app, MSG_ENABLEDS, 1) != TWRC_FAILURE)
                                              return int(kDialogAnswer);
                                          if (manager.ConditionCode(app) != TWCC_OPERATIONERROR)
                                              return int(kDialogCode);
                                          if (enableWith(manager, app, MSG_ENABLEDSUIONLY, 1) != TWRC_FAILURE)
                                              return int(kSetupAnswer);
                                          if (manager.ConditionCode(app) != TWCC_OPERATIONERROR)
                                              return int(kSetupCode);
                                          if (enableWith(manager, app, MSG_ENABLEDS, 0) != TWRC_SUCCESS)
                                              return int(kWithoutDialog);
                                          TW_PENDINGXFERS xfers{};
                                          manager.Call(app, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers);
                                          enableWith(manager, app, MSG_DISABLEDS, 0);
                                          return int(kAllHeld);
                                      });
    ASSERT_TRUE(result.bExited) << "status " << result.status << "\n" << result.stderrText;
    EXPECT_EQ(result.status, kAllHeld) << result.stderrText;
}
} // namespace
