// Unloading the data source while its dialog is shown, in a host without Qt of its own: the source,
// its dialog and the Qt application it made go with the module (and Qt's libraries with it), and
// the host can load the source again and show the dialog once more.
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

struct Host
{
    std::unique_ptr<qvtest::ManagerWithBuiltSource> pManager = std::make_unique<qvtest::ManagerWithBuiltSource>();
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

INSTANTIATE_TEST_SUITE_P(Modes, DialogUnload, ::testing::Values(MSG_ENABLEDS, MSG_ENABLEDSUIONLY),
                         [](const ::testing::TestParamInfo<TW_UINT16>& info)
                         { return std::string(info.param == MSG_ENABLEDS ? "acquisition" : "setup"); });

} // namespace
