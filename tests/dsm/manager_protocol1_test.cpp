// A manager of protocol 1 with no manager library on the loader's path.
#include "tests/dsm/ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"

#include <gtest/gtest.h>

class ProtocolOneManager : public ManagerWithProbeSource
{
protected:
    // Withhold mode with no manager library on the loader's path, so the probe can find no entry
    // point.
    ProtocolOneManager() : ManagerWithProbeSource(dsm::DataSourceManager::EntryPointMode::Withhold) {}
};

TEST_F(ProtocolOneManager, WithholdsTheEntryPointAndDoesNotMarkApplications)
{
    TW_IDENTITY app{};
    app.SupportedGroups = DF_DSM2 | DF_APP2 | DG_CONTROL;
    const TW_UINT32 appId = m_Dsm.RegisterApplication(app);
    // In this mode DF_DSM2 is taken out of SupportedGroups instead of being added.
    EXPECT_EQ(TW_UINT32(app.SupportedGroups), TW_UINT32(DF_APP2 | DG_CONTROL));
    ASSERT_EQ(m_Dsm.OpenSource(appId), TWRC_SUCCESS) << m_Dsm.LastError();
    EXPECT_FALSE(ProbeHadEntryPointAtOpen());

    // Without an entry point the probe cannot notify, so enabling fails, nothing is queued and no
    // memory is allocated.
    EXPECT_EQ(Enable(appId), TWRC_FAILURE);
    EXPECT_EQ(ProbeState(appId), dsState_Open);
    EXPECT_TRUE(m_Dsm.PendingNotifications(appId).empty());
    EXPECT_EQ(m_Dsm.Memory().Stats().Allocations, 0u);
}
