// Every container's use of the manager's memory: answers allocated, filled, unlocked and handed
// over; failed allocations; sets that only read the application's block.
#include "twain/CTWAINContainerBool.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerFix32Range.h"
#include "twain/CTWAINContainerFrame.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/CTWAINContainerString.h"

#include "tests/support/FakeManagerMemory.h"
#include "platform/GlobalMemory.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Checks how each container kind uses the manager's memory. GetContainer must allocate exactly one
// block for each answer, keep locks balanced, and hand the block to the caller still alive, or
// return null and change nothing when the allocation fails. Set must only read the application's
// block, and it must refuse a null handle. Without the fake memory, answers come from platform
// global memory, and reads from a global block stay within its size. everyKind supplies one
// container of each kind to every test, and kAllQueries is the query mask they are given.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

// One container of every kind, each with a value or two.
std::vector<std::unique_ptr<CTWAINContainer>> everyKind()
{
    // Six containers: integer enumeration, integer array, boolean, fixed-point enumeration,
    // fixed-point range (0 to 10 by 2, current 4) and string.
    std::vector<std::unique_ptr<CTWAINContainer>> containers;
    auto integer = std::make_unique<CTWAINContainerInt>(ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION,
                                                        kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    integer->Add(0);
    integer->Add(1);
    containers.push_back(std::move(integer));
    auto array = std::make_unique<CTWAINContainerInt>(CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, 13,
                                                      TWON_ARRAY, TWON_ARRAY);
    array->Add(CAP_XFERCOUNT);
    containers.push_back(std::move(array));
    auto boolean = std::make_unique<CTWAINContainerBool>(CAP_INDICATORS, true, kAllQueries);
    boolean->Add(false);
    boolean->Add(true);
    containers.push_back(std::move(boolean));
    auto fix32 = std::make_unique<CTWAINContainerFix32>(ICAP_XRESOLUTION, TWON_ENUMERATION, kAllQueries,
                                                        TWON_ONEVALUE, TWON_ONEVALUE);
    fix32->Add(300.0f);
    containers.push_back(std::move(fix32));
    containers.push_back(
        std::make_unique<CTWAINContainerFix32Range>(ICAP_XRESOLUTION, FLOAT_RANGE{0, 10, 2, 4}, kAllQueries));
    auto text = std::make_unique<CTWAINContainerString>(0x1000, TWTY_STR128, TWON_ENUMERATION, kAllQueries,
                                                        TWON_ONEVALUE, TWON_ONEVALUE);
    text->Add("quorvik");
    containers.push_back(std::move(text));
    return containers;
}

// These are the three get messages that every container here is asked to answer.
const TW_UINT16 kGets[] = {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT};

// take must free the block it reads, because each round expects the live count to be exactly one
// again.
TEST(ContainerMemory, AnswersAreAllocatedOnceAndHandedOverUnlocked)
{
    FakeManagerMemory memory;
    for (auto& container : everyKind())
        for (TW_UINT16 msg : kGets)
        {
            const int before = memory.allocations();
            TW_HANDLE handle = container->GetContainer(msg);
            ASSERT_NE(handle, nullptr) << container->GetCapID() << "/" << msg;
            EXPECT_EQ(memory.allocations(), before + 1);
            EXPECT_TRUE(memory.balanced()) << container->GetCapID() << "/" << msg;
            // The block is the caller's now: it is still alive until the caller frees it.
            EXPECT_EQ(memory.liveBlocks(), 1);
            // The first 16-bit word of every answer must be the container's item type.
            EXPECT_EQ(u16At(memory.take(handle), 0), container->GetItemType());
        }
}

// failNextAllocation fails only the next allocation. The call after it must succeed, which shows
// that the failure left the container's state untouched.
TEST(ContainerMemory, FailedAllocationGivesNoHandleAndChangesNothing)
{
    FakeManagerMemory memory;
    for (auto& container : everyKind())
        for (TW_UINT16 msg : kGets)
        {
            memory.failNextAllocation();
            EXPECT_EQ(container->GetContainer(msg), nullptr) << container->GetCapID() << "/" << msg;
            EXPECT_EQ(memory.liveBlocks(), 0);
            // The next answer is the same as ever.
            TW_HANDLE handle = container->GetContainer(msg);
            ASSERT_NE(handle, nullptr);
            memory.release(handle);
        }
}

// Every container gets every container type. The block holds a header with count 1, zeros, and a
// 256-byte text field, so it is long enough for any item layout read. Whatever Set returns, the
// block's bytes, the allocation count and the lock balance must all stay the same.
TEST(ContainerMemory, SetsOnlyReadTheApplicationsBlock)
{
    FakeManagerMemory memory;
    for (auto& container : everyKind())
        for (TW_UINT16 conType : {TWON_ONEVALUE, TWON_ENUMERATION, TWON_RANGE, TWON_ARRAY})
        {
            const TW_UINT16 itemType = container->GetItemType();
            TW_CAPABILITY cap = memory.capability(
                container->GetCapID(), conType,
                ContainerBytes().u16(itemType).u32(1).u32(0).u32(0).u32(0).u32(0).text("", 256));
            const std::vector<std::uint8_t> before = memory.bytes(cap.hContainer);
            const int allocations = memory.allocations();
            // Neither cc nor the return code is checked here, because only the memory effects are
            // under test.
            TW_INT16 cc = -1;
            container->Set(&cap, cc);
            EXPECT_EQ(memory.bytes(cap.hContainer), before) << container->GetCapID() << "/" << conType;
            EXPECT_EQ(memory.allocations(), allocations);
            EXPECT_TRUE(memory.balanced()) << container->GetCapID() << "/" << conType;
            memory.release(cap.hContainer);
        }
    EXPECT_EQ(memory.liveBlocks(), 0);
}

// A capability with a null hContainer must fail with a condition code other than success, for both
// one-value and enumeration requests.
TEST(ContainerMemory, NullContainerHandleIsRefused)
{
    FakeManagerMemory memory;
    for (auto& container : everyKind())
        for (TW_UINT16 conType : {TWON_ONEVALUE, TWON_ENUMERATION})
        {
            TW_CAPABILITY cap{container->GetCapID(), conType, nullptr};
            TW_INT16 cc = TWCC_SUCCESS;
            EXPECT_EQ(container->Set(&cap, cc), TWRC_FAILURE) << container->GetCapID() << "/" << conType;
            EXPECT_NE(cc, TWCC_SUCCESS);
        }
}

// No FakeManagerMemory is alive in this test, so the handle must be a platform global handle,
// which is freed with _DSM_Free.
TEST(ContainerMemory, WithoutManagerCallbacksAnswersComeFromGlobalMemory)
{
    for (auto& container : everyKind())
    {
        TW_HANDLE handle = container->GetContainer(MSG_GETCURRENT);
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(platform::IsGlobalHandle(handle));
        _DSM_Free(handle);
    }
}

TEST(ContainerMemory, WithoutManagerCallbacksReadsAreHeldToTheGlobalBlock)
{
    // Every list container, each given an enumeration of its own item type whose block is shorter
    // than it claims: 1,000 items in 20 bytes, or a header cut at 10 bytes. Global memory knows its
    // blocks, so neither is read past its end.
    auto frames = std::make_unique<CTWAINContainerFrame>(ICAP_FRAMES, TWON_ENUMERATION, kAllQueries,
                                                         TWON_ONEVALUE, TWON_ONEVALUE);
    // The frame container is added so that the list containers checked here include frames as
    // well.
    frames->Add(0, 0, 8500, 11000);
    std::vector<std::unique_ptr<CTWAINContainer>> containers = everyKind();
    containers.push_back(std::move(frames));
    struct Case
    {
        const char* what;
        TW_UINT32 blockSize;
        TW_UINT32 claimedItems;
    };
    // The header alone is 14 bytes (item type, then three 32-bit words), so a 10-byte block cuts
    // it, while a 20-byte block has room for at most a few items, not 1,000.
    const Case cases[] = {{"1,000 items in 20 bytes", 20, 1000}, {"a header cut at 10 bytes", 10, 1}};
    for (const Case& c : cases)
        for (auto& container : containers)
        {
            // The range container answers MSG_GET with a range, so it is skipped.
            if (container->GetGetType(MSG_GET) == TWON_RANGE)
                continue; // takes no enumeration
            TW_HANDLE block = _DSM_Alloc(c.blockSize);
            ASSERT_TRUE(platform::IsGlobalHandle(block));
            // The header (item type, count, current and default index), then zeros up to 20 bytes.
            const std::vector<std::uint8_t> bytes = ContainerBytes()
                                                        .u16(container->GetItemType())
                                                        .u32(c.claimedItems)
                                                        .u32(0)
                                                        .u32(0)
                                                        .u32(0)
                                                        .u16(0)
                                                        .bytes();
            // The built bytes come to 2 + 4 × 4 + 2 = 20, enough for either block size. memcpy
            // copies only blockSize of them, so the 10-byte block really is cut.
            ASSERT_GE(bytes.size(), c.blockSize);
            std::memcpy(platform::GlobalLock(block), bytes.data(), c.blockSize);
            TW_CAPABILITY cap{container->GetCapID(), TWON_ENUMERATION, block};
            TW_INT16 cc = TWCC_SUCCESS;
            // Both short blocks must be refused with TWCC_BADVALUE rather than read past their
            // end.
            EXPECT_EQ(container->Set(&cap, cc), TWRC_FAILURE)
                << c.what << ", CapID " << container->GetCapID();
            EXPECT_EQ(cc, TWCC_BADVALUE) << c.what << ", CapID " << container->GetCapID();
            // The block belongs to the test, so it is freed after Set whatever the result.
            _DSM_Free(block);
        }
}

} // namespace
