// The application's callback: registered with the manager, chosen by protocol or switch, called
// from inside the source's DAT_NULL call, and free to call the source again from there.
#include "ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"
#include "dsm/MemoryTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using dsm::DataSourceManager;
using Delivery = DataSourceManager::NotificationDelivery;

namespace
{
// What one call of the callback saw.
struct Heard
{
    TW_UINT32 OriginId;
    TW_UINT32 DestId;
    TW_UINT32 DG;
    TW_UINT16 DAT;
    TW_UINT16 MSG;
    TW_MEMREF pData;
    int SourceDepth; // the probe's DS_Entry calls under way while it ran
    int SourceState; // the probe's state for the application while it ran
};

// The test's reaction to a notification; its answer goes back to the source.
std::function<TW_UINT16(TW_UINT16 MSG)> g_React;
// Set by SetUp to the fixture's recorder and cleared by TearDown; while it is empty, calls are not
// recorded.
std::function<void(Heard)> g_Record;

// The procedure registered with the manager. It reads each identity's Id, using 0 for a null
// pointer, and passes a Heard with depth and state zeroed to g_Record, which fills them in. It
// then returns the reaction's answer, or TWRC_SUCCESS when no reaction is set, and that answer
// reaches the source.
TW_UINT16 onNotification(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                         TW_MEMREF pData)
{
    const TW_UINT32 originId = pOrigin != nullptr ? pOrigin->Id : 0;
    const TW_UINT32 destId = pDest != nullptr ? pDest->Id : 0;
    if (g_Record)
        g_Record(Heard{originId, destId, DG, DAT, MSG, pData, 0, 0});
    // With no reaction set, every notification is accepted with TWRC_SUCCESS.
    return g_React ? g_React(MSG) : TW_UINT16(TWRC_SUCCESS);
}

class ManagerCallbacks : public ManagerWithProbeSource
{
protected:
    // The base SetUp runs first. The two globals are shared by every test, so both are reset here
    // to keep one test's reaction from answering in the next.
    void SetUp() override
    {
        ManagerWithProbeSource::SetUp();
        g_React = nullptr;
        g_Record = [this](Heard heard)
        {
            // Depth and state are filled here because ProbeDepth and ProbeState belong to the
            // fixture. The state is looked up by DestId, which is the application's id.
            heard.SourceDepth = ProbeDepth();
            heard.SourceState = ProbeState(heard.DestId);
            m_Heard.push_back(heard);
        };
    }
    // Clearing g_Record stops the lambda, which captures this, from being called after the fixture
    // is gone.
    void TearDown() override
    {
        g_React = nullptr;
        g_Record = nullptr;
    }

    // Fills the record that matches DAT and registers it through the manager; any DAT other than
    // DAT_CALLBACK uses TW_CALLBACK2. The defaults are DAT_CALLBACK2 with RefCon 0.
    TW_UINT16 RegisterCallback(TW_UINT32 appId, TW_UINT16 DAT = DAT_CALLBACK2, TW_UINTPTR refCon = 0)
    {
        if (DAT == DAT_CALLBACK)
        {
            TW_CALLBACK callback{};
            callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&onNotification);
            // The old record holds a 32-bit RefCon, so refCon is narrowed; 0x5150 fits and comes
            // back unchanged as pData.
            callback.RefCon = static_cast<TW_UINT32>(refCon);
            return m_Dsm.Call(appId, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
        }
        TW_CALLBACK2 callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&onNotification);
        callback.RefCon = refCon;
        return m_Dsm.Call(appId, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback);
    }

    // Reads the condition code through a DAT_STATUS query, marking the test failed if the query
    // itself fails.
    TW_UINT16 ConditionCode(TW_UINT32 appId)
    {
        TW_STATUS status{};
        EXPECT_EQ(m_Dsm.Call(appId, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }

    std::vector<Heard> m_Heard;
};
} // namespace

// Each bad registration must fail with a message and leave CallsBack false. After that, a
// DAT_CALLBACK registration and then a DAT_CALLBACK2 one both succeed for the same application.
TEST_F(ManagerCallbacks, RegistrationIsTheManagersOwnAndChecked)
{
    const TW_UINT32 open = RegisterAndOpen("open", 2, 1);
    const TW_UINT32 closed = Register("closed", 2, 1);
    TW_CALLBACK2 noProcedure{};
    TW_CALLBACK2 good{};
    good.CallBackProc = reinterpret_cast<TW_MEMREF>(&onNotification);
    struct Case
    {
        const char* name;
        TW_UINT32 appId;
        TW_UINT16 MSG;
        TW_MEMREF pData;
    } cases[] = {
        {"unknown application", 999, MSG_REGISTER_CALLBACK, &good},
        {"no source open", closed, MSG_REGISTER_CALLBACK, &good},
        {"another message", open, MSG_GET, &good},
        {"no record", open, MSG_REGISTER_CALLBACK, nullptr},
        {"no procedure", open, MSG_REGISTER_CALLBACK, &noProcedure},
    };
    for (const Case& c : cases)
    {
        // The manager's answer is checked here; the source's condition code is checked after the
        // loop.
        EXPECT_EQ(m_Dsm.Call(c.appId, DG_CONTROL, DAT_CALLBACK2, c.MSG, c.pData), TWRC_FAILURE) << c.name;
        EXPECT_FALSE(m_Dsm.LastError().empty()) << c.name;
        EXPECT_FALSE(m_Dsm.CallsBack(c.appId)) << c.name;
    }
    // None of it reached the source, which would have answered a bad protocol.
    EXPECT_EQ(ConditionCode(open), TWCC_SUCCESS);

    EXPECT_EQ(RegisterCallback(open, DAT_CALLBACK), TWRC_SUCCESS) << m_Dsm.LastError();
    EXPECT_TRUE(m_Dsm.CallsBack(open));
    EXPECT_EQ(RegisterCallback(open, DAT_CALLBACK2), TWRC_SUCCESS) << m_Dsm.LastError();
    EXPECT_TRUE(m_Dsm.CallsBack(open));
    EXPECT_EQ(ConditionCode(open), TWCC_SUCCESS);
}

// With ByProtocol, 1.9, 2.0 and 2.1 with a registered callback are called back, while 2.2, 2.4 and
// 3.0 are queued, and so is 2.1 without a callback. Queue overrides a registration, and Callback
// forces a callback for 2.4, but only when one is registered.
TEST_F(ManagerCallbacks, DeliveryFollowsTheProtocolUnlessSwitched)
{
    struct Case
    {
        TW_UINT16 major;
        TW_UINT16 minor;
        bool bRegistered;
        Delivery delivery;
        bool bCalledBack;
    } cases[] = {
        {1, 9, true, Delivery::ByProtocol, true},   {2, 0, true, Delivery::ByProtocol, true},
        {2, 1, true, Delivery::ByProtocol, true},   {2, 2, true, Delivery::ByProtocol, false},
        {2, 4, true, Delivery::ByProtocol, false},  {3, 0, true, Delivery::ByProtocol, false},
        {2, 1, false, Delivery::ByProtocol, false}, {2, 1, true, Delivery::Queue, false},
        {2, 4, true, Delivery::Callback, true},     {2, 4, false, Delivery::Callback, false},
    };
    for (const Case& c : cases)
    {
        // The delivery is printed as its integer value so a failing row can be identified.
        const std::string name = "protocol " + std::to_string(c.major) + "." + std::to_string(c.minor) +
                                 (c.bRegistered ? " with" : " without") + " a callback, delivery " +
                                 std::to_string(static_cast<int>(c.delivery));
        // All rows share one manager, so the switch is set before each row's application is
        // registered and opened.
        m_Dsm.SetNotificationDelivery(c.delivery);
        const TW_UINT32 appId = RegisterAndOpen(name.c_str(), c.major, c.minor);
        if (c.bRegistered)
        {
            ASSERT_EQ(RegisterCallback(appId), TWRC_SUCCESS) << name << ": " << m_Dsm.LastError();
        }
        EXPECT_EQ(m_Dsm.CallsBack(appId), c.bCalledBack) << name;

        // Earlier rows leave their calls recorded, so m_Heard is cleared and the callback count is
        // taken as a difference. For example, row {2, 2} expects 0 heard, 0 made and 1 pending.
        m_Heard.clear();
        const std::size_t callbacksBefore = m_Dsm.CallbacksMade();
        EXPECT_EQ(Enable(appId), TWRC_SUCCESS) << name;
        EXPECT_EQ(m_Heard.size(), c.bCalledBack ? 1u : 0u) << name;
        EXPECT_EQ(m_Dsm.CallbacksMade() - callbacksBefore, c.bCalledBack ? 1u : 0u) << name;
        EXPECT_EQ(m_Dsm.PendingNotifications(appId).size(), c.bCalledBack ? 0u : 1u) << name;
    }
}

TEST_F(ManagerCallbacks, TheCallbackRunsInsideTheSourcesDatNullCall)
{
    const TW_UINT32 appId = RegisterAndOpen("protocol 2.1", 2, 1);
    // Registered through the old DAT_CALLBACK record, so its narrowed RefCon 0x5150 must come back
    // as pData.
    ASSERT_EQ(RegisterCallback(appId, DAT_CALLBACK, 0x5150), TWRC_SUCCESS) << m_Dsm.LastError();
    const TW_UINT32 sourceId = m_Dsm.OpenSourceIdentity(appId)->Id;

    ASSERT_EQ(Enable(appId), TWRC_SUCCESS);
    ASSERT_EQ(m_Heard.size(), 1u);
    const Heard& heard = m_Heard[0];
    EXPECT_EQ(heard.OriginId, sourceId);
    EXPECT_EQ(heard.DestId, appId);
    EXPECT_EQ(heard.DG, TW_UINT32(DG_CONTROL));
    EXPECT_EQ(heard.DAT, DAT_NULL);
    EXPECT_EQ(heard.MSG, MSG_XFERREADY);
    EXPECT_EQ(heard.pData, reinterpret_cast<TW_MEMREF>(0x5150)); // the application's RefCon
    // Still inside MSG_ENABLEDS, which had already moved to state 6.
    EXPECT_EQ(heard.SourceDepth, 1);
    EXPECT_EQ(heard.SourceState, dsState_XferReady);
    EXPECT_TRUE(m_Dsm.PendingNotifications(appId).empty());
    EXPECT_EQ(m_Dsm.CallbacksMade(), 1u);
    EXPECT_EQ(m_Dsm.RejectedCalls(), 0u);
}

// The reaction calls the source back from inside MSG_ENABLEDS, and the last of those calls nests a
// second notification.
TEST_F(ManagerCallbacks, TheCallbackMayAnswerAtOnceThroughTheSource)
{
    const TW_UINT32 appId = RegisterAndOpen("protocol 2.0", 2, 0);
    int marker = 0;
    ASSERT_EQ(RegisterCallback(appId, DAT_CALLBACK2, reinterpret_cast<TW_UINTPTR>(&marker)), TWRC_SUCCESS);

    std::vector<TW_UINT16> answers;
    g_React = [&](TW_UINT16 MSG) -> TW_UINT16
    {
        if (MSG == MSG_XFERREADY)
        {
            // The image is transferred and released while the source is still enabling; the source
            // then asks to be closed from inside this callback, which is called again, nested.
            TW_HANDLE hImage = nullptr;
            // The handle comes from the manager's memory; freeing it here keeps LiveBlocks at 0 in
            // the checks below.
            answers.push_back(m_Dsm.Call(appId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage));
            if (hImage != nullptr)
                m_Dsm.Memory().Free(hImage);
            TW_PENDINGXFERS pending{};
            answers.push_back(m_Dsm.Call(appId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
            // The nested MSG_CLOSEDSREQ callback pushes the disable's answer before this push
            // records ProbeNotify's own answer. The order therefore becomes XFERDONE, end of
            // transfer, disable, notify.
            answers.push_back(ProbeNotify(appId, MSG_CLOSEDSREQ));
        }
        else if (MSG == MSG_CLOSEDSREQ)
        {
            TW_USERINTERFACE ui{};
            answers.push_back(m_Dsm.Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
        }
        return TWRC_SUCCESS;
    };

    EXPECT_EQ(Enable(appId), TWRC_SUCCESS);
    ASSERT_EQ(m_Heard.size(), 2u);
    EXPECT_EQ(m_Heard[0].MSG, MSG_XFERREADY);
    EXPECT_EQ(m_Heard[0].pData, &marker);
    EXPECT_EQ(m_Heard[1].MSG, MSG_CLOSEDSREQ);
    EXPECT_EQ(m_Heard[1].SourceDepth, 1); // the nested notification, still inside MSG_ENABLEDS
    EXPECT_EQ(answers, (std::vector<TW_UINT16>{TWRC_XFERDONE, TWRC_SUCCESS, TWRC_SUCCESS, TWRC_SUCCESS}));
    EXPECT_EQ(ProbeReentries(), 3); // the transfer, its end and the disabling
    EXPECT_EQ(ProbeState(appId), dsState_Open);
    EXPECT_TRUE(m_Dsm.PendingNotifications(appId).empty());

    const dsm::MemoryStats stats = m_Dsm.Memory().Stats();
    // The single allocation is the transferred image.
    EXPECT_EQ(stats.Allocations, 1u);
    EXPECT_EQ(stats.LiveBlocks, 0u);
    EXPECT_EQ(stats.Misuses(), 0u) << m_Dsm.Memory().Report();
    EXPECT_EQ(m_Dsm.ForeignThreadCalls(), 0u);
    EXPECT_EQ(m_Dsm.RejectedCalls(), 0u);
    EXPECT_EQ(m_Dsm.CloseSource(appId), TWRC_SUCCESS);
}

// A failure from the callback becomes the source's answer to MSG_ENABLEDS. The source stays open
// and the notification is not queued as well.
TEST_F(ManagerCallbacks, TheApplicationsAnswerIsTheSources)
{
    const TW_UINT32 appId = RegisterAndOpen("refusing", 2, 1);
    ASSERT_EQ(RegisterCallback(appId), TWRC_SUCCESS);
    g_React = [](TW_UINT16) -> TW_UINT16 { return TWRC_FAILURE; };
    EXPECT_EQ(Enable(appId), TWRC_FAILURE);
    EXPECT_EQ(m_Heard.size(), 1u);
    EXPECT_EQ(ProbeState(appId), dsState_Open);
    EXPECT_TRUE(m_Dsm.PendingNotifications(appId).empty());
}

// After the source is closed and reopened, the callback must be registered again. Until then, a
// notification goes to the queue.
TEST_F(ManagerCallbacks, ClosingTheSourceForgetsTheCallback)
{
    const TW_UINT32 appId = RegisterAndOpen("reopening", 2, 1);
    ASSERT_EQ(RegisterCallback(appId), TWRC_SUCCESS);
    ASSERT_EQ(m_Dsm.CloseSource(appId), TWRC_SUCCESS);
    ASSERT_EQ(m_Dsm.OpenSource(appId), TWRC_SUCCESS) << m_Dsm.LastError();
    EXPECT_FALSE(m_Dsm.CallsBack(appId));
    EXPECT_EQ(ProbeNotify(appId, MSG_CLOSEDSREQ), TWRC_SUCCESS);
    EXPECT_TRUE(m_Heard.empty());
    EXPECT_EQ(m_Dsm.PendingNotifications(appId).size(), 1u);
}
