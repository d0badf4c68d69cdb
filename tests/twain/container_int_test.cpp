// The integer capability container: the enumeration walk, one-value sets, answers and query masks.
#include "twain/CTWAINContainerInt.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/CContainerBlock.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

constexpr TW_UINT16 kCap = ICAP_BITDEPTH;
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

class IntContainer : public ::testing::Test
{
protected:
    // An enumeration container offering 1, 2, 3; 1 is current and default.
    static CTWAINContainerInt offering123(int queries = kAllQueries)
    {
        // UINT16 items, enumeration on MSG_GET and one-value for get-current and get-default.
        CTWAINContainerInt container(kCap, TWTY_UINT16, TWON_ENUMERATION, queries, TWON_ONEVALUE,
                                     TWON_ONEVALUE);
        for (int v : {1, 2, 3})
            container.Add(v);
        return container;
    }

    TW_CAPABILITY enumeration(TW_UINT16 itemType, const std::vector<TW_UINT16>& items, TW_UINT32 current)
    {
        ContainerBytes bytes;
        // Header of type, count, requested current index and default 0; items are then written as
        // 16 bits whatever the type says, so callers pass 16-bit types.
        bytes.u16(itemType).u32(static_cast<TW_UINT32>(items.size())).u32(current).u32(0);
        for (TW_UINT16 item : items)
            bytes.u16(item);
        return m_Memory.capability(kCap, TWON_ENUMERATION, bytes);
    }

    TW_CAPABILITY oneValue(TW_UINT16 itemType, TW_UINT32 item)
    {
        // One-value request: a 16-bit type, then a 32-bit item.
        return m_Memory.capability(kCap, TWON_ONEVALUE, ContainerBytes().u16(itemType).u32(item));
    }

    static int current(CTWAINContainerInt& container)
    {
        // Sentinel that no offered value equals, so a missing current shows up.
        int value = -1000;
        EXPECT_TRUE(container.GetCurrent(value));
        return value;
    }

    FakeManagerMemory m_Memory;
};

TEST_F(IntContainer, EnumerationSetNarrowsTheCurrentList)
{
    struct Case
    {
        std::vector<TW_UINT16> items;
        TW_UINT32 currentIndex;
        TW_INT16 rc;
        TW_INT16 cc;
        std::vector<int> list;
        int current;
    };
    // Offered items are kept in request order, the others dropped, and the requested index is
    // counted in the narrowed list; in {5, 3, 1} at index 0 the rejected 5 was the requested item
    // and the index stays 0, landing on 3.
    const Case cases[] = {
        {{3, 1}, 1, TWRC_SUCCESS, TWCC_SUCCESS, {3, 1}, 1},
        // 5 is rejected before the requested item, so the index moves back onto 3.
        {{2, 5, 3}, 2, TWRC_CHECKSTATUS, TWCC_BADVALUE, {2, 3}, 3},
        // The duplicate is rejected at the requested index itself, which then lies past the list.
        {{2, 2}, 1, TWRC_CHECKSTATUS, TWCC_BADVALUE, {2}, 2},
        {{5, 3, 1}, 0, TWRC_CHECKSTATUS, TWCC_BADVALUE, {3, 1}, 3},
        // Nothing offered, no items, or an index outside the items: refused, nothing changes.
        {{7, 8}, 0, TWRC_FAILURE, TWCC_BADVALUE, {1, 2, 3}, 1},
        {{}, 0, TWRC_FAILURE, TWCC_BADVALUE, {1, 2, 3}, 1},
        {{3, 1}, 5, TWRC_FAILURE, TWCC_BADVALUE, {1, 2, 3}, 1},
        {{3, 1}, 0xFFFFFFFF, TWRC_FAILURE, TWCC_BADVALUE, {1, 2, 3}, 1},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerInt container = offering123();
        TW_CAPABILITY cap = enumeration(TWTY_UINT16, c.items, c.currentIndex);
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << ::testing::PrintToString(c.items);
        EXPECT_EQ(cc, c.cc) << ::testing::PrintToString(c.items);
        EXPECT_EQ(container.GetSupported(), c.list) << ::testing::PrintToString(c.items);
        EXPECT_EQ(current(container), c.current) << ::testing::PrintToString(c.items);
        // Each request is freed so the balance check after the loop holds.
        m_Memory.release(cap.hContainer);
    }
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(IntContainer, EnumerationItemsAreReadByTheirOwnType)
{
    // A TWTY_INT16 container holding -1 and 1 accepts them from a TWTY_INT32 enumeration.
    CTWAINContainerInt container(kCap, TWTY_INT16, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                 TWON_ONEVALUE);
    container.Add(-1);
    container.Add(1);
    // Items are 32-bit because the request says TWTY_INT32: 1, then 0xFFFFFFFF read as -1, and
    // index 1 selects -1.
    TW_CAPABILITY cap = m_Memory.capability(
        kCap, TWON_ENUMERATION, ContainerBytes().u16(TWTY_INT32).u32(2).u32(1).u32(0).u32(1).u32(0xFFFFFFFF));
    TW_INT16 cc = -1;
    EXPECT_EQ(container.Set(&cap, cc), TWRC_SUCCESS);
    // The list follows request order, so 1 comes before -1.
    EXPECT_EQ(container.GetSupported(), (std::vector<int>{1, -1}));
    EXPECT_EQ(current(container), -1);
}

TEST_F(IntContainer, EnumerationClaimingMoreItemsThanItsBlockIsRefused)
{
    CTWAINContainerInt container = offering123();
    // Says 1000 items, holds two.
    TW_CAPABILITY cap = m_Memory.capability(
        kCap, TWON_ENUMERATION, ContainerBytes().u16(TWTY_UINT16).u32(1000).u32(0).u32(0).u16(2).u16(3));
    TW_INT16 cc = -1;
    // A count of 1000 cannot fit the 18-byte block, so the set is refused before any item touches
    // the list.
    EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    EXPECT_EQ(container.GetSupported(), (std::vector<int>{1, 2, 3}));
}

TEST_F(IntContainer, OneValueSetFollowsTheGetType)
{
    struct Case
    {
        TW_UINT16 getType;
        TW_UINT16 itemType;
        TW_UINT32 item;
        TW_INT16 rc;
        TW_INT16 cc;
        std::vector<int> list;
        int current;
    };
    // In an enumeration a one-value only moves current to an offered value and leaves the list;
    // 0xFFFF as INT16 is read as -1.
    const Case cases[] = {
        {TWON_ENUMERATION, TWTY_UINT16, 3, TWRC_SUCCESS, TWCC_SUCCESS, {1, 2, 3}, 3},
        {TWON_ENUMERATION, TWTY_UINT16, 9, TWRC_FAILURE, TWCC_BADVALUE, {1, 2, 3}, 1},
        // A one-value container takes any value, even one never added, as its only value.
        {TWON_ONEVALUE, TWTY_UINT16, 9, TWRC_SUCCESS, TWCC_SUCCESS, {9}, 9},
        {TWON_ONEVALUE, TWTY_INT16, 0xFFFF, TWRC_SUCCESS, TWCC_SUCCESS, {-1}, -1},
        {TWON_ARRAY, TWTY_UINT16, 2, TWRC_FAILURE, TWCC_CAPBADOPERATION, {1, 2, 3}, 1},
        {TWON_ENUMERATION, TWTY_FIX32, 2, TWRC_FAILURE, TWCC_CAPBADOPERATION, {1, 2, 3}, 1},
        {TWON_ENUMERATION, TWTY_STR32, 2, TWRC_FAILURE, TWCC_CAPBADOPERATION, {1, 2, 3}, 1},
    };
    for (const Case& c : cases)
    {
        // Only the MSG_GET container type varies between cases.
        CTWAINContainerInt container(kCap, TWTY_UINT16, c.getType, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
        for (int v : {1, 2, 3})
            container.Add(v);
        TW_CAPABILITY cap = oneValue(c.itemType, c.item);
        TW_INT16 cc = -1;
        // An array get type, or FIX32 or STR32 items, make any one-value a bad operation.
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << c.getType << "/" << c.item;
        EXPECT_EQ(cc, c.cc) << c.getType << "/" << c.item;
        EXPECT_EQ(container.GetSupported(), c.list) << c.getType << "/" << c.item;
        EXPECT_EQ(current(container), c.current) << c.getType << "/" << c.item;
        m_Memory.release(cap.hContainer);
    }
}

TEST_F(IntContainer, ContainerTypesItDoesNotTakeAreABadOperation)
{
    // 0xFFFF is no container type at all and fails like the others.
    for (int conType : {TWON_ARRAY, TWON_RANGE, 0xFFFF})
    {
        CTWAINContainerInt container = offering123();
        TW_CAPABILITY cap = m_Memory.capability(kCap, static_cast<TW_UINT16>(conType),
                                                ContainerBytes().u16(TWTY_UINT16).u32(1).u16(2));
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE) << conType;
        EXPECT_EQ(cc, TWCC_CAPBADOPERATION) << conType;
        EXPECT_EQ(container.GetSupported(), (std::vector<int>{1, 2, 3}));
    }
}

TEST_F(IntContainer, AnswersLayOutEveryContainerType)
{
    // TWTY_INT16 -1 is the whole 32 bits in a one-value and 16 bits in a list.
    CTWAINContainerInt enumerated(kCap, TWTY_INT16, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                  TWON_ONEVALUE);
    enumerated.Add(5);
    enumerated.Add(-1, true);
    // Array for every get and mask 13, so get-current answers with the same array.
    CTWAINContainerInt arrayed(CAP_SUPPORTEDCAPS, TWTY_UINT16, TWON_ARRAY, 13, TWON_ARRAY, TWON_ARRAY);
    arrayed.Add(0x100F);
    arrayed.Add(0x1005);
    CTWAINContainerInt signedArray(kCap, TWTY_INT16, TWON_ARRAY, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    signedArray.Add(-1);
    CTWAINContainerInt bytesized(kCap, TWTY_UINT8, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                 TWON_ONEVALUE);
    // 0x1FE does not fit UINT8: the list keeps the low byte 0xFE, while the one-value answer
    // carries all 32 bits.
    bytesized.Add(0x1FE);

    struct Case
    {
        CTWAINContainerInt* container;
        TW_UINT16 msg;
        TW_UINT16 conType;
        std::vector<std::uint8_t> expected; // the spare last byte of a list included
    };
    // Lists end with one spare zero byte; one-values are 6 bytes with none.
    const Case cases[] = {
        {&enumerated, MSG_GET, TWON_ENUMERATION,
         ContainerBytes().u16(TWTY_INT16).u32(2).u32(1).u32(1).u16(5).u16(0xFFFF).u8(0).bytes()},
        {&enumerated, MSG_GETCURRENT, TWON_ONEVALUE,
         ContainerBytes().u16(TWTY_INT16).u32(0xFFFFFFFF).bytes()},
        {&enumerated, MSG_GETDEFAULT, TWON_ONEVALUE,
         ContainerBytes().u16(TWTY_INT16).u32(0xFFFFFFFF).bytes()},
        {&arrayed, MSG_GET, TWON_ARRAY,
         ContainerBytes().u16(TWTY_UINT16).u32(2).u16(0x100F).u16(0x1005).u8(0).bytes()},
        {&arrayed, MSG_GETCURRENT, TWON_ARRAY,
         ContainerBytes().u16(TWTY_UINT16).u32(2).u16(0x100F).u16(0x1005).u8(0).bytes()},
        {&signedArray, MSG_GET, TWON_ARRAY,
         ContainerBytes().u16(TWTY_INT16).u32(1).u16(0xFFFF).u8(0).bytes()},
        {&signedArray, MSG_GETCURRENT, TWON_ONEVALUE,
         ContainerBytes().u16(TWTY_INT16).u32(0xFFFFFFFF).bytes()},
        {&bytesized, MSG_GET, TWON_ENUMERATION,
         ContainerBytes().u16(TWTY_UINT8).u32(1).u32(0).u32(0).u8(0xFE).u8(0).bytes()},
        {&bytesized, MSG_GETCURRENT, TWON_ONEVALUE, ContainerBytes().u16(TWTY_UINT8).u32(0x1FE).bytes()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.container->GetGetType(c.msg), c.conType) << c.msg;
        TW_HANDLE handle = c.container->GetContainer(c.msg);
        // A null handle would make take meaningless, so the case stops here.
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(m_Memory.take(handle), c.expected) << c.msg;
    }
    EXPECT_TRUE(m_Memory.balanced());
    EXPECT_EQ(m_Memory.liveBlocks(), 0);
}

TEST_F(IntContainer, DefaultIndexFollowsTheNarrowedListAndResetRestoresIt)
{
    CTWAINContainerInt container = offering123();
    // 4 is added as the default, so it is current and default at index 3.
    container.Add(4, true);
    // Narrow to {1, 3} with 3 current at index 1.
    TW_CAPABILITY cap = enumeration(TWTY_UINT16, {1, 3}, 1);
    TW_INT16 cc = -1;
    ASSERT_EQ(container.Set(&cap, cc), TWRC_SUCCESS);

    // The default 4 is no longer offered: the answer's default index falls back to 0.
    std::vector<std::uint8_t> answer = m_Memory.take(container.GetContainer(MSG_GET));
    // Header offsets: 2 count, 6 current index, 10 default index.
    EXPECT_EQ(u32At(answer, 2), 2u);
    EXPECT_EQ(u32At(answer, 6), 1u);
    EXPECT_EQ(u32At(answer, 10), 0u);
    int value = 0;
    // The default value is kept even though the list no longer offers it.
    ASSERT_TRUE(container.GetDefault(value));
    EXPECT_EQ(value, 4);

    EXPECT_TRUE(container.Reset());
    EXPECT_EQ(container.GetSupported(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(current(container), 4);
    answer = m_Memory.take(container.GetContainer(MSG_GET));
    // After reset, 4 is current and default at index 3 again.
    EXPECT_EQ(u32At(answer, 6), 3u);
    EXPECT_EQ(u32At(answer, 10), 3u);
}

TEST_F(IntContainer, CurrentAndDefaultNeedTheirQueryBits)
{
    // The mask grants get and set but neither current nor default reads.
    CTWAINContainerInt container = offering123(TWQC_GET | TWQC_SET);
    int value = 42;
    EXPECT_FALSE(container.GetCurrent(value));
    EXPECT_FALSE(container.GetDefault(value));
    // Refused reads leave the output argument untouched.
    EXPECT_EQ(value, 42);
}

TEST_F(IntContainer, SetCurrentMovesWithinTheListOrReplacesAOneValue)
{
    CTWAINContainerInt enumerated = offering123();
    EXPECT_TRUE(enumerated.SetCurrent(3));
    EXPECT_EQ(current(enumerated), 3);
    // 7 is not offered, so SetCurrent fails and current is unchanged.
    EXPECT_FALSE(enumerated.SetCurrent(7));
    EXPECT_EQ(current(enumerated), 3);
    EXPECT_EQ(enumerated.getIndexForValue(2), 1);
    EXPECT_EQ(enumerated.getIndexForValue(7), -1);

    CTWAINContainerInt single(CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, kAllQueries, TWON_ONEVALUE,
                              TWON_ONEVALUE);
    single.Add(1);
    // A one-value container takes the new value as its only value, as a one-value Set does.
    EXPECT_TRUE(single.SetCurrent(-1));
    EXPECT_EQ(single.GetSupported(), (std::vector<int>{-1}));
}

TEST(ContainerQueries, MaskGatesEachMessage)
{
    struct Case
    {
        int mask;
        TW_UINT16 msg;
        bool allowed;
    };
    // Mask 13 passes the three get messages but not set or reset; 31 adds those two; neither
    // allows MSG_QUERYSUPPORT or MSG_RESETALL, and TWQC_SET alone or 0 blocks the gets.
    const Case cases[] = {
        {13, MSG_GET, true},        {13, MSG_GETCURRENT, true},    {13, MSG_GETDEFAULT, true},
        {13, MSG_SET, false},       {13, MSG_RESET, false},        {31, MSG_SET, true},
        {31, MSG_RESET, true},      {31, MSG_QUERYSUPPORT, false}, {31, MSG_RESETALL, false},
        {TWQC_SET, MSG_GET, false}, {0, MSG_GETCURRENT, false},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerInt container(kCap, TWTY_UINT16, TWON_ENUMERATION, c.mask, TWON_ONEVALUE,
                                     TWON_ONEVALUE);
        EXPECT_EQ(container.isOperationAllowed(c.msg), c.allowed) << c.mask << "/" << c.msg;
        // The mask is reported back unchanged.
        EXPECT_EQ(container.GetSupportedQueries(), c.mask);
    }
    // The two arguments after the mask name the get-current and get-default container types.
    CTWAINContainerInt container(kCap, TWTY_UINT16, TWON_ENUMERATION, 31, TWON_ARRAY, TWON_RANGE);
    EXPECT_EQ(container.GetGetType(MSG_GET), TWON_ENUMERATION);
    EXPECT_EQ(container.GetGetType(MSG_GETCURRENT), TWON_ARRAY);
    EXPECT_EQ(container.GetGetType(MSG_GETDEFAULT), TWON_RANGE);
    // MSG_SET maps to one-value whatever the constructor says.
    EXPECT_EQ(container.GetGetType(MSG_SET), TWON_ONEVALUE);
}

TEST(IntContainerGlobalMemory, AbsurdItemCountIsRefusedWithoutAKnownBlockSize)
{
    // No manager callbacks: the block's size is unknown, only the item-count limit protects us.
    CTWAINContainerInt container(kCap, TWTY_UINT16, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                 TWON_ONEVALUE);
    container.Add(1);
    // 16 bytes hold exactly the 14-byte header and one 16-bit item.
    TW_CAPABILITY cap{kCap, TWON_ENUMERATION, _DSM_Alloc(16)};
    ContainerBytes header;
    // One past kMaxItems, so the count limit alone can reject it.
    header.u16(TWTY_UINT16).u32(CContainerBlock::kMaxItems + 1).u32(0).u32(0).u16(1);
    std::memcpy(_DSM_LockMemory(cap.hContainer), header.bytes().data(), header.bytes().size());
    _DSM_UnlockMemory(cap.hContainer);
    TW_INT16 cc = -1;
    EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    // The test frees the block it allocated.
    _DSM_Free(cap.hContainer);
}

TEST(GetIndexIntValue, ReadsByTheEnumerationsItemType)
{
    ContainerBytes bytes;
    // INT8 items 1, 0xFF and 3 after the 14-byte header.
    bytes.u16(TWTY_INT8).u32(3).u32(0).u32(0).u8(1).u8(0xFF).u8(3);
    std::vector<std::uint8_t> raw = bytes.bytes();
    const auto* enumeration = reinterpret_cast<const TW_ENUMERATION*>(raw.data());
    // Items are read at the enumeration's own width and sign, so 0xFF at index 1 is -1.
    EXPECT_EQ(GetIndexIntValue(enumeration, 1), -1);
    // Index 3 is past the three items and yields 0, as does a null enumeration.
    EXPECT_EQ(GetIndexIntValue(enumeration, 3), 0);
    EXPECT_EQ(GetIndexIntValue(nullptr, 0), 0);
}

} // namespace
