// The source's notifications to the application (transfer ready, close request, close OK)
// through the manager's entry point.
#include "tests/support/FakeManager.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "twain/CTWAINDS_Base.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One row per notification: send points to a CTWAINDS_Base member returning bool and is called on
// a ScriptedSource as (source.*n.send)(), so one loop covers all three.
struct Notification
{
    const char* name;
    bool (CTWAINDS_Base::*send)();
    TW_UINT16 message;
    // Only transfer ready moves the source, to state 6; the two close notifications leave it at 5.
    DS_State stateAfterSuccess;
};

const Notification kNotifications[] = {
    {"DoXferReadyEvent", &CTWAINDS_Base::DoXferReadyEvent, MSG_XFERREADY, dsState_XferReady},
    {"DoCloseDSRequestEvent", &CTWAINDS_Base::DoCloseDSRequestEvent, MSG_CLOSEDSREQ, dsState_Enabled},
    {"DoCloseDSOkEvent", &CTWAINDS_Base::DoCloseDSOkEvent, MSG_CLOSEDSOK, dsState_Enabled},
};

const DS_State kStates[] = {dsState_Loaded, dsState_Open, dsState_Enabled, dsState_XferReady,
                            dsState_Xferring};

class SourceNotification : public ::testing::Test
{
protected:
    // Runs after the members are built and hands the fake manager's entry points over, so each
    // notification reaches manager.calls.
    void SetUp() override
    {
        TW_ENTRYPOINT entryPoints = manager.entryPoints();
        setEntryPoints(&entryPoints);
    }

    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManager manager;
};

TEST_F(SourceNotification, IsSentOnlyWhenEnabled)
{
    for (const Notification& n : kNotifications)
    {
        for (DS_State state : kStates)
        {
            SCOPED_TRACE(std::string(n.name) + " in state " + std::to_string(state));
            // The manager outlives the loop, so its list of calls is emptied for each state.
            manager.calls.clear();
            ScriptedSource source;
            source.setState(state);

            const bool sent = (source.*n.send)();

            if (state == dsState_Enabled)
            {
                EXPECT_TRUE(sent);
                ASSERT_EQ(manager.calls.size(), 1u);
                const FakeManager::Call& call = manager.calls[0];
                // The source sends from its own identity to the application, as a DG_CONTROL /
                // DAT_NULL triplet that carries only the message.
                EXPECT_EQ(call.pOrigin, source.getIdentity());
                EXPECT_EQ(call.pDest, source.getApp());
                EXPECT_EQ(call.DG, static_cast<TW_UINT32>(DG_CONTROL));
                EXPECT_EQ(call.DAT, DAT_NULL);
                EXPECT_EQ(call.MSG, n.message);
                EXPECT_EQ(call.pData, nullptr);
                EXPECT_EQ(source.state(), n.stateAfterSuccess);
                EXPECT_EQ(source.getConditionCode(), TWCC_SUCCESS);
            }
            else
            {
                EXPECT_FALSE(sent);
                EXPECT_TRUE(manager.calls.empty());
                EXPECT_EQ(source.state(), state);
                // Outside state 5 nothing is sent, and the refusal is recorded as TWCC_SEQERROR.
                EXPECT_EQ(source.getConditionCode(), TWCC_SEQERROR);
            }
        }
    }
}

TEST_F(SourceNotification, RefusedByTheManagerLeavesTheSourceEnabled)
{
    // Every notification is refused. Even transfer ready, which is in state 6 during the call as
    // the next test shows, ends back in state 5.
    manager.answer = TWRC_FAILURE;
    for (const Notification& n : kNotifications)
    {
        SCOPED_TRACE(n.name);
        ScriptedSource source;
        source.setState(dsState_Enabled);
        EXPECT_FALSE((source.*n.send)());
        EXPECT_EQ(source.state(), dsState_Enabled);
    }
}

TEST_F(SourceNotification, TransferReadyIsInStateSixWhileTheManagerHasIt)
{
    ScriptedSource source;
    source.setState(dsState_Enabled);
    DS_State stateDuringCall = dsState_Loaded;
    // Runs inside the manager's entry point, so it sees the state while the application holds the
    // notification.
    manager.onCall = [&] { stateDuringCall = source.state(); };
    EXPECT_TRUE(source.DoXferReadyEvent());
    EXPECT_EQ(stateDuringCall, dsState_XferReady);

    // When the application already moved the source on from inside the call, a failing answer
    // does not pull it back.
    source.setState(dsState_Enabled);
    manager.answer = TWRC_FAILURE;
    // Stands for an application that starts the transfer from inside the notification.
    manager.onCall = [&] { source.setState(dsState_Xferring); };
    EXPECT_FALSE(source.DoXferReadyEvent());
    EXPECT_EQ(source.state(), dsState_Xferring);
}

TEST_F(SourceNotification, LogsTheRefusalOfAWrongState)
{
    ScriptedSource source;
    source.setState(dsState_Open);
    source.DoXferReadyEvent();
    const std::string log = home.LogText();
    // States are logged as numbers: 4 for open, 5 for enabled.
    EXPECT_NE(log.find("[info]\nEnter CTWAINDS_Base::DoXferReadyEvent: state=4  expectedState=5\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("[error]Leave CTWAINDS_Base::DoXferReadyEventds State_Enabled != m_CurrentState\n\r\n"),
        std::string::npos);
    // No transition is logged when the state check fails.
    EXPECT_EQ(log.find("NewState=dsState_XferReady"), std::string::npos);
}

} // namespace
