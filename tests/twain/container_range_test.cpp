// The fixed-point range container: placing values on its steps, range sets and its answers.
#include "twain/CTWAINContainerFix32Range.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Tests the fixed-point range container. A one-value set or SetCurrent places the value onto the
// grid of steps from the minimum, moving it down to a step when it lies between steps, with a
// check-status return. A range set narrows the range only to one that lies on the capability's own
// steps, and refuses anything else unchanged. IsInRange is the placement routine behind both,
// checked directly for overflow and NaN. The fixture builds request blocks in a fake memory and
// releases them after each Set. The answers are a TW_RANGE for MSG_GET and one-values for the
// current and default values.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;
// The fields are min 0, max 10, step 2 and current 4.
constexpr FLOAT_RANGE kZeroToTenByTwo{0.0f, 10.0f, 2.0f, 4.0f};

// Each output starts at -1 so that any value the getters fail to write shows up as a mismatch.
void expectRange(CTWAINContainerFix32Range& container, const FLOAT_RANGE& expected, const char* what)
{
    float min = -1, max = -1, step = -1, current = -1;
    container.GetMinMaxStep(min, max, step);
    container.GetCurrent(current);
    EXPECT_EQ(min, expected.fMin) << what;
    EXPECT_EQ(max, expected.fMax) << what;
    EXPECT_EQ(step, expected.fStep) << what;
    EXPECT_EQ(current, expected.fCurrent) << what;
}

// setOneValue and setRange each build a block, call Set and release the block. They return Set's
// code and pass cc back by reference.
class RangeContainer : public ::testing::Test
{
protected:
    TW_INT16 setOneValue(CTWAINContainerFix32Range& container, float value, TW_INT16& cc)
    {
        TW_CAPABILITY cap = m_Memory.capability(ICAP_XRESOLUTION, TWON_ONEVALUE,
                                                ContainerBytes().u16(TWTY_FIX32).fix32(value));
        const TW_INT16 rc = container.Set(&cap, cc);
        m_Memory.release(cap.hContainer);
        return rc;
    }

    TW_INT16 setRange(CTWAINContainerFix32Range& container, const FLOAT_RANGE& range, TW_INT16& cc)
    {
        // The range block is the item type, then min, max, step, a zero in the default field, and
        // current.
        TW_CAPABILITY cap = m_Memory.capability(ICAP_XRESOLUTION, TWON_RANGE,
                                                ContainerBytes()
                                                    .u16(TWTY_FIX32)
                                                    .fix32(range.fMin)
                                                    .fix32(range.fMax)
                                                    .fix32(range.fStep)
                                                    .fix32(0.0f)
                                                    .fix32(range.fCurrent));
        const TW_INT16 rc = container.Set(&cap, cc);
        m_Memory.release(cap.hContainer);
        return rc;
    }

    FakeManagerMemory m_Memory;
};

TEST_F(RangeContainer, OneValueSetPlacesTheValueOnTheSteps)
{
    // 1/65536 is one unit of the Fix32 fraction.
    const float step = 1.0f / 65536.0f;
    struct Case
    {
        float value;
        TW_INT16 rc;
        TW_INT16 cc;
        float current;
    };
    // Values between steps are moved down, not to the nearest step. For example, 9.9 becomes 8
    // even though 10 is closer, and 5 becomes 4. Both return TWRC_CHECKSTATUS.
    const Case cases[] = {
        {6.0f, TWRC_SUCCESS, TWCC_SUCCESS, 6.0f},
        {0.0f, TWRC_SUCCESS, TWCC_SUCCESS, 0.0f},
        {10.0f, TWRC_SUCCESS, TWCC_SUCCESS, 10.0f},
        {5.0f, TWRC_CHECKSTATUS, TWCC_SUCCESS, 4.0f},
        {9.9f, TWRC_CHECKSTATUS, TWCC_SUCCESS, 8.0f},
        // A value a rounding away from a step or limit lies on it.
        {6.0f - step, TWRC_SUCCESS, TWCC_SUCCESS, 6.0f},
        {10.0f + step, TWRC_SUCCESS, TWCC_SUCCESS, 10.0f},
        {-step, TWRC_SUCCESS, TWCC_SUCCESS, 0.0f},
        // Outside the range: refused, nothing changes.
        {11.0f, TWRC_FAILURE, TWCC_BADVALUE, 4.0f},
        {-1.0f, TWRC_FAILURE, TWCC_BADVALUE, 4.0f},
        {32767.0f, TWRC_FAILURE, TWCC_BADVALUE, 4.0f},
        {-32768.0f, TWRC_FAILURE, TWCC_BADVALUE, 4.0f},
    };
    for (const Case& c : cases)
    {
        // Each case uses a fresh container, so the refused cases show that current is still the
        // constructor's 4.
        CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
        TW_INT16 cc = -1;
        EXPECT_EQ(setOneValue(container, c.value, cc), c.rc) << c.value;
        EXPECT_EQ(cc, c.cc) << c.value;
        float current = -1;
        container.GetCurrent(current);
        EXPECT_EQ(current, c.current) << c.value;
    }
}

TEST_F(RangeContainer, RangeSetNarrowsOnTheCapabilitysSteps)
{
    struct Case
    {
        FLOAT_RANGE request;
        TW_INT16 rc;
        TW_INT16 cc;
        FLOAT_RANGE result;
    };
    // In the second check-status case, min 1 goes down to 0, max 9 to 8 and current 5 to 4, while
    // step 2 is kept. Reversed limits, a step that is zero or negative, and a current or max
    // outside 0..10 are all refused.
    const Case cases[] = {
        {{2, 10, 4, 6}, TWRC_SUCCESS, TWCC_SUCCESS, {2, 10, 4, 6}},
        {{4, 4, 2, 4}, TWRC_SUCCESS, TWCC_SUCCESS, {4, 4, 2, 4}},
        // 9 goes down to 8; step 3 becomes 4 ((1 + 0.5) x 2 is not above 3); 6 goes down to 4.
        {{0, 9, 3, 6}, TWRC_CHECKSTATUS, TWCC_SUCCESS, {0, 8, 4, 4}},
        {{1, 9, 2, 5}, TWRC_CHECKSTATUS, TWCC_SUCCESS, {0, 8, 2, 4}},
        // Refused, nothing changes.
        {{0, 10, 3, 6}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo}, // 10 is not on a step of 3
        {{0, 10, 1, 4}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo}, // finer than the step of 2
        {{4, 2, 2, 3}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
        {{0, 10, 0, 4}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
        {{0, 10, -2, 4}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
        {{0, 10, 2, 12}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
        {{0, 12, 2, 4}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
        {{0, 2, 4, 0}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo}, // no second step
        {{-30000, 30000, 2, 0}, TWRC_FAILURE, TWCC_BADVALUE, kZeroToTenByTwo},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
        TW_INT16 cc = -1;
        const std::string what = ::testing::PrintToString(
            std::vector<float>{c.request.fMin, c.request.fMax, c.request.fStep, c.request.fCurrent});
        EXPECT_EQ(setRange(container, c.request, cc), c.rc) << what;
        EXPECT_EQ(cc, c.cc) << what;
        expectRange(container, c.result, what.c_str());
    }
}

// On the narrowed grid 2, 6, 10, the value 5 is moved down to 2, and the range itself goes back to
// 0..10 by 2. Reset then restores the constructor's range even after narrowing.
TEST_F(RangeContainer, ValueOffTheNarrowedStepsFallsBackToTheFullRange)
{
    CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
    TW_INT16 cc = -1;
    ASSERT_EQ(setRange(container, {2, 10, 4, 6}, cc), TWRC_SUCCESS);
    EXPECT_EQ(setOneValue(container, 5.0f, cc), TWRC_CHECKSTATUS);
    expectRange(container, {0, 10, 2, 2}, "5 on 2..10 by 4");

    ASSERT_EQ(setRange(container, {2, 10, 4, 6}, cc), TWRC_SUCCESS);
    EXPECT_TRUE(container.Reset());
    expectRange(container, kZeroToTenByTwo, "after Reset");
}

// SetCurrent places values the way a one-value set does: 6 is kept, 11 is refused, and 5 is moved
// down to 4. GetDefault still gives the constructor's current value, 4.
TEST_F(RangeContainer, SetCurrentFollowsTheOneValueSet)
{
    CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
    EXPECT_TRUE(container.SetCurrent(6.0f));
    expectRange(container, {0, 10, 2, 6}, "6");
    EXPECT_FALSE(container.SetCurrent(11.0f));
    expectRange(container, {0, 10, 2, 6}, "11");
    EXPECT_TRUE(container.SetCurrent(5.0f));
    expectRange(container, {0, 10, 2, 4}, "5");
    float value = 0;
    EXPECT_TRUE(container.GetDefault(value));
    EXPECT_EQ(value, 4.0f);
}

// Each wrong pairing of container type and item type must fail with TWCC_CAPBADOPERATION and
// change nothing. Enumeration and array requests are refused even with a FIX32 item type.
TEST_F(RangeContainer, RequestsItDoesNotTakeAreABadOperation)
{
    CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
    struct Case
    {
        TW_UINT16 conType;
        TW_UINT16 itemType;
    };
    for (const Case& c : {Case{TWON_ONEVALUE, TWTY_INT32}, Case{TWON_RANGE, TWTY_UINT32},
                          Case{TWON_ENUMERATION, TWTY_FIX32}, Case{TWON_ARRAY, TWTY_FIX32}})
    {
        TW_CAPABILITY cap =
            m_Memory.capability(ICAP_XRESOLUTION, c.conType,
                                ContainerBytes().u16(c.itemType).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0));
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), TWRC_FAILURE) << c.conType << "/" << c.itemType;
        EXPECT_EQ(cc, TWCC_CAPBADOPERATION) << c.conType << "/" << c.itemType;
    }
    expectRange(container, kZeroToTenByTwo, "unchanged");
}

// Here 8.5 lies on the grid, since 0.5 + 4 × 2 = 8.5. In the expected Fix32 words, a fraction of
// 32768 is one half, and the fourth range field is the default, 4.5. MSG_SET gets no answer.
TEST_F(RangeContainer, AnswersARangeAndOneValues)
{
    CTWAINContainerFix32Range container(ICAP_XRESOLUTION, {0.5f, 10.5f, 2.0f, 4.5f}, kAllQueries);
    container.SetCurrent(8.5f);
    EXPECT_EQ(container.GetGetType(MSG_GET), TWON_RANGE);
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GET)), ContainerBytes()
                                                                  .u16(TWTY_FIX32)
                                                                  .fix32(0, 32768)
                                                                  .fix32(10, 32768)
                                                                  .fix32(2, 0)
                                                                  .fix32(4, 32768)
                                                                  .fix32(8, 32768)
                                                                  .bytes());
    EXPECT_EQ(container.GetGetType(MSG_GETCURRENT), TWON_ONEVALUE);
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETCURRENT)),
              ContainerBytes().u16(TWTY_FIX32).fix32(8, 32768).bytes());
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETDEFAULT)),
              ContainerBytes().u16(TWTY_FIX32).fix32(4, 32768).bytes());
    EXPECT_EQ(container.GetContainer(MSG_SET), nullptr);
    EXPECT_TRUE(m_Memory.balanced());
}

// IsInRange returns 0 and keeps the value when it is on the grid. It returns 1 and moves the value
// down to a step when it lies between steps, as with 7 to 6. It returns -1 and leaves the value as
// given when it is outside the range or is NaN. In the last case, (29999 + 30000) × 65536 is about
// 3.93e9 steps, more than an int holds.
TEST(RangePlacement, PlacesValuesWithoutOverflowingTheGrid)
{
    CTWAINContainerFix32Range container(ICAP_XRESOLUTION, kZeroToTenByTwo, kAllQueries);
    struct Case
    {
        FLOAT_RANGE range;
        float value;
        int answer;
        float placed;
    };
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {kZeroToTenByTwo, 4.0f, 0, 4.0f},
        {kZeroToTenByTwo, 7.0f, 1, 6.0f},
        {kZeroToTenByTwo, huge, -1, huge},
        {kZeroToTenByTwo, -huge, -1, -huge},
        {kZeroToTenByTwo, std::numeric_limits<float>::quiet_NaN(), -1, 0.0f},
        {{3, 3, 2, 3}, 3.0f, 0, 3.0f},
        {{3, 3, 2, 3}, 4.0f, -1, 4.0f},
        // Without a usable step every value inside the range lies on it.
        {{0, 10, 0, 4}, 7.3f, 0, 7.3f},
        // About 3.9e9 steps from the minimum: more than an int holds.
        {{-30000, 30000, 1.0f / 65536.0f, 0}, 29999.0f, 0, 29999.0f},
    };
    for (const Case& c : cases)
    {
        float value = c.value;
        EXPECT_EQ(container.IsInRange(c.range, value), c.answer) << c.value;
        // NaN never compares equal, so no placed value is checked for it.
        if (!std::isnan(c.value))
        {
            // The 0.01 tolerance allows for the float rounding involved in placing a value on a
            // step.
            EXPECT_NEAR(value, c.placed, 0.01f) << c.value;
        }
    }
}

} // namespace
