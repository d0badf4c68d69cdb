// The boolean capability container: truth comparisons, the show-all flag and its answers.
#include "twain/CTWAINContainerBool.h"

#include "tests/support/FakeManagerMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr TW_UINT16 kCap = CAP_DEVICEONLINE;
// Every query bit is set, so no get, set or reset in these tests is refused by the mask; the last
// test passes 13 instead.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

class BoolContainer : public ::testing::Test
{
protected:
    // Offers true (current and default) and false.
    static CTWAINContainerBool trueAndFalse(bool showAll)
    {
        CTWAINContainerBool container(kCap, showAll, kAllQueries);
        // Added with the flag, true becomes both current and default; the false added after it
        // changes neither, as the reset and current checks later show.
        container.Add(true, true);
        container.Add(false);
        return container;
    }

    static bool current(CTWAINContainerBool& container)
    {
        bool value = false;
        // Records a failure but still returns false when the container has no current value or its
        // mask hides it.
        EXPECT_TRUE(container.GetCurrent(value));
        return value;
    }

    FakeManagerMemory m_Memory;
};

TEST_F(BoolContainer, OneValueSetComparesByTruth)
{
    struct Case
    {
        TW_UINT16 itemType;
        TW_UINT32 item;
        TW_INT16 rc;
        TW_INT16 cc;
        bool current;
    };
    const Case cases[] = {
        {TWTY_BOOL, 0, TWRC_SUCCESS, TWCC_SUCCESS, false},
        {TWTY_BOOL, 1, TWRC_SUCCESS, TWCC_SUCCESS, true},
        {TWTY_BOOL, 2, TWRC_SUCCESS, TWCC_SUCCESS, true},
        // Only the TW_BOOL at the start of the item counts.
        {TWTY_BOOL, 0x00010000, TWRC_SUCCESS, TWCC_SUCCESS, false},
        {TWTY_UINT16, 0, TWRC_FAILURE, TWCC_CAPBADOPERATION, true},
        {TWTY_INT32, 1, TWRC_FAILURE, TWCC_CAPBADOPERATION, true},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerBool container = trueAndFalse(true);
        // Current is set to true first, so the failing cases show the value was left alone and the
        // zero cases show a real move to false.
        container.SetCurrent(true);
        // A one-value request is the item type as 16 bits followed by a 32-bit item.
        TW_CAPABILITY cap =
            m_Memory.capability(kCap, TWON_ONEVALUE, ContainerBytes().u16(c.itemType).u32(c.item));
        TW_INT16 cc = -1;
        // A wrong item type fails as a bad operation before the item is looked at; any nonzero
        // TW_BOOL reads as true, so 2 matches the offered true.
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << c.itemType << "/" << c.item;
        EXPECT_EQ(cc, c.cc) << c.itemType << "/" << c.item;
        EXPECT_EQ(current(container), c.current) << c.itemType << "/" << c.item;
    }

    // A truth the list does not offer is a bad value.
    CTWAINContainerBool onlyTrue(kCap, true, kAllQueries);
    onlyTrue.Add(true);
    TW_CAPABILITY cap = m_Memory.capability(kCap, TWON_ONEVALUE, ContainerBytes().u16(TWTY_BOOL).u32(0));
    TW_INT16 cc = -1;
    // Only true is offered, so false is refused as a bad value and the list stays {1}, truths
    // being reported as 1 and 0.
    EXPECT_EQ(onlyTrue.Set(&cap, cc), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    EXPECT_EQ(onlyTrue.GetSupported(), std::vector<int>{1});
}

TEST_F(BoolContainer, EnumerationSetWalksByTruth)
{
    struct Case
    {
        TW_UINT16 itemType;
        std::vector<TW_UINT16> items;
        TW_UINT32 currentIndex;
        TW_INT16 rc;
        TW_INT16 cc;
        std::vector<int> list;
        bool current;
    };
    const Case cases[] = {
        {TWTY_BOOL, {0}, 0, TWRC_SUCCESS, TWCC_SUCCESS, {0}, false},
        // 2 and 1 are both true: the second is a duplicate.
        {TWTY_BOOL, {2, 1, 0}, 2, TWRC_CHECKSTATUS, TWCC_BADVALUE, {1, 0}, false},
        {TWTY_UINT16, {1}, 0, TWRC_FAILURE, TWCC_CAPBADOPERATION, {1, 0}, true},
        {TWTY_BOOL, {1}, 1, TWRC_FAILURE, TWCC_BADVALUE, {1, 0}, true},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerBool container = trueAndFalse(true);
        ContainerBytes bytes;
        // Enumeration header: item type, item count, requested current index and a default index
        // of 0, followed by 16-bit items.
        bytes.u16(c.itemType).u32(static_cast<TW_UINT32>(c.items.size())).u32(c.currentIndex).u32(0);
        for (TW_UINT16 item : c.items)
            bytes.u16(item);
        TW_CAPABILITY cap = m_Memory.capability(kCap, TWON_ENUMERATION, bytes);
        TW_INT16 cc = -1;
        // In the duplicate case the rejected item lies before index 2, so the requested false
        // moves to index 1 of the narrowed {1, 0}; the last case asks for index 1 of a one-item
        // list and is refused unchanged.
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << ::testing::PrintToString(c.items);
        EXPECT_EQ(cc, c.cc) << ::testing::PrintToString(c.items);
        EXPECT_EQ(container.GetSupported(), c.list) << ::testing::PrintToString(c.items);
        EXPECT_EQ(current(container), c.current) << ::testing::PrintToString(c.items);
    }
}

TEST_F(BoolContainer, ShowAllDecidesWhatMsgGetAnswers)
{
    CTWAINContainerBool hidden = trueAndFalse(false);
    // With show-all off, MSG_GET answers only the current value as a one-value, here true.
    EXPECT_EQ(hidden.GetGetType(MSG_GET), TWON_ONEVALUE);
    EXPECT_EQ(m_Memory.take(hidden.GetContainer(MSG_GET)), ContainerBytes().u16(TWTY_BOOL).u32(1).bytes());

    CTWAINContainerBool shown = trueAndFalse(true);
    // Current moves to false so the enumeration's current index (1) differs from its default index
    // (0).
    shown.SetCurrent(false);
    EXPECT_EQ(shown.GetGetType(MSG_GET), TWON_ENUMERATION);
    // Layout: type, count 2, current 1, default 0, items true and false, then one trailing zero
    // byte.
    EXPECT_EQ(m_Memory.take(shown.GetContainer(MSG_GET)),
              ContainerBytes().u16(TWTY_BOOL).u32(2).u32(1).u32(0).u16(1).u16(0).u8(0).bytes());
    EXPECT_EQ(shown.GetGetType(MSG_GETCURRENT), TWON_ONEVALUE);
    EXPECT_EQ(m_Memory.take(shown.GetContainer(MSG_GETCURRENT)),
              ContainerBytes().u16(TWTY_BOOL).u32(0).bytes());
    EXPECT_EQ(m_Memory.take(shown.GetContainer(MSG_GETDEFAULT)),
              ContainerBytes().u16(TWTY_BOOL).u32(1).bytes());
    EXPECT_EQ(shown.GetContainer(MSG_SET), nullptr);
    // take frees each answer, so no block stays live and every allocation is matched by a free.
    EXPECT_EQ(m_Memory.liveBlocks(), 0);
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(BoolContainer, NarrowedListReportsDefaultIndexByTruthAndResets)
{
    CTWAINContainerBool container = trueAndFalse(true);
    TW_CAPABILITY cap = m_Memory.capability(kCap, TWON_ENUMERATION,
                                            ContainerBytes().u16(TWTY_BOOL).u32(1).u32(0).u32(0).u16(0));
    TW_INT16 cc = -1;
    // The request narrows the list to false alone.
    ASSERT_EQ(container.Set(&cap, cc), TWRC_SUCCESS);
    const std::vector<std::uint8_t> answer = m_Memory.take(container.GetContainer(MSG_GET));
    // Offset 2 holds the item count and offset 10 the default index of the enumeration header.
    EXPECT_EQ(u32At(answer, 2), 1u);
    EXPECT_EQ(u32At(answer, 10), 0u) << "the default true is no longer offered";

    // Reset brings back both offered values and true as current.
    EXPECT_TRUE(container.Reset());
    EXPECT_EQ(container.GetSupported(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(current(container));
}

TEST(BoolContainerValues, AddMakesTheLastDefaultCurrent)
{
    // Mask 13 carries the get bits that current and default reads need.
    CTWAINContainerBool container(kCap, false, 13);
    bool value = true;
    EXPECT_FALSE(container.GetCurrent(value)) << "no value yet";
    container.Add(false);
    // The value added with the flag becomes current and default even though it is added last.
    container.Add(true, true);
    ASSERT_TRUE(container.GetCurrent(value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(container.GetDefault(value));
    EXPECT_TRUE(value);
    // Indices follow Add order, so false stays at 0.
    EXPECT_EQ(container.getIndexForValue(false), 0);
}

} // namespace
