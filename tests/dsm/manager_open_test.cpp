// The manager's loading, identities, entry point, triplet forwarding and lifetime.
#include "tests/dsm/ManagerWithProbeSource.h"

#include "dsm/DataSourceManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using dsm::DataSourceManager;

// Without a loaded source, both the status query and OpenSource fail. LoadSource refuses a missing
// path, naming it in the error, a library with no DS_Entry and an empty path. It then loads once,
// refuses a second load while one is loaded, and UnloadSource clears the entry.
TEST(ManagerLoading, RefusesMissingFilesFilesWithoutDsEntryAndASecondSource)
{
    DataSourceManager dsm;
    TW_IDENTITY app{};
    const TW_UINT32 appId = dsm.RegisterApplication(app);
    TW_STATUS status{};
    EXPECT_EQ(dsm.Call(appId, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
    EXPECT_EQ(dsm.OpenSource(appId), TWRC_FAILURE);
    EXPECT_NE(dsm.LastError().find("no data source"), std::string::npos) << dsm.LastError();

    EXPECT_FALSE(dsm.LoadSource("/nonexistent/quorviktwain.ds"));
    EXPECT_NE(dsm.LastError().find("/nonexistent/quorviktwain.ds"), std::string::npos) << dsm.LastError();
    EXPECT_FALSE(dsm.LoadSource(QV_NO_DS_ENTRY_LIBRARY));
    EXPECT_NE(dsm.LastError().find("has no DS_Entry"), std::string::npos) << dsm.LastError();
    EXPECT_FALSE(dsm.LoadSource(""));
    EXPECT_FALSE(dsm.IsSourceLoaded());

    ASSERT_TRUE(dsm.LoadSource(QV_PROBE_SOURCE)) << dsm.LastError();
    EXPECT_FALSE(dsm.LoadSource(QV_PROBE_SOURCE));
    EXPECT_TRUE(dsm.IsSourceLoaded());
    EXPECT_NE(dsm.SourceEntry(), nullptr);
    dsm.UnloadSource();
    EXPECT_FALSE(dsm.IsSourceLoaded());
    EXPECT_EQ(dsm.SourceEntry(), nullptr);
}

// Only one manager may exist at a time: a second constructor throws and leaves Current unchanged.
// The entry point is copied first so that, once no manager exists, each of its five functions
// fails or returns null and counts one orphan call, giving before plus 5.
TEST(ManagerLifetime, OneAtATimeAndCallbacksAfterItFailSafely)
{
    const TW_ENTRYPOINT entry = DataSourceManager::EntryPoint();
    {
        DataSourceManager dsm;
        EXPECT_EQ(DataSourceManager::Current(), &dsm);
        EXPECT_THROW(DataSourceManager second, std::logic_error);
        EXPECT_EQ(DataSourceManager::Current(), &dsm);
    }
    EXPECT_EQ(DataSourceManager::Current(), nullptr);
    const std::size_t before = DataSourceManager::OrphanCalls();
    EXPECT_EQ(entry.DSM_MemAllocate(8), nullptr);
    EXPECT_EQ(entry.DSM_MemLock(nullptr), nullptr);
    entry.DSM_MemUnlock(nullptr);
    entry.DSM_MemFree(nullptr);
    EXPECT_EQ(entry.DSM_Entry(nullptr, nullptr, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_FAILURE);
    EXPECT_EQ(DataSourceManager::OrphanCalls(), before + 5);
}

// RegisterApplication writes the new Id back into the identity and adds DF_DSM2 to
// SupportedGroups.
TEST_F(ManagerWithProbeSource, GivesEveryApplicationAndSourceItsOwnId)
{
    TW_IDENTITY app{};
    app.SupportedGroups = DF_APP2 | DG_CONTROL | DG_IMAGE;
    const TW_UINT32 first = m_Dsm.RegisterApplication(app);
    EXPECT_EQ(TW_UINT32(app.Id), first); // packed fields are read through a copy
    EXPECT_EQ(TW_UINT32(app.SupportedGroups), TW_UINT32(DF_DSM2 | DF_APP2 | DG_CONTROL | DG_IMAGE));
    const TW_UINT32 second = Register("second");
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);

    TW_IDENTITY firstSource{};
    TW_IDENTITY secondSource{};
    ASSERT_EQ(m_Dsm.OpenSource(first, &firstSource), TWRC_SUCCESS) << m_Dsm.LastError();
    ASSERT_EQ(m_Dsm.OpenSource(second, &secondSource), TWRC_SUCCESS) << m_Dsm.LastError();
    EXPECT_STREQ(firstSource.ProductName, "fake source");
    // The first source's id must differ from both application ids and from the second source's id.
    for (TW_UINT32 id : {first, second, secondSource.Id})
        EXPECT_NE(TW_UINT32(firstSource.Id), id);
    EXPECT_NE(TW_UINT32(secondSource.Id), 0u);
    ASSERT_TRUE(m_Dsm.OpenSourceIdentity(first).has_value());
    EXPECT_EQ(TW_UINT32(m_Dsm.OpenSourceIdentity(first)->Id), TW_UINT32(firstSource.Id));
    EXPECT_EQ(ProbeState(first), dsState_Open);
    EXPECT_EQ(ProbeState(second), dsState_Open);
}

// The probe records whether it held the entry point when opened, and each of the five entry-point
// functions is set.
TEST_F(ManagerWithProbeSource, HandsTheEntryPointAndMemoryCallbacksBeforeOpening)
{
    RegisterAndOpen("app");
    EXPECT_TRUE(ProbeHadEntryPointAtOpen());
    const TW_ENTRYPOINT entry = DataSourceManager::EntryPoint();
    EXPECT_EQ(std::size_t(entry.Size), sizeof(TW_ENTRYPOINT));
    EXPECT_TRUE(entry.DSM_Entry != nullptr);
    EXPECT_TRUE(entry.DSM_MemAllocate != nullptr);
    EXPECT_TRUE(entry.DSM_MemFree != nullptr);
    EXPECT_TRUE(entry.DSM_MemLock != nullptr);
    EXPECT_TRUE(entry.DSM_MemUnlock != nullptr);
}

// An open source blocks a second OpenSource and blocks unregistering the application. Once closed,
// a second close fails and unregistering succeeds exactly once.
TEST_F(ManagerWithProbeSource, ForwardsTripletsAndFollowsOpenAndClose)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    EXPECT_TRUE(m_Dsm.IsSourceOpen(appId));
    EXPECT_EQ(m_Dsm.OpenSource(appId), TWRC_FAILURE);
    EXPECT_NE(m_Dsm.LastError().find("already"), std::string::npos) << m_Dsm.LastError();
    EXPECT_FALSE(m_Dsm.UnregisterApplication(appId));

    // A triplet the fake refuses: its condition code comes back through the forwarded status query.
    EXPECT_EQ(m_Dsm.Call(appId, DG_CONTROL, DAT_XFERGROUP, MSG_GET, nullptr), TWRC_FAILURE);
    TW_STATUS status{};
    EXPECT_EQ(m_Dsm.Call(appId, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    EXPECT_EQ(status.ConditionCode, TWCC_BADPROTOCOL);
    // appId plus 1000 is not a registered application, so the call fails.
    EXPECT_EQ(m_Dsm.Call(appId + 1000, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_FAILURE);
    EXPECT_NE(m_Dsm.LastError().find("no application"), std::string::npos) << m_Dsm.LastError();

    EXPECT_EQ(m_Dsm.CloseSource(appId), TWRC_SUCCESS);
    EXPECT_FALSE(m_Dsm.IsSourceOpen(appId));
    // The probe answers -1 for an application it no longer holds open.
    EXPECT_EQ(ProbeState(appId), -1);
    EXPECT_EQ(m_Dsm.CloseSource(appId), TWRC_FAILURE);
    EXPECT_TRUE(m_Dsm.UnregisterApplication(appId));
    EXPECT_FALSE(m_Dsm.UnregisterApplication(appId));
}

TEST_F(ManagerWithProbeSource, ARefusedOpenLeavesTheSourceClosed)
{
    // The probe reads this variable when asked to open. It is unset before the second open, since
    // setenv affects the whole process.
    setenv("FAKE_SOURCE_REFUSE_OPEN", "1", 1);
    const TW_UINT32 appId = Register("app");
    EXPECT_EQ(m_Dsm.OpenSource(appId), TWRC_FAILURE);
    EXPECT_FALSE(m_Dsm.IsSourceOpen(appId));
    EXPECT_NE(m_Dsm.LastError().find("refused to open"), std::string::npos) << m_Dsm.LastError();
    unsetenv("FAKE_SOURCE_REFUSE_OPEN");
    EXPECT_EQ(m_Dsm.OpenSource(appId), TWRC_SUCCESS) << m_Dsm.LastError();
}

TEST_F(ManagerWithProbeSource, NativeImageComesFromTheManagersMemory)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    ASSERT_EQ(Enable(appId), TWRC_SUCCESS);
    TW_HANDLE image = nullptr;
    ASSERT_EQ(m_Dsm.Call(appId, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image), TWRC_XFERDONE);
    dsm::MemoryTable& memory = m_Dsm.Memory();
    // The probe fills a 64-byte block, so the last byte, at index 63, holds 63.
    EXPECT_EQ(memory.BlockSize(image), 64u);
    EXPECT_EQ(memory.LockCount(image), 0); // the source unlocked what it filled
    auto* bytes = static_cast<std::uint8_t*>(memory.Lock(image));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[63], 63);
    memory.Unlock(image);
    memory.Free(image);
    const dsm::MemoryStats stats = memory.Stats();
    EXPECT_EQ(stats.Allocations, 1u);
    EXPECT_EQ(stats.LiveBlocks, 0u);
    EXPECT_EQ(stats.Misuses(), 0u) << memory.Report();
}

// UnloadSource drops the open source, which would otherwise block UnregisterApplication.
TEST_F(ManagerWithProbeSource, UnloadingForgetsOpenSources)
{
    const TW_UINT32 appId = RegisterAndOpen("app");
    m_Dsm.UnloadSource();
    EXPECT_FALSE(m_Dsm.IsSourceOpen(appId));
    EXPECT_TRUE(m_Dsm.UnregisterApplication(appId));
}
