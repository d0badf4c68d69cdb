// Unloading the data source, or ending the host process, while its dialog is shown, in a host without
// Qt of its own: the source, its dialog and the Qt application it made go with the module (and Qt's
// libraries with it); after an unload the host can load the source again and show the dialog once
// more, and an exiting host ends with its own status.
#include "tests/support/ChildProcess.h"
#include "tests/support/FlatFieldFiles.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

struct Host
{
    std::unique_ptr<qvtest::ManagerWithBuiltSource> pManager =
        std::make_unique<qvtest::ManagerWithBuiltSource>();
    TW_UINT32 App = 0;

    TW_UINT16 UserInterface(TW_UINT16 MSG)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 1;
        return pManager->Call(App, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
    }
    void Pump(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            char osEvent[32] = {};
            TW_EVENT event{};
            event.pEvent = osEvent;
            pManager->Call(App, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        }
    }
};

class DialogUnload : public ::testing::TestWithParam<TW_UINT16>
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qvtest::WriteTextFile(m_Folder.Root() + "/scenario.txt", "sensor exposure=0\n");
        setenv("SENSA2_SIM_SCENARIO", (m_Folder.Root() + "/scenario.txt").c_str(), 1);
        // With its flat-field file the sensor needs no download, and the dialog asks nothing.
        ASSERT_TRUE(qvtest::WriteFlatFieldFiles(m_Folder.SdkLibrary(), m_Folder.AppFolder()));
    }

    qvtest::InstalledAppFolder m_Folder;
};

TEST_P(DialogUnload, TheShownDialogGoesWithTheModuleAndTheHostShowsItAgain)
{
    Host host;
    ASSERT_TRUE(host.pManager->IsLoaded()) << host.pManager->LastError();
    host.App = host.pManager->AddApplication();
    ASSERT_EQ(host.pManager->Dsm().OpenSource(host.App), TWRC_SUCCESS) << host.pManager->LastError();
    ASSERT_EQ(host.UserInterface(GetParam()), TWRC_SUCCESS);
    host.Pump(5);

    // No disable, no close: the module goes with its dialog on the screen.
    host.pManager->Dsm().UnloadSource();
    EXPECT_EQ(host.pManager->Dsm().OrphanCalls(), 0u);

    ASSERT_TRUE(host.pManager->Dsm().LoadSource(qvtest::BuiltDataSource())) << host.pManager->LastError();
    ASSERT_EQ(host.pManager->Dsm().OpenSource(host.App), TWRC_SUCCESS) << host.pManager->LastError();
    ASSERT_EQ(host.UserInterface(GetParam()), TWRC_SUCCESS);
    host.Pump(5);
    EXPECT_EQ(host.UserInterface(MSG_DISABLEDS), TWRC_SUCCESS);
    EXPECT_EQ(host.pManager->Dsm().CloseSource(host.App), TWRC_SUCCESS);
    host.pManager.reset();
}

// The host returns from its work and exits without disabling, closing or unloading anything.
TEST_P(DialogUnload, AHostThatExitsWithTheDialogShownEndsWithItsOwnStatus)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        Host host;
        host.App = host.pManager->AddApplication();
        if (host.pManager->Dsm().OpenSource(host.App) != TWRC_SUCCESS ||
            host.UserInterface(GetParam()) != TWRC_SUCCESS)
            std::_Exit(1);
        host.Pump(5);
        host.pManager.release(); // left as it is: the host exits with everything open
        std::exit(7);
    }
    const qvtest::ChildResult result = qvtest::WaitForChild(child, std::chrono::seconds(10));
    if (result.bKilled)
        FAIL() << "the host hung at exit";
    ASSERT_GE(result.exitStatus, 0) << "the host ended by signal " << result.signal;
    EXPECT_EQ(result.exitStatus, 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, DialogUnload, ::testing::Values(MSG_ENABLEDS, MSG_ENABLEDSUIONLY),
                         [](const ::testing::TestParamInfo<TW_UINT16>& info)
                         { return std::string(info.param == MSG_ENABLEDS ? "acquisition" : "setup"); });

} // namespace
