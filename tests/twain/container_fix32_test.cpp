// The fixed-point capability container: tolerant lookups, unit round trips and its answers.
#include "twain/CTWAINContainerFix32.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;
// A resolution with a fractional part, used to check that non-round values survive fixed point;
// its answer bytes are whole 1814 and fraction 18728.
constexpr float kSensorDpi = 1814.2857666015625f;

class Fix32Container : public ::testing::Test
{
protected:
    static CTWAINContainerFix32 enumerated(const std::vector<float>& values)
    {
        // Enumeration on MSG_GET and one-value for get-current and get-default.
        CTWAINContainerFix32 container(ICAP_XRESOLUTION, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                       TWON_ONEVALUE);
        for (float v : values)
            container.Add(v);
        return container;
    }

    TW_INT16 setOneValue(CTWAINContainerFix32& container, TW_FIX32 value, TW_INT16& cc)
    {
        // A TW_FIX32 is written as its signed whole part and then its 16-bit fraction, the value
        // being Whole + Frac/65536.
        TW_CAPABILITY cap = m_Memory.capability(
            ICAP_XRESOLUTION, TWON_ONEVALUE, ContainerBytes().u16(TWTY_FIX32).fix32(value.Whole, value.Frac));
        const TW_INT16 rc = container.Set(&cap, cc);
        // The request block is freed right after Set, so the container's result cannot lean on it,
        // and the fake memory stays balanced.
        m_Memory.release(cap.hContainer);
        return rc;
    }

    TW_INT16 setEnumeration(CTWAINContainerFix32& container, const std::vector<TW_FIX32>& items,
                            TW_UINT32 current, TW_INT16& cc)
    {
        ContainerBytes bytes;
        // Enumeration header: item type, count, requested current index and default index 0, then
        // the fixed-point items.
        bytes.u16(TWTY_FIX32).u32(static_cast<TW_UINT32>(items.size())).u32(current).u32(0);
        for (const TW_FIX32& item : items)
            bytes.fix32(item.Whole, item.Frac);
        TW_CAPABILITY cap = m_Memory.capability(ICAP_XRESOLUTION, TWON_ENUMERATION, bytes);
        const TW_INT16 rc = container.Set(&cap, cc);
        m_Memory.release(cap.hContainer);
        return rc;
    }

    static float current(CTWAINContainerFix32& container)
    {
        // Sentinel that no offered value equals, so a missing current shows up.
        float value = -1.0f;
        EXPECT_TRUE(container.GetCurrent(value));
        return value;
    }

    FakeManagerMemory m_Memory;
};

TEST_F(Fix32Container, OneValueWithinAStepFindsTheValue)
{
    CTWAINContainerFix32 container = enumerated({1.0f, 2.0f});
    container.SetCurrent(2.0f);
    TW_INT16 cc = -1;
    // {1, 1} is 1 + 1/65536, within one fixed-point step of the offered 1.0, so it selects index
    // 0.
    EXPECT_EQ(setOneValue(container, TW_FIX32{1, 1}, cc), TWRC_SUCCESS);
    EXPECT_EQ(cc, TWCC_SUCCESS);
    EXPECT_EQ(current(container), 1.0f) << "the container's own value, not the rounded one";

    // {1, 32768} is 1.5, halfway between the offered values and within tolerance of neither, so it
    // is refused and current stays 1.0.
    EXPECT_EQ(setOneValue(container, TW_FIX32{1, 32768}, cc), TWRC_FAILURE);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    EXPECT_EQ(current(container), 1.0f);
}

TEST_F(Fix32Container, EnumerationItemsAreFoundByToleranceToo)
{
    CTWAINContainerFix32 container = enumerated({1.0f, 2.0f, 3.0f});
    TW_INT16 cc = -1;
    // 1 + 1/65536 matches 1.0 and 2 matches exactly; the list narrows to those two and index 0
    // becomes current.
    EXPECT_EQ(setEnumeration(container, {TW_FIX32{1, 1}, TW_FIX32{2, 0}}, 0, cc), TWRC_SUCCESS);
    EXPECT_EQ(cc, TWCC_SUCCESS);
    EXPECT_EQ(container.GetSupported(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(current(container), 1.0f);

    // 7.5 is offered nowhere; 2, 0 and 1.99999 are the same value twice.
    container.Reset();
    // 7.5 is rejected before the requested index 1, so the index moves back onto 2.0; the trailing
    // 1.99998 matches 2.0 again and is dropped as a duplicate.
    EXPECT_EQ(setEnumeration(container, {TW_FIX32{7, 32768}, TW_FIX32{2, 0}, TW_FIX32{1, 65535}}, 1, cc),
              TWRC_CHECKSTATUS);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    EXPECT_EQ(container.GetSupported(), (std::vector<float>{2.0f}));
    EXPECT_EQ(current(container), 2.0f);
}

// The capability negotiation answers a resolution in dots per current unit and converts an
// application's resolution back to dots per inch; sizes go out in the current unit. An application
// that sends back what it read must find the value it read.
TEST_F(Fix32Container, ValuesReadInAnyUnitAndSetBackAreAccepted)
{
    const int units[] = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS,
                         TWUN_POINTS, TWUN_TWIPS,       TWUN_MILLIMETERS};
    for (float dpi : {50.0f, 72.0f, 300.0f, 1200.0f, kSensorDpi, 9600.0f})
        for (int unit : units)
        {
            // dpi + 0.25 sits right beside the target, so the lookup must choose the nearest
            // value; 2 × dpi is current so a successful set visibly moves current.
            CTWAINContainerFix32 container = enumerated({dpi, dpi + 0.25f, 2.0f * dpi});
            container.SetCurrent(2.0f * dpi);
            // shown is what an application reads in this unit and back what it hands in after
            // converting again, rounding to fixed point on both legs.
            const TW_FIX32 shown = ConvertUnits(FloatToFIX32(dpi), unit, TWUN_INCHES, dpi);
            const TW_FIX32 back = ConvertUnits(shown, TWUN_INCHES, unit, 1.0f);
            TW_INT16 cc = -1;
            EXPECT_EQ(setOneValue(container, back, cc), TWRC_SUCCESS) << dpi << " dpi in unit " << unit;
            // Exact equality: the container stores its own offered value, not the rounded one that
            // came in.
            EXPECT_EQ(current(container), dpi) << dpi << " dpi in unit " << unit;
            // The same round-tripped value sent as a one-item enumeration must also be found,
            // narrowing the list to dpi alone.
            EXPECT_EQ(setEnumeration(container, {back}, 0, cc), TWRC_SUCCESS)
                << dpi << " dpi in unit " << unit;
            EXPECT_EQ(container.GetSupported(), std::vector<float>{dpi});
        }

    // Every size stays within what a TW_FIX32 holds in every unit (16 in is 29029 pixels).
    const float widths[] = {0.25f, 1.0207873582839966f, 1.418740153312683f, 8.5f, 16.0f};
    for (float inches : widths)
        for (int unit : {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS, TWUN_PIXELS,
                         TWUN_MILLIMETERS})
        {
            // Physical sizes use the same container with the width and a neighbour 0.25 in above
            // it, which is made current.
            CTWAINContainerFix32 container = enumerated({inches, inches + 0.25f});
            container.SetCurrent(inches + 0.25f);
            // Both conversions use the fractional resolution, so the pixel unit rounds through a
            // non-integer factor.
            const TW_FIX32 shown = ConvertUnits(FloatToFIX32(inches), TWUN_INCHES, unit, kSensorDpi);
            const TW_FIX32 back = ConvertUnits(shown, unit, TWUN_INCHES, kSensorDpi);
            TW_INT16 cc = -1;
            EXPECT_EQ(setOneValue(container, back, cc), TWRC_SUCCESS) << inches << " in, unit " << unit;
            EXPECT_EQ(current(container), inches) << inches << " in, unit " << unit;
        }
}

TEST_F(Fix32Container, OneValueContainerTakesAnyValueUntilReset)
{
    // A one-value get type: Set replaces the single value rather than picking from a list.
    CTWAINContainerFix32 container(ICAP_PHYSICALWIDTH, TWON_ONEVALUE, kAllQueries, TWON_ONEVALUE,
                                   TWON_ONEVALUE);
    container.Add(1.0207873582839966f);
    TW_INT16 cc = -1;
    // {-3, 32768} is -3 + 0.5 = -2.5, since the fraction is added to the signed whole part.
    EXPECT_EQ(setOneValue(container, TW_FIX32{-3, 32768}, cc), TWRC_SUCCESS);
    EXPECT_EQ(container.GetSupported(), std::vector<float>{-2.5f});
    // Reset restores the value given to Add, not the last one set.
    EXPECT_TRUE(container.Reset());
    EXPECT_EQ(current(container), 1.0207873582839966f);
}

TEST_F(Fix32Container, RequestsItDoesNotTakeAreABadOperation)
{
    CTWAINContainerFix32 container = enumerated({1.0f, 2.0f});
    struct Case
    {
        TW_UINT16 conType;
        TW_UINT16 itemType;
    };
    for (const Case& c : {Case{TWON_ONEVALUE, TWTY_INT32}, Case{TWON_ENUMERATION, TWTY_UINT16},
                          Case{TWON_ARRAY, TWTY_FIX32}, Case{TWON_RANGE, TWTY_FIX32}})
    {
        TW_CAPABILITY cap = m_Memory.capability(
            ICAP_XRESOLUTION, c.conType,
            ContainerBytes().u16(c.itemType).u32(1).u32(0).u32(0).fix32(1, 0).fix32(1, 0).fix32(1, 0));
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE) << c.conType << "/" << c.itemType;
        EXPECT_EQ(cc, TWCC_CAPBADOPERATION) << c.conType << "/" << c.itemType;
    }
    // None of the refused requests changed the offered list.
    EXPECT_EQ(container.GetSupported(), (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(Fix32Container, AnswersLayOutFixedPointItems)
{
    CTWAINContainerFix32 container = enumerated({2.5f, kSensorDpi});
    // Added as the default, -2.5 also becomes current, which puts both indices at 2.
    container.Add(-2.5f, true);
    // Enumeration layout: type, count 3, current 2, default 2, then the three fixed-point items,
    // with no trailing spare byte unlike the integer answers.
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GET)), ContainerBytes()
                                                                  .u16(TWTY_FIX32)
                                                                  .u32(3)
                                                                  .u32(2)
                                                                  .u32(2)
                                                                  .fix32(2, 32768)
                                                                  .fix32(1814, 18728)
                                                                  .fix32(-3, 32768)
                                                                  .bytes());
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETCURRENT)),
              ContainerBytes().u16(TWTY_FIX32).fix32(-3, 32768).bytes());

    // Array answers carry a count and the items with no current or default index.
    CTWAINContainerFix32 arrayed(ICAP_XRESOLUTION, TWON_ARRAY, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    arrayed.Add(kSensorDpi);
    EXPECT_EQ(m_Memory.take(arrayed.GetContainer(MSG_GET)),
              ContainerBytes().u16(TWTY_FIX32).u32(1).fix32(1814, 18728).bytes());
    EXPECT_TRUE(m_Memory.balanced());
}

TEST(Fix32ContainerValues, LookupsPreferAStepThenTheNearestWithinTolerance)
{
    CTWAINContainerFix32 container(ICAP_XRESOLUTION, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                   TWON_ONEVALUE);
    for (float v : {100.0f, 100.01f, 300.0f})
        container.Add(v);
    // One step above 100 lies within tolerance of 100 and nearer to it than to 100.01.
    EXPECT_EQ(container.getIndexForValue(100.0f + 1.0f / 65536.0f), 0);
    EXPECT_EQ(container.getIndexForValue(100.008f), 1) << "the nearest, not the first within tolerance";
    // 300.5 is too far from 300 to match.
    EXPECT_EQ(container.getIndexForValue(300.5f), -1);
    // SetCurrent uses the same lookup: 200 matches nothing and fails, while 299.999 selects the
    // stored 300.
    EXPECT_FALSE(container.SetCurrent(200.0f));
    EXPECT_TRUE(container.SetCurrent(299.999f));
    float value = 0.0f;
    ASSERT_TRUE(container.GetCurrent(value));
    EXPECT_EQ(value, 300.0f);
}

} // namespace
