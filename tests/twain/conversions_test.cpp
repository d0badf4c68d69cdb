// Fixed-point and unit conversions, and the readers of single items of an application's container.
#include "twain/Conversions.h"

#include "tests/support/FakeManagerMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Expected parts of the TW_FIX32: a signed whole and an unsigned fraction in 65536ths, the value
// being whole + frac / 65536.
struct Fix32Case
{
    float value;
    TW_INT16 whole;
    TW_UINT16 frac;
};

TEST(FloatToFix32, RoundsTiesAwayFromZeroBitForBit)
{
    // The fraction is never negative, so a negative value takes the next lower whole: -0.3 scaled
    // by 65536 is -19660.8, rounded to -19661, which is -1 * 65536 + 45875. Likewise -2.5 becomes
    // -3 + 32768/65536, and -0.0 gives plain 0, 0. 1814.2857666015625 scales exactly to 1814 *
    // 65536 + 18728; 1.0207873582839966 gives a fraction of 1362.3, rounded to 1362.
    const Fix32Case cases[] = {
        {1814.2857666015625f, 1814, 18728},
        {1.0207873582839966f, 1, 1362},
        {2.5f, 2, 32768},
        {-2.5f, -3, 32768},
        {-0.3f, -1, 45875},
        {1.0f / 131072.0f, 0, 1}, // exactly half a step: away from zero
        {-1.0f / 131072.0f, -1, 65535},
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        {-1.52587890625e-05f, -1, 65535}, // minus one step
    };
    for (const Fix32Case& c : cases)
    {
        const TW_FIX32 fix32 = FloatToFIX32(c.value);
        EXPECT_EQ(fix32.Whole, c.whole) << c.value;
        EXPECT_EQ(fix32.Frac, c.frac) << c.value;
    }
}

TEST(FloatToFix32, SaturatesOutsideTheFix32Range)
{
    // Values beyond the range clamp to its ends: 32767 + 65535/65536 at the top and -32768 + 0 at
    // the bottom. 32767.9999 rounds up past the largest value, so it clamps too; NaN gives zero.
    const Fix32Case cases[] = {
        {40000.0f, 32767, 65535},
        {32767.9999f, 32767, 65535},
        {std::numeric_limits<float>::infinity(), 32767, 65535},
        {-40000.0f, -32768, 0},
        {-std::numeric_limits<float>::infinity(), -32768, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Fix32Case& c : cases)
    {
        const TW_FIX32 fix32 = FloatToFIX32(c.value);
        EXPECT_EQ(fix32.Whole, c.whole) << c.value;
        EXPECT_EQ(fix32.Frac, c.frac) << c.value;
    }
}

TEST(Fix32ToFloat, AddsWholeAndFractionInSinglePrecision)
{
    // Whole plus frac / 65536 in float: {1, 1362} is 1.020782470703125, so the round trip of
    // 1.0207873582839966 loses the 0.3 of a step dropped on the way in.
    EXPECT_EQ(FIX32ToFloat(TW_FIX32{1814, 18728}), 1814.2857666015625f);
    EXPECT_EQ(FIX32ToFloat(TW_FIX32{-3, 32768}), -2.5f);
    EXPECT_EQ(FIX32ToFloat(TW_FIX32{1, 1362}), 1.020782470703125f);
    EXPECT_EQ(FIX32ToFloat(FloatToFIX32(1.0207873582839966f)), 1.020782470703125f);
}

struct UnitCase
{
    // The value is in unit from and is converted to unit to; resolution is pixels per inch, as 1
    // in giving 1814.2857 pixels at that resolution shows.
    float value;
    int from;
    int to;
    float resolution;
    float expected;
};

TEST(ConvertUnits, ConvertsLengthsBetweenUnits)
{
    // Resolution only matters when pixels are on one side: 2.54 cm per inch holds at 300 and at 0.
    // Worked cases: 1440 twips per inch, 12 points per pica, and 8267 thousandths is 8.267 in,
    // times 2.54 gives 20.99818 cm; 1852 pixels at 1814.2857 per inch are 1.0207873 in.
    const UnitCase cases[] = {
        {1.0f, TWUN_INCHES, TWUN_CENTIMETERS, 300.0f, 2.54f},
        {2.54f, TWUN_CENTIMETERS, TWUN_INCHES, 300.0f, 1.0f},
        {1.0f, TWUN_INCHES, TWUN_TWIPS, 0.0f, 1440.0f},
        {2.0f, TWUN_PICAS, TWUN_POINTS, 0.0f, 24.0f},
        {5.0f, TWUN_MILLIMETERS, TWUN_INCHES, 100.0f, 5.0f / 25.4f},
        {1.0f, TWUN_INCHES, TWUN_MILLIMETERS, 100.0f, 25.4f},
        {10.0f, TWUN_MILLIMETERS, TWUN_CENTIMETERS, 0.0f, 1.0f},
        {8267.0f, kUnitThousandthsOfInch, TWUN_CENTIMETERS, 100.0f, 20.99818f},
        {8.5f, TWUN_INCHES, kUnitThousandthsOfInch, 100.0f, 8500.0f},
        {1852.0f, TWUN_PIXELS, TWUN_INCHES, 1814.2857666015625f, 1.0207873582839966f},
        {1.0f, TWUN_INCHES, TWUN_PIXELS, 1814.2857666015625f, 1814.2857666015625f},
        // Without a resolution pixels pass as inches on the way in and come out as 0.
        {2574.0f, TWUN_PIXELS, TWUN_INCHES, 0.0f, 2574.0f},
        {1.0f, TWUN_INCHES, TWUN_PIXELS, 0.0f, 0.0f},
        // An unknown code counts as inches; equal codes leave any value alone.
        {3.0f, 99, TWUN_CENTIMETERS, 0.0f, 7.62f},
        {3.0f, 99, 99, 0.0f, 3.0f},
    };
    // Compared within 1e-4 since the results come out of float arithmetic.
    for (const UnitCase& c : cases)
        EXPECT_NEAR(ConvertUnits(c.value, c.from, c.to, c.resolution), c.expected, 1e-4f)
            << c.value << " from " << c.from << " to " << c.to;
}

TEST(ConvertUnits, Fix32FormKeepsEqualUnitsBitForBit)
{
    // Through float the value would come back one step lower: a float near 1814 resolves 1/8192.
    const TW_FIX32 value{1814, 18729};
    // With equal units the fix32 form gives back its input unchanged, frac 18729, whereas the
    // float round trip below lands on 18728.
    const TW_FIX32 same = ConvertUnits(value, TWUN_CENTIMETERS, TWUN_CENTIMETERS, 0.0f);
    EXPECT_EQ(same.Whole, 1814);
    EXPECT_EQ(same.Frac, 18729);
    const TW_FIX32 roundTrip = FloatToFIX32(FIX32ToFloat(value));
    EXPECT_EQ(roundTrip.Frac, 18728);

    // Unequal units still convert: 2 in is 5.08 cm.
    const TW_FIX32 inches = ConvertUnits(TW_FIX32{2, 0}, TWUN_INCHES, TWUN_CENTIMETERS, 0.0f);
    EXPECT_NEAR(FIX32ToFloat(inches), 5.08f, 1e-4f);
}

TEST(ConvertUnits, FrameFormUsesEachAxisResolution)
{
    const TW_FRAME frame{{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    // Left and right use the horizontal resolution 100, top and bottom the vertical 200: 1 in
    // gives 100, 2 in gives 400, 3 in gives 300 and 4 in gives 800.
    const TW_FRAME pixels = ConvertUnits(frame, TWUN_INCHES, TWUN_PIXELS, 100.0f, 200.0f);
    EXPECT_EQ(pixels.Left.Whole, 100);
    EXPECT_EQ(pixels.Top.Whole, 400);
    EXPECT_EQ(pixels.Right.Whole, 300);
    EXPECT_EQ(pixels.Bottom.Whole, 800);
}

TEST(GetTwtySize, GivesItemSizesAndTextLengths)
{
    // Sizes in bytes of one item; text types are one or two bytes above their text length (STR32
    // 34 for 32, STR255 256 for 255), a handle is a pointer, and an unknown code such as 16 gives
    // 0.
    const std::pair<TW_UINT16, int> sizes[] = {
        {TWTY_INT8, 1},
        {TWTY_UINT16, 2},
        {TWTY_BOOL, 2},
        {TWTY_FIX32, 4},
        {TWTY_FRAME, 16},
        {TWTY_STR32, 34},
        {TWTY_STR255, 256},
        {TWTY_STR1024, 1026},
        {TWTY_UNI512, 1024},
        {TWTY_HANDLE, static_cast<int>(sizeof(void*))},
        {16, 0},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(getTWTYsize(s.first), s.second) << s.first;
    // getTWTYTextLength gives the longest text a type holds, and 0 for a type that is not text.
    EXPECT_EQ(getTWTYTextLength(TWTY_STR32), 32u);
    EXPECT_EQ(getTWTYTextLength(TWTY_STR255), 255u);
    EXPECT_EQ(getTWTYTextLength(TWTY_FIX32), 0u);
}

class ItemReaders : public ::testing::Test
{
protected:
    // Wraps the bytes in a handle from m_Memory under the capability code 0x1234.
    TW_CAPABILITY capability(TW_UINT16 conType, const ContainerBytes& bytes)
    {
        TW_CAPABILITY cap{};
        cap.Cap = 0x1234;
        cap.ConType = conType;
        cap.hContainer = m_Memory.make(bytes.bytes());
        return cap;
    }

    FakeManagerMemory m_Memory;
};

TEST_F(ItemReaders, ReadIntegerItemsByTheirOwnType)
{
    struct Case
    {
        TW_UINT16 itemType;
        ContainerBytes item;
        unsigned expected;
    };
    // Each item is read by its own type and widened into unsigned: INT8 0xFE is -2, sign-extended
    // to 0xFFFFFFFE, while UINT8 0xFE stays 254; INT16 0xFFFF likewise becomes 0xFFFFFFFF.
    const Case cases[] = {
        {TWTY_INT8, ContainerBytes().u8(0xFE), 0xFFFFFFFEu},
        {TWTY_UINT8, ContainerBytes().u8(0xFE), 0xFEu},
        {TWTY_INT16, ContainerBytes().u16(0xFFFF), 0xFFFFFFFFu},
        {TWTY_UINT16, ContainerBytes().u16(0xFFFF), 0xFFFFu},
        {TWTY_BOOL, ContainerBytes().u16(1), 1u},
        {TWTY_UINT32, ContainerBytes().u32(0x89ABCDEF), 0x89ABCDEFu},
    };
    for (const Case& c : cases)
    {
        ContainerBytes array;
        // Array layout: item type, count, then the items back to back; the same item is written
        // twice so that index 1 holds a known value.
        array.u16(c.itemType).u32(2);
        for (int i = 0; i < 2; ++i)
            for (std::uint8_t b : c.item.bytes())
                array.u8(b);
        TW_CAPABILITY cap = capability(TWON_ARRAY, array);
        unsigned value = 0;
        ASSERT_TRUE(GetItem(&cap, 1, value)) << c.itemType;
        EXPECT_EQ(value, c.expected) << c.itemType;
        // Positions run from 0 to count - 1.
        EXPECT_FALSE(GetItem(&cap, 2, value)) << "a position equal to the count";
    }
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(ItemReaders, ReadTextItemsWithoutRunningPastOrChangingThem)
{
    // The second STR32 item is bytes 34 to 65 of the list; it is unterminated on purpose.
    const std::string full(34, 'x');
    ContainerBytes array;
    array.u16(TWTY_STR32).u32(2).text("first", 34).text(full, 34);
    TW_CAPABILITY cap = capability(TWON_ARRAY, array);
    const auto before = m_Memory.bytes(cap.hContainer);

    std::string text;
    // The first item ends at its terminator; the second has none, so the reader stops at STR32's
    // 32-character length instead of taking its last two bytes.
    ASSERT_TRUE(GetItem(&cap, 0, text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(GetItem(&cap, 1, text));
    EXPECT_EQ(text, std::string(32, 'x'));
    EXPECT_EQ(m_Memory.bytes(cap.hContainer), before) << "a reader must not write the application's memory";
    unsigned number = 0;
    EXPECT_FALSE(GetItem(&cap, 0, number)) << "a text item is not an integer";
}

TEST_F(ItemReaders, RefuseWhatTheContainerDoesNotHold)
{
    TW_CAPABILITY oneValue = capability(TWON_ONEVALUE, ContainerBytes().u16(TWTY_UINT16).u32(7));
    unsigned value = 0;
    // GetItem refuses a one-value container.
    EXPECT_FALSE(GetItem(&oneValue, 0, value));

    // Claims 1000 items but holds two: the block's real end stops the read.
    TW_CAPABILITY liar = capability(TWON_ARRAY, ContainerBytes().u16(TWTY_UINT16).u32(1000).u16(1).u16(2));
    // Index 5 would start at byte 6 + 5 * 2 = 16, past the 10-byte block, so the read fails
    // despite the claimed count.
    EXPECT_FALSE(GetItem(&liar, 5, value));

    // No handle, and no capability at all, both give false instead of a read.
    TW_CAPABILITY nothing{};
    nothing.ConType = TWON_ARRAY;
    EXPECT_FALSE(GetItem(&nothing, 0, value));
    EXPECT_FALSE(GetItem(nullptr, 0, value));
}

TEST_F(ItemReaders, GetCurrentReadsEachContainerType)
{
    unsigned value = 0;
    TW_CAPABILITY oneValue = capability(TWON_ONEVALUE, ContainerBytes().u16(TWTY_INT16).u32(0x0001FFFF));
    ASSERT_TRUE(getCurrent(&oneValue, value));
    EXPECT_EQ(value, 0x0001FFFFu) << "a one-value's item is taken as its whole 32 bits";

    // Enumeration layout: type, count 3, current index 2, default index 0, then items 4, 5, 6; the
    // current is item 2, value 6.
    TW_CAPABILITY enumeration = capability(
        TWON_ENUMERATION, ContainerBytes().u16(TWTY_UINT16).u32(3).u32(2).u32(0).u16(4).u16(5).u16(6));
    ASSERT_TRUE(getCurrent(&enumeration, value));
    EXPECT_EQ(value, 6u);

    // Range layout after the type: minimum 0, maximum 10, step 2, default 4, current 6; the fifth
    // field is the one read as current.
    TW_CAPABILITY range = capability(
        TWON_RANGE,
        ContainerBytes().u16(TWTY_FIX32).fix32(0, 0).fix32(10, 0).fix32(2, 0).fix32(4, 0).fix32(6, 0));
    TW_FIX32 fix32{};
    ASSERT_TRUE(getCurrent(&range, fix32));
    EXPECT_EQ(fix32.Whole, 6);
    std::string text;
    EXPECT_FALSE(getCurrent(&range, text)) << "texts have no range";

    // The text one-value is padded to the STR64 item size of 66.
    TW_CAPABILITY textOneValue =
        capability(TWON_ONEVALUE, ContainerBytes().u16(TWTY_STR64).text("quorvik", 66));
    ASSERT_TRUE(getCurrent(&textOneValue, text));
    EXPECT_EQ(text, "quorvik");

    // Four fix32 values in left, top, right, bottom order, so Bottom reads 4.
    TW_CAPABILITY frameOneValue = capability(
        TWON_ONEVALUE, ContainerBytes().u16(TWTY_FRAME).fix32(1, 0).fix32(2, 0).fix32(3, 0).fix32(4, 0));
    TW_FRAME frame{};
    ASSERT_TRUE(getCurrent(&frameOneValue, frame));
    EXPECT_EQ(frame.Bottom.Whole, 4);
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(ItemReaders, GetCurrentRefusesAnIndexOutsideTheList)
{
    // 0xFFFFFFFF must not turn into a negative index.
    for (TW_UINT32 index : {2u, 0xFFFFFFFFu})
    {
        TW_CAPABILITY cap = capability(
            TWON_ENUMERATION, ContainerBytes().u16(TWTY_UINT16).u32(2).u32(index).u32(0).u16(4).u16(5));
        unsigned value = 99;
        EXPECT_FALSE(getCurrent(&cap, value)) << index;
        // A refused read leaves the output as it was.
        EXPECT_EQ(value, 99u);
    }
}

} // namespace
