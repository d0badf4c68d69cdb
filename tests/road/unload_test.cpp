// Unloading the data source while an application still has it enabled: its acquisition and event
// threads end first, then the SDK is terminated, so the host neither crashes nor hangs.
#include "tests/support/TempHome.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/Sensa2SimLibrary.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool IsCallOf(const std::string& line, const std::string& function)
{
    return line.compare(0, function.size() + 1, function + "(") == 0;
}

bool Failed(const std::string& line)
{
    return line.find(") = 0") != std::string::npos;
}

TEST(SourceUnload, AnEnabledSourceWhoseThreadsWaitGoesWithTheModule)
{
    qvtest::InstalledAppFolder folder;
    // The exposure never comes: the acquisition thread waits in the SDK until it is cancelled.
    qvtest::WriteTextFile(folder.Root() + "/scenario.txt", "sensor exposure=manual\n");
    setenv("SENSA2_SIM_SCENARIO", (folder.Root() + "/scenario.txt").c_str(), 1);
    // The test's own reference keeps the SDK loaded after the source has let it go, so that its
    // call log can still be read.
    Sensa2SimLibrary sim(folder.SdkLibrary());
    ASSERT_TRUE(sim.IsLoaded());

    auto manager = std::make_unique<qvtest::ManagerWithBuiltSource>();
    ASSERT_TRUE(manager->IsLoaded()) << manager->LastError();
    const TW_UINT32 app = manager->AddApplication();
    ASSERT_EQ(manager->Dsm().OpenSource(app), TWRC_SUCCESS) << manager->LastError();
    TW_USERINTERFACE ui{};
    ui.ShowUI = 0;
    ASSERT_EQ(manager->Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 10000), 1) << "the acquisition thread never waited";
    ASSERT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 10000), 1) << "the event thread never waited";

    // No disable, no close: the module goes while both threads wait in the SDK.
    manager.reset();

    // A call's line is logged when the call returns. Both waits returned before the SDK was
    // terminated, the acquisition thread's before its sensor was closed, and nothing called the SDK
    // after the termination: every thread of the source had ended when the teardown went on.
    const std::string whole = sim.CallLog();
    const std::vector<std::string> log = Lines(whole);
    const std::size_t none = log.size();
    std::size_t terminate = none;
    std::size_t waitForImage = none;
    std::size_t getEvent = none;
    std::size_t close = none;
    for (std::size_t i = 0; i < log.size(); ++i)
    {
        if (IsCallOf(log[i], "Sensa2_TerminateLib") && terminate == none)
            terminate = i;
        else if (IsCallOf(log[i], "Sensa2_WaitForImage") && Failed(log[i]))
            waitForImage = i;
        else if (IsCallOf(log[i], "Sensa2_GetEvent") && Failed(log[i]))
            getEvent = i;
        else if (IsCallOf(log[i], "Sensa2_CloseDevice"))
            close = i;
    }
    ASSERT_LT(terminate, none) << "Sensa2_TerminateLib never ran:\n" << whole;
    EXPECT_FALSE(Failed(log[terminate])) << whole;
    ASSERT_LT(waitForImage, none) << "the acquisition thread's wait never returned:\n" << whole;
    ASSERT_LT(getEvent, none) << "the event thread's wait never returned:\n" << whole;
    EXPECT_LT(waitForImage, close) << whole;
    EXPECT_LT(close, terminate) << whole;
    EXPECT_LT(getEvent, terminate) << whole;
    for (std::size_t i = terminate + 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].compare(0, 10, "Sensa2Sim_"), 0) << "an SDK call after the termination: " << log[i];
    EXPECT_EQ(sim.WaitBlocked("Sensa2_WaitForImage", 1, 0), 0) << "a wait is still blocked in the SDK";
    EXPECT_EQ(sim.WaitBlocked("Sensa2_GetEvent", 1, 0), 0) << "a wait is still blocked in the SDK";
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

} // namespace
