// Manager memory and the call to the manager: global memory before the manager hands over its
// callbacks, the manager's callbacks after, and each handle kept by the regime that made it.
#include "tests/support/FakeManager.h"
#include "tests/support/TempHome.h"
#include "platform/GlobalMemory.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

class DsmMemory : public ::testing::Test
{
protected:
    // Copies the manager's entry-point record, which carries its memory callbacks, into the
    // source; the local record may go out of scope because setEntryPoints keeps a byte copy, as
    // HandOverTakesTheRecordAsItComes shows.
    void handOver()
    {
        TW_ENTRYPOINT entryPoints = manager.entryPoints();
        setEntryPoints(&entryPoints);
    }

    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManager manager;
};

TEST_F(DsmMemory, WithoutTheManagerComesFromZeroFilledGlobalMemory)
{
    // Before any hand-over the block is global memory: zero-filled, locking gives back the handle
    // itself, freeing ends it as a global handle, and the manager sees no call.
    TW_HANDLE handle = _DSM_Alloc(16);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(platform::IsGlobalHandle(handle));
    auto* bytes = static_cast<unsigned char*>(_DSM_LockMemory(handle));
    EXPECT_EQ(static_cast<void*>(bytes), handle);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    _DSM_UnlockMemory(handle);
    _DSM_Free(handle);
    EXPECT_FALSE(platform::IsGlobalHandle(handle));
    EXPECT_EQ(manager.allocations + manager.locks + manager.unlocks + manager.frees, 0);
}

TEST_F(DsmMemory, AfterTheHandOverComesFromTheManager)
{
    handOver();
    // After the hand-over each of alloc, lock, unlock and free reaches the manager exactly once
    // and no block is left live.
    TW_HANDLE handle = _DSM_Alloc(16);
    ASSERT_TRUE(manager.owns(handle));
    EXPECT_FALSE(platform::IsGlobalHandle(handle));
    EXPECT_NE(_DSM_LockMemory(handle), nullptr);
    _DSM_UnlockMemory(handle);
    _DSM_Free(handle);
    EXPECT_EQ(manager.allocations, 1);
    EXPECT_EQ(manager.locks, 1);
    EXPECT_EQ(manager.unlocks, 1);
    EXPECT_EQ(manager.frees, 1);
    EXPECT_EQ(manager.liveBlocks(), 0u);
}

TEST_F(DsmMemory, AHandleFromBeforeALateHandOverStaysWithGlobalMemory)
{
    // Made before the hand-over, so it belongs to global memory.
    TW_HANDLE early = _DSM_Alloc(32);
    handOver();

    // Locked, unlocked and freed through global memory although the manager's callbacks are now in
    // place; the manager counts none of these calls.
    EXPECT_EQ(_DSM_LockMemory(early), early);
    _DSM_UnlockMemory(early);
    _DSM_Free(early);

    EXPECT_FALSE(platform::IsGlobalHandle(early));
    EXPECT_EQ(manager.locks + manager.unlocks + manager.frees, 0);
}

TEST_F(DsmMemory, WithdrawingTheCallbacksGoesBackToGlobalMemoryWithoutMisfreeingTheManagersHandles)
{
    handOver();
    TW_HANDLE fromManager = _DSM_Alloc(8);
    // Withdraws the callbacks, so the next block comes from global memory again.
    setEntryPoints(nullptr);

    TW_HANDLE later = _DSM_Alloc(8);
    EXPECT_TRUE(platform::IsGlobalHandle(later));
    _DSM_Free(later);

    // No allocator is left for the manager's handle: it must neither reach global memory
    // (which would free a foreign pointer) nor crash.
    _DSM_Free(fromManager);
    EXPECT_EQ(manager.frees, 0);
    EXPECT_TRUE(manager.owns(fromManager));
}

TEST_F(DsmMemory, HandOverTakesTheRecordAsItComes)
{
    TW_ENTRYPOINT entryPoints = manager.entryPoints();
    // A Size the manager's record does not carry; it is stored as given, not checked.
    entryPoints.Size = 12345;
    setEntryPoints(&entryPoints);
    EXPECT_EQ(std::memcmp(&g_DSM_Entry, &entryPoints, sizeof(entryPoints)), 0);

    // nullptr clears the whole stored record.
    setEntryPoints(nullptr);
    const TW_ENTRYPOINT zero{};
    EXPECT_EQ(std::memcmp(&g_DSM_Entry, &zero, sizeof(zero)), 0);
}

TEST_F(DsmMemory, CallsTheHandedOverManagerWithTheSameArguments)
{
    handOver();
    // An answer other than success, so the check shows _DSM_Entry returns whatever the manager
    // returned.
    manager.answer = TWRC_CHECKSTATUS;
    TW_IDENTITY origin{}, dest{};
    int data = 0;
    EXPECT_EQ(_DSM_Entry(&origin, &dest, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, &data), TWRC_CHECKSTATUS);
    ASSERT_EQ(manager.calls.size(), 1u);
    const FakeManager::Call& call = manager.calls[0];
    // The same pointers reach the manager, not copies, and DG arrives as TW_UINT32.
    EXPECT_EQ(call.pOrigin, &origin);
    EXPECT_EQ(call.pDest, &dest);
    EXPECT_EQ(call.DG, static_cast<TW_UINT32>(DG_CONTROL));
    EXPECT_EQ(call.DAT, DAT_NULL);
    EXPECT_EQ(call.MSG, MSG_CLOSEDSREQ);
    EXPECT_EQ(call.pData, &data);
}

TEST_F(DsmMemory, UnloadKeepsAHandedOverManagerWhenNoLibraryWasLoaded)
{
    handOver();
    // No library was loaded, so unloading leaves the handed-over record alone: allocations still
    // go to the manager and its entry point remains set.
    unLoadDSMLib();
    EXPECT_EQ(gpDSM, nullptr);
    EXPECT_TRUE(manager.owns(_DSM_Alloc(4)));
    EXPECT_NE(DSMENTRYPROC(g_DSM_Entry.DSM_Entry), nullptr);
}

} // namespace
