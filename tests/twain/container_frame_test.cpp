// The frame capability container: answers in the negotiated unit, sets that take any frame, and
// refusals of containers it cannot use.
#include "twain/CTWAINContainerFrame.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/CContainerBlock.h"
#include "twain/DSMInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

// Letter is 8.5 × 11 in, stored as 8500 × 11000; A4 and the card are other sizes used to tell
// entries apart.
const InternalFrame kLetter(0, 0, 8500, 11000);
const InternalFrame kA4(0, 0, 8267, 11692);
const InternalFrame kCard(0, 0, 3500, 2000);

// A frame written as an application sends it: four TW_FIX32 of whole units.
ContainerBytes& frameBytes(ContainerBytes& bytes, TW_INT16 left, TW_INT16 top, TW_INT16 right,
                           TW_INT16 bottom)
{
    // Each edge is a whole number with zero fraction, in whatever unit the container currently
    // exchanges.
    return bytes.fix32(left, 0).fix32(top, 0).fix32(right, 0).fix32(bottom, 0);
}

class FrameContainer : public ::testing::Test
{
protected:
    static CTWAINContainerFrame offering(TW_UINT16 getType, const std::vector<InternalFrame>& frames)
    {
        // The get type chosen here is the container type MSG_GET answers with.
        CTWAINContainerFrame container(ICAP_FRAMES, getType, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
        for (const InternalFrame& f : frames)
            container.Add(f);
        return container;
    }

    // The frames of an enumeration answer, read back in thousandths at the initial exchange unit
    // (pixels at 100 per inch), with its current and default index.
    struct Listing
    {
        std::vector<InternalFrame> frames;
        TW_UINT32 current = 0;
        TW_UINT32 defaultIndex = 0;
    };
    Listing list(CTWAINContainerFrame& container, TW_UINT16 msg = MSG_GET)
    {
        // Takes, and so frees, the answer to msg and parses it as an enumeration: 14 header bytes
        // (type, count, current, default) then 16 bytes per frame.
        const std::vector<std::uint8_t> answer = m_Memory.take(container.GetContainer(msg));
        Listing listing;
        EXPECT_GE(answer.size(), 14u);
        // A short answer is already reported above and yields an empty listing instead of a read
        // past the buffer.
        if (answer.size() < 14)
            return listing;
        EXPECT_EQ(u16At(answer, 0), TWTY_FRAME);
        const TW_UINT32 count = u32At(answer, 2);
        EXPECT_EQ(answer.size(), 14u + 16u * count);
        listing.current = u32At(answer, 6);
        listing.defaultIndex = u32At(answer, 10);
        // The size test in the loop keeps each copy inside the buffer even when the count
        // disagrees with the length.
        for (TW_UINT32 i = 0; i < count && 14 + 16 * (i + 1) <= answer.size(); ++i)
        {
            TW_FRAME frame;
            std::memcpy(&frame, answer.data() + 14 + 16 * i, sizeof frame);
            // Read back at 100 pixels per inch, the exchange unit before setCurrentUnits; a test
            // that changes units switches back before calling list.
            listing.frames.push_back(InternalFrame(frame, TWUN_PIXELS, 100.0f, 100.0f));
        }
        return listing;
    }

    // Compares element by element with InternalFrame's == alone.
    static bool same(const std::vector<InternalFrame>& a, const std::vector<InternalFrame>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

    TW_CAPABILITY oneValue(TW_UINT16 itemType, TW_INT16 left, TW_INT16 top, TW_INT16 right, TW_INT16 bottom)
    {
        ContainerBytes bytes;
        bytes.u16(itemType);
        // One-value frame request: the item type, then the four edges.
        return m_Memory.capability(ICAP_FRAMES, TWON_ONEVALUE, frameBytes(bytes, left, top, right, bottom));
    }

    FakeManagerMemory m_Memory;
};

TEST_F(FrameContainer, AnswersInTheExchangeUnit)
{
    CTWAINContainerFrame container = offering(TWON_ONEVALUE, {kLetter});

    // Pixels at 100 per inch until the units are set.
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETCURRENT)),
              frameBytes(ContainerBytes().u16(TWTY_FRAME), 0, 0, 850, 1100).bytes());

    // At inches and 100 per inch, 8500 is answered as 8 + 32768/65536 = 8.5 and 11000 as 11.
    container.setCurrentUnits(TWUN_INCHES, 100.0f, 100.0f);
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETCURRENT)),
              ContainerBytes().u16(TWTY_FRAME).fix32(0, 0).fix32(0, 0).fix32(8, 32768).fix32(11, 0).bytes());

    // The stored frame is untouched by the change of unit.
    InternalFrame current;
    // Only answers are converted; GetCurrent returns the stored thousandths.
    ASSERT_TRUE(container.GetCurrent(current));
    EXPECT_TRUE(current == kLetter);
}

TEST_F(FrameContainer, AnswersLayOutEveryContainerType)
{
    // Array for MSG_GET, enumeration for get-current and one-value for get-default, so each answer
    // layout appears once.
    CTWAINContainerFrame container(ICAP_FRAMES, TWON_ARRAY, kAllQueries, TWON_ENUMERATION, TWON_ONEVALUE);
    container.Add(kLetter);
    // A4, added as the default, also becomes current at index 1.
    container.Add(kA4, true);

    const std::vector<std::uint8_t> array = m_Memory.take(container.GetContainer(MSG_GET));
    // Array answer: 2-byte type, 4-byte count, then two 16-byte frames with no indices.
    ASSERT_EQ(array.size(), 6u + 2u * 16u);
    EXPECT_EQ(u16At(array, 0), TWTY_FRAME);
    EXPECT_EQ(u32At(array, 2), 2u);
    TW_FRAME frames[2];
    std::memcpy(frames, array.data() + 6, sizeof frames);
    EXPECT_TRUE(InternalFrame(frames[0], TWUN_PIXELS, 100.0f, 100.0f) == kLetter);
    EXPECT_TRUE(InternalFrame(frames[1], TWUN_PIXELS, 100.0f, 100.0f) == kA4);

    // The get-current answer is the full enumeration with both indices on A4.
    const Listing listing = list(container, MSG_GETCURRENT);
    EXPECT_TRUE(same(listing.frames, {kLetter, kA4}));
    EXPECT_EQ(listing.current, 1u);
    EXPECT_EQ(listing.defaultIndex, 1u);

    const std::vector<std::uint8_t> byDefault = m_Memory.take(container.GetContainer(MSG_GETDEFAULT));
    // One-value frame: a 2-byte type plus one 16-byte frame.
    ASSERT_EQ(byDefault.size(), 18u);
    TW_FRAME frame;
    std::memcpy(&frame, byDefault.data() + 2, sizeof frame);
    EXPECT_TRUE(InternalFrame(frame, TWUN_PIXELS, 100.0f, 100.0f) == kA4);
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(FrameContainer, EnumerationSetTakesAnyFramesAndMakesTheFirstCurrent)
{
    CTWAINContainerFrame container = offering(TWON_ENUMERATION, {kLetter, kA4});
    // The request below is read in inches.
    container.setCurrentUnits(TWUN_INCHES, 100.0f, 100.0f);
    // Two frames, the first not offered, a duplicate, and a current index of 2 that is not used.
    ContainerBytes bytes;
    // Three frames, requested current index 2, default index 0.
    bytes.u16(TWTY_FRAME).u32(3).u32(2).u32(0);
    // (1, 1, 4, 3) in inches is (1000, 1000, 4000, 3000) in thousandths and is offered nowhere,
    // yet it is kept.
    frameBytes(bytes, 1, 1, 4, 3);
    bytes.fix32(0, 0).fix32(0, 0).fix32(8, 32768).fix32(11, 0);
    bytes.fix32(0, 0).fix32(0, 0).fix32(8, 32768).fix32(11, 0);
    TW_CAPABILITY cap = m_Memory.capability(ICAP_FRAMES, TWON_ENUMERATION, bytes);
    TW_INT16 cc = -1;
    // Frames are taken as free values: an unoffered frame and a duplicate both pass with plain
    // success.
    EXPECT_EQ(container.Set(&cap, cc), TWRC_SUCCESS);
    EXPECT_EQ(cc, TWCC_SUCCESS);

    InternalFrame current;
    ASSERT_TRUE(container.GetCurrent(current));
    // The requested index 2 is ignored and the first item becomes current.
    EXPECT_TRUE(current == InternalFrame(1000, 1000, 4000, 3000));
    // Back to pixels at 100 per inch so list reads the answer in its own units.
    container.setCurrentUnits(TWUN_PIXELS, 100.0f, 100.0f);
    const Listing listing = list(container);
    EXPECT_TRUE(same(listing.frames, {InternalFrame(1000, 1000, 4000, 3000), kLetter, kLetter}));
    EXPECT_EQ(listing.current, 0u);
    // The default frame (the letter) is named where it now stands.
    EXPECT_EQ(listing.defaultIndex, 1u);

    // Reset restores the added list with its first frame current.
    EXPECT_TRUE(container.Reset());
    const Listing reset = list(container);
    EXPECT_TRUE(same(reset.frames, {kLetter, kA4}));
    EXPECT_EQ(reset.current, 0u);
}

TEST_F(FrameContainer, OneValueSetReplacesTheListWhereTheGetTypeAllows)
{
    struct Case
    {
        TW_UINT16 getType;
        TW_INT16 rc;
        TW_INT16 cc;
    };
    const Case cases[] = {
        {TWON_ONEVALUE, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ENUMERATION, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ARRAY, TWRC_FAILURE, TWCC_CAPBADOPERATION},
    };
    const InternalFrame sent(0, 0, 2000, 3000); // 200 x 300 pixels at 100 per inch
    for (const Case& c : cases)
    {
        CTWAINContainerFrame container = offering(c.getType, {kLetter, kA4});
        // 200 × 300 pixels at the initial 100 per inch.
        TW_CAPABILITY cap = oneValue(TWTY_FRAME, 0, 0, 200, 300);
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << c.getType;
        EXPECT_EQ(cc, c.cc) << c.getType;
        InternalFrame current;
        ASSERT_TRUE(container.GetCurrent(current));
        // Where the set is refused, the current frame stays the first one added, letter.
        EXPECT_TRUE(current == (c.rc == TWRC_SUCCESS ? sent : kLetter)) << c.getType;
        // Each request is freed by the test after its Set.
        m_Memory.release(cap.hContainer);
    }
}

TEST_F(FrameContainer, RefusedSetsChangeNothing)
{
    struct Case
    {
        const char* what;
        bool withFrames;
        TW_UINT16 conType;
        ContainerBytes bytes;
        TW_INT16 cc;
    };
    ContainerBytes oneFrame;
    frameBytes(oneFrame.u16(TWTY_FRAME), 0, 0, 1, 1);
    ContainerBytes wrongType;
    frameBytes(wrongType.u16(TWTY_FIX32), 0, 0, 1, 1);
    ContainerBytes wrongEnumType;
    frameBytes(wrongEnumType.u16(TWTY_UINT32).u32(1).u32(0).u32(0), 0, 0, 1, 1);
    ContainerBytes empty;
    // An enumeration header with a count of zero and no items.
    empty.u16(TWTY_FRAME).u32(0).u32(0).u32(0);
    ContainerBytes overlong; // says 1000 frames, holds one
    frameBytes(overlong.u16(TWTY_FRAME).u32(1000).u32(0).u32(0), 0, 0, 1, 1);
    ContainerBytes shortHeader;
    // Six bytes, type and count alone, short of the 14-byte enumeration header.
    shortHeader.u16(TWTY_FRAME).u32(1);
    ContainerBytes shortOneValue;
    // Type and one TW_FIX32 make 6 bytes where a one-value frame needs 18.
    shortOneValue.u16(TWTY_FRAME).fix32(0, 0);

    // Every refusal leaves the offered list as it was; unlike the integer container, array and
    // range requests get a bad value, and only a wrong item type is a bad operation.
    const Case cases[] = {
        {"one-value without any frame offered", false, TWON_ONEVALUE, oneFrame, TWCC_BADVALUE},
        {"one-value of another item type", true, TWON_ONEVALUE, wrongType, TWCC_CAPBADOPERATION},
        {"one-value shorter than a frame", true, TWON_ONEVALUE, shortOneValue, TWCC_BADVALUE},
        {"enumeration of another item type", true, TWON_ENUMERATION, wrongEnumType, TWCC_CAPBADOPERATION},
        {"enumeration without items", true, TWON_ENUMERATION, empty, TWCC_BADVALUE},
        {"enumeration claiming more frames than its block", true, TWON_ENUMERATION, overlong, TWCC_BADVALUE},
        {"enumeration shorter than its header", true, TWON_ENUMERATION, shortHeader, TWCC_BADVALUE},
        {"array", true, TWON_ARRAY, oneFrame, TWCC_BADVALUE},
        {"range", true, TWON_RANGE, oneFrame, TWCC_BADVALUE},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerFrame container =
            c.withFrames ? offering(TWON_ENUMERATION, {kLetter, kA4}) : offering(TWON_ENUMERATION, {});
        TW_CAPABILITY cap = m_Memory.capability(ICAP_FRAMES, c.conType, c.bytes);
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE) << c.what;
        EXPECT_EQ(cc, c.cc) << c.what;
        const Listing listing = list(container);
        EXPECT_TRUE(same(listing.frames, c.withFrames ? std::vector<InternalFrame>{kLetter, kA4}
                                                      : std::vector<InternalFrame>{}))
            << c.what;
        m_Memory.release(cap.hContainer);
    }

    CTWAINContainerFrame container = offering(TWON_ENUMERATION, {kLetter});
    TW_INT16 cc = -1;
    // A null capability is refused as a bad value.
    EXPECT_EQ(container.Set(nullptr, cc), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    // Every request and answer block has been freed by now.
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(FrameContainer, WithoutFramesAnswersStayInsideTheLists)
{
    CTWAINContainerFrame container(ICAP_FRAMES, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    // With no frames there is no current or default to answer, so these answers are null.
    EXPECT_EQ(container.GetContainer(MSG_GETCURRENT), nullptr);
    EXPECT_EQ(container.GetContainer(MSG_GETDEFAULT), nullptr);
    // MSG_GET still answers, with an empty enumeration and both indices 0.
    const Listing listing = list(container);
    EXPECT_TRUE(listing.frames.empty());
    EXPECT_EQ(listing.current, 0u);
    EXPECT_EQ(listing.defaultIndex, 0u);

    InternalFrame frame(1, 2, 3, 4);
    EXPECT_FALSE(container.GetCurrent(frame));
    EXPECT_FALSE(container.GetDefault(frame));
    // Both setters fail when there is nothing to match, while Reset on an empty container
    // succeeds.
    EXPECT_FALSE(container.Set(kLetter));
    EXPECT_FALSE(container.SetCurrent(kLetter));
    EXPECT_TRUE(container.Reset());
    EXPECT_EQ(container.GetContainer(MSG_GETCURRENT), nullptr);

    container.Add(kLetter);
    // When the answer block cannot be allocated the answer is null and no block stays live.
    m_Memory.failNextAllocation();
    EXPECT_EQ(container.GetContainer(MSG_GETCURRENT), nullptr);
    EXPECT_EQ(m_Memory.liveBlocks(), 0);
}

TEST_F(FrameContainer, CurrentAndDefaultFollowAddsSetsAndTheQueryMask)
{
    CTWAINContainerFrame container = offering(TWON_ENUMERATION, {kLetter, kA4});
    // The frame added as default also becomes current.
    container.Add(kCard, true);
    InternalFrame frame;
    ASSERT_TRUE(container.GetDefault(frame));
    EXPECT_TRUE(frame == kCard);
    ASSERT_TRUE(container.GetCurrent(frame));
    EXPECT_TRUE(frame == kCard);

    // Within the tolerance, the stored frame's position becomes current.
    EXPECT_TRUE(container.SetCurrent(1, 0, 8266, 11693));
    ASSERT_TRUE(container.GetCurrent(frame));
    EXPECT_TRUE(frame == kA4);
    // 100 × 100 lies far from every offered frame.
    EXPECT_FALSE(container.SetCurrent(0, 0, 100, 100));
    EXPECT_EQ(container.getIndexForValue(kA4), 1);
    EXPECT_EQ(container.getIndexForValue(InternalFrame(0, 0, 100, 100)), -1);

    // A default added after a set narrowed the list still names the added frame.
    EXPECT_TRUE(container.Set(kA4));
    const InternalFrame legal(TWSS_USLEGAL);
    container.Add(legal, true);
    ASSERT_TRUE(container.GetDefault(frame));
    EXPECT_TRUE(frame == legal);
    ASSERT_TRUE(container.GetCurrent(frame));
    EXPECT_TRUE(frame == legal);

    // Only TWQC_GET: current and default reads fail even with a frame offered.
    CTWAINContainerFrame masked(ICAP_FRAMES, TWON_ENUMERATION, TWQC_GET, TWON_ONEVALUE, TWON_ONEVALUE);
    masked.Add(kLetter);
    EXPECT_FALSE(masked.GetCurrent(frame));
    EXPECT_FALSE(masked.GetDefault(frame));
}

} // namespace
