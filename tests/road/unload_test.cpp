// Unloading the data source while an application still has it enabled: its acquisition threads end
// first, so the host neither crashes nor hangs.
#include "tests/support/TempHome.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

TEST(SourceUnload, AnEnabledSourceWhoseThreadsWaitGoesWithTheModule)
{
    qvtest::InstalledAppFolder folder;
    // The exposure never comes: the acquisition thread waits in the SDK until it is cancelled.
    qvtest::WriteTextFile(folder.Root() + "/scenario.txt", "sensor exposure=manual\n");
    setenv("SENSA2_SIM_SCENARIO", (folder.Root() + "/scenario.txt").c_str(), 1);

    auto manager = std::make_unique<qvtest::ManagerWithBuiltSource>();
    ASSERT_TRUE(manager->IsLoaded()) << manager->LastError();
    const TW_UINT32 app = manager->AddApplication();
    ASSERT_EQ(manager->Dsm().OpenSource(app), TWRC_SUCCESS) << manager->LastError();
    TW_USERINTERFACE ui{};
    ui.ShowUI = 0;
    ASSERT_EQ(manager->Call(app, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);

    // No disable, no close: the module goes while its sensor thread waits for an exposure.
    manager.reset();
    SUCCEED();
}

} // namespace
