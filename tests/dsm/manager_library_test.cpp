// A manager of protocol 1 that the source reaches through libtwaindsm.so.2 on the loader's path.
#include "tests/dsm/ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"

#include <gtest/gtest.h>

// Withhold mode: the probe gets no entry point at open, so it can reach the manager only by
// loading libtwaindsm.so.2 itself.
class ProtocolOneManager : public ManagerWithProbeSource
{
protected:
    ProtocolOneManager() : ManagerWithProbeSource(dsm::DataSourceManager::EntryPointMode::Withhold) {}
};

TEST_F(ProtocolOneManager, SourceNotifiesThroughTheManagerLibrary)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    EXPECT_FALSE(ProbeHadEntryPointAtOpen());
    ASSERT_EQ(Enable(appId), TWRC_SUCCESS) << "is libtwaindsm.so.2 on LD_LIBRARY_PATH?";
    // No callback was registered, so the transfer-ready notification waits in the queue.
    auto notification = m_Dsm.TakeNotification(appId);
    ASSERT_TRUE(notification.has_value());
    EXPECT_EQ(notification->Message, MSG_XFERREADY);
    EXPECT_EQ(notification->SourceId, TW_UINT32(m_Dsm.OpenSourceIdentity(appId)->Id));
}
