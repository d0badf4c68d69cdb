// The queue of the source's notifications: per application, in order, refusable, checked.
#include "tests/dsm/ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"

#include <gtest/gtest.h>

#include <vector>

using dsm::DataSourceManager;

namespace
{
// Keeps each notification's Message in queue order, so whole queues can be compared.
std::vector<TW_UINT16> messagesOf(const std::vector<DataSourceManager::Notification>& queue)
{
    std::vector<TW_UINT16> messages;
    for (const auto& notification : queue)
        messages.push_back(notification.Message);
    return messages;
}
} // namespace

TEST_F(ManagerWithProbeSource, QueuesNotificationsPerApplicationInOrder)
{
    const TW_UINT32 first = RegisterAndOpen("first");
    const TW_UINT32 second = RegisterAndOpen("second");
    ASSERT_EQ(Enable(first), TWRC_SUCCESS);
    EXPECT_EQ(ProbeState(first), dsState_XferReady);
    // ProbeNotify reports success although the message is only queued.
    EXPECT_EQ(ProbeNotify(first, MSG_CLOSEDSREQ), TWRC_SUCCESS);
    EXPECT_EQ(ProbeNotify(second, MSG_CLOSEDSOK), TWRC_SUCCESS);
    // Queued, not delivered: the source was not entered again from inside its own call.
    EXPECT_EQ(control<int (*)()>("ProbeSource_Reentries")(), 0);

    // The probe's MSG_XFERREADY from Enable comes first, ahead of the later MSG_CLOSEDSREQ.
    EXPECT_EQ(messagesOf(m_Dsm.PendingNotifications(first)),
              (std::vector<TW_UINT16>{MSG_XFERREADY, MSG_CLOSEDSREQ}));
    EXPECT_EQ(messagesOf(m_Dsm.PendingNotifications(second)), std::vector<TW_UINT16>{MSG_CLOSEDSOK});
    const TW_UINT32 firstSource = m_Dsm.OpenSourceIdentity(first)->Id;
    // Takes the oldest entry first; once the queue is empty an empty optional comes back, and the
    // second application's queue is untouched.
    auto taken = m_Dsm.TakeNotification(first);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->Message, MSG_XFERREADY);
    EXPECT_EQ(taken->SourceId, firstSource);
    EXPECT_EQ(m_Dsm.TakeNotification(first)->Message, MSG_CLOSEDSREQ);
    EXPECT_FALSE(m_Dsm.TakeNotification(first).has_value());
    EXPECT_EQ(m_Dsm.PendingNotifications(second).size(), 1u);
    EXPECT_EQ(m_Dsm.RejectedCalls(), 0u);
}

TEST_F(ManagerWithProbeSource, ARefusedTransferReadyIsNotQueued)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    // While MSG_XFERREADY is refused, the source gets a failure, so MSG_ENABLEDS fails and the
    // source goes back to Open.
    m_Dsm.RefuseNotification(MSG_XFERREADY);
    EXPECT_EQ(Enable(appId), TWRC_FAILURE);
    EXPECT_EQ(ProbeState(appId), dsState_Open);
    EXPECT_EQ(m_Dsm.RefusedNotifications(), 1u);
    EXPECT_TRUE(m_Dsm.PendingNotifications(appId).empty());
    // Only the refused message is refused.
    EXPECT_EQ(ProbeNotify(appId, MSG_CLOSEDSREQ), TWRC_SUCCESS);
    // Drains the queued MSG_CLOSEDSREQ so the queue holds only the next MSG_XFERREADY.
    m_Dsm.TakeNotification(appId);

    // Passing false lifts the refusal.
    m_Dsm.RefuseNotification(MSG_XFERREADY, false);
    EXPECT_EQ(Enable(appId), TWRC_SUCCESS);
    EXPECT_EQ(messagesOf(m_Dsm.PendingNotifications(appId)), std::vector<TW_UINT16>{MSG_XFERREADY});
    EXPECT_EQ(m_Dsm.RejectedCalls(), 0u);
}

// Each triplet goes through the public DSM_Entry, as a source would send it. Every rejection must
// add exactly one to RejectedCalls, so after eight cases the count is 8, and none may queue
// anything.
TEST_F(ManagerWithProbeSource, RejectsWhatIsNotANotificationFromTheOpenSource)
{
    const TW_UINT32 first = RegisterAndOpen("first");
    const TW_UINT32 second = RegisterAndOpen("second");
    const TW_UINT32 closed = RegisterAndOpen("closed");
    TW_IDENTITY firstApp = {};
    firstApp.Id = first;
    // The closed source's identity is copied before CloseSource, so a notification can still be
    // sent in its name.
    TW_IDENTITY firstSource = *m_Dsm.OpenSourceIdentity(first);
    TW_IDENTITY secondSource = *m_Dsm.OpenSourceIdentity(second);
    TW_IDENTITY closedApp = {};
    closedApp.Id = closed;
    TW_IDENTITY closedSource = *m_Dsm.OpenSourceIdentity(closed);
    ASSERT_EQ(m_Dsm.CloseSource(closed), TWRC_SUCCESS);
    TW_IDENTITY unknownApp = {};
    unknownApp.Id = 999;

    struct Case
    {
        const char* name;
        TW_IDENTITY* origin;
        TW_IDENTITY* dest;
        TW_UINT32 DG;
        TW_UINT16 DAT;
        TW_UINT16 MSG;
    } cases[] = {
        {"image group", &firstSource, &firstApp, DG_IMAGE, DAT_NULL, MSG_XFERREADY},
        {"status triplet", &firstSource, &firstApp, DG_CONTROL, DAT_STATUS, MSG_GET},
        {"not a notification message", &firstSource, &firstApp, DG_CONTROL, DAT_NULL, MSG_GET},
        {"no origin", nullptr, &firstApp, DG_CONTROL, DAT_NULL, MSG_XFERREADY},
        {"no destination", &firstSource, nullptr, DG_CONTROL, DAT_NULL, MSG_XFERREADY},
        {"unknown application", &firstSource, &unknownApp, DG_CONTROL, DAT_NULL, MSG_XFERREADY},
        {"another application's source", &secondSource, &firstApp, DG_CONTROL, DAT_NULL, MSG_XFERREADY},
        {"a source already closed", &closedSource, &closedApp, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ},
    };
    const DSMENTRYPROC entry = DataSourceManager::EntryPoint().DSM_Entry;
    std::size_t rejected = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(entry(c.origin, c.dest, c.DG, c.DAT, c.MSG, nullptr), TWRC_FAILURE) << c.name;
        EXPECT_EQ(m_Dsm.RejectedCalls(), ++rejected) << c.name;
        EXPECT_FALSE(m_Dsm.LastError().empty()) << c.name;
    }
    EXPECT_TRUE(m_Dsm.PendingNotifications(first).empty());
    EXPECT_TRUE(m_Dsm.PendingNotifications(closed).empty());
}
