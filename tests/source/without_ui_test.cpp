// The data source without its user interface: built from the source's library alone (the link
// shows that it needs nothing of ui/), its sources have no dialog controller, so enabling with the
// dialog fails cleanly and leaves the source usable, and the sensor code's boxes and beep reach no
// desktop, even where a display exists.
#include "dsm/DataSourceManager.h"
#include "logging/Log.h"
#include "source/MessageBox.h"
#include "source/SystemBeep.h"
#include "tests/support/InstalledAppFolder.h"
#include "twain/twain.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// A display that Qt could open: what fails below fails for want of the user interface alone.
void OffscreenDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TEST(SourceWithoutUi, EnablingWithTheDialogFailsCleanlyAndTheSourceStaysUsable)
{
    OffscreenDisplay();
    qvtest::InstalledAppFolder folder;
    folder.EnableLog();
    dsm::DataSourceManager dsm;
    ASSERT_TRUE(dsm.LoadSource(QV_SOURCE_WITHOUT_UI)) << dsm.LastError();
    TW_IDENTITY app{};
    app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    app.ProtocolMinor = TWON_PROTOCOLMINOR;
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    std::strncpy(app.ProductName, "without ui", sizeof(app.ProductName) - 1);
    const TW_UINT32 appId = dsm.RegisterApplication(app);
    ASSERT_EQ(dsm.OpenSource(appId), TWRC_SUCCESS) << dsm.LastError();
    const auto conditionCode = [&]
    {
        TW_STATUS status{};
        return dsm.Call(appId, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS
                   ? status.ConditionCode
                   : -1;
    };

    TW_USERINTERFACE ui{};
    ui.ShowUI = 1;
    for (const TW_UINT16 msg : {MSG_ENABLEDS, MSG_ENABLEDSUIONLY})
    {
        EXPECT_EQ(dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, msg, &ui), TWRC_FAILURE) << msg;
        EXPECT_EQ(conditionCode(), TWCC_OPERATIONERROR) << msg;
    }
    // Back in state 4: disabling is out of sequence there.
    EXPECT_EQ(dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_FAILURE);
    EXPECT_EQ(conditionCode(), TWCC_SEQERROR);

    // Without the dialog the source acquires as ever: the image is announced at once.
    ui.ShowUI = 0;
    ASSERT_EQ(dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    const auto notification = dsm.TakeNotification(appId);
    ASSERT_TRUE(notification.has_value());
    EXPECT_EQ(notification->Message, MSG_XFERREADY);
    TW_PENDINGXFERS pending{};
    EXPECT_EQ(dsm.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
    EXPECT_EQ(dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    EXPECT_EQ(dsm.CloseSource(appId), TWRC_SUCCESS);

    const std::string log = qvtest::ReadTextFile(folder.LogPath());
    EXPECT_NE(
        log.find("CTWAINDS_Quorvik::CTWAINDS_Quorvik no dialog controller: enabling with the dialog fails"),
        std::string::npos);
    EXPECT_NE(log.find("!!! CTWAINDS_Quorvik::enableDSOnly: NewState=dsState_Open"), std::string::npos);
}

// The source's library in this process, without ui/ linked: nothing registers the desktop alerts.
TEST(SourceWithoutUi, BoxesGoToTheLogAndStderrAndTheBeepSoundsNothing)
{
    OffscreenDisplay();
    qvtest::TempHome env;
    qvtest::WriteTextFile(env.LogPath(), "");

    testing::internal::CaptureStderr();
    MessageBox::Show(_tErrorType::Warning, "careful");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: careful\n");
    SystemBeep::Beep();

    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    logs::Log::getInstance()->Flush();
    EXPECT_NE(qvtest::ReadTextFile(env.LogPath())
                  .find("[error]MessageBox::Show no display for the box: Warning: careful"),
              std::string::npos);
}
} // namespace
