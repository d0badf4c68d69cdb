// Frames in thousandths of an inch: the paper-size table, equality within one thousandth, and the
// conversions to and from the application's unit.
#include "twain/InternalFrame.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

::testing::AssertionResult sides(const InternalFrame& f, int left, int top, int right, int bottom)
{
    if (f.nLeft == left && f.nTop == top && f.nRight == right && f.nBottom == bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << f.nLeft << ", " << f.nTop << ", " << f.nRight << ", " << f.nBottom << ")";
}

TEST(InternalFrame, EveryPaperSizeIsItsWidthAndHeightInThousandths)
{
    struct Size
    {
        TW_UINT16 code;
        int right;
        int bottom;
    };
    const Size sizes[] = {
        {TWSS_A4, 8267, 11692},
        {TWSS_JISB5, 7165, 10118},
        {TWSS_USLETTER, 8500, 11000},
        {TWSS_USLEGAL, 8500, 14000},
        {TWSS_A5, 5826, 8267},
        {TWSS_ISOB4, 9842, 13937},
        {TWSS_ISOB6, 4921, 6929},
        {TWSS_USLEDGER, 11000, 17000},
        {TWSS_USEXECUTIVE, 7250, 10500},
        {TWSS_A3, 11692, 16535},
        {TWSS_ISOB3, 13897, 19685},
        {TWSS_A6, 4133, 5826},
        {TWSS_C4, 9015, 12755},
        {TWSS_C5, 6377, 9015},
        {TWSS_C6, 4488, 6377},
        {TWSS_4A0, 66220, 93622},
        {TWSS_2A0, 46811, 66220},
        {TWSS_A0, 33110, 46811},
        {TWSS_A1, 23385, 33110},
        {TWSS_A2, 16535, 23385},
        {TWSS_A7, 2913, 4133},
        {TWSS_A8, 2047, 2913},
        {TWSS_A9, 1456, 2047},
        {TWSS_A10, 1023, 1456},
        {TWSS_ISOB0, 39370, 55669},
        {TWSS_ISOB1, 27834, 39370},
        {TWSS_ISOB2, 19685, 27834},
        {TWSS_ISOB5, 6929, 9842},
        {TWSS_ISOB7, 3464, 4921},
        {TWSS_ISOB8, 2440, 3464},
        {TWSS_ISOB9, 1732, 2440},
        {TWSS_ISOB10, 1220, 1732},
        {TWSS_JISB0, 40551, 57322},
        {TWSS_JISB1, 28661, 40551},
        {TWSS_JISB2, 20275, 28661},
        {TWSS_JISB3, 14330, 20275},
        {TWSS_JISB4, 10118, 14330},
        {TWSS_JISB6, 5039, 7165},
        {TWSS_JISB7, 3582, 5039},
        {TWSS_JISB8, 2519, 3582},
        {TWSS_JISB9, 1771, 2519},
        {TWSS_JISB10, 1259, 1771},
        {TWSS_C0, 36102, 51062},
        {TWSS_C1, 25511, 36102},
        {TWSS_C2, 18031, 25511},
        {TWSS_C3, 12755, 18031},
        {TWSS_C7, 3188, 4488},
        {TWSS_C8, 2244, 3188},
        {TWSS_C9, 1574, 2244},
        {TWSS_C10, 1102, 1574},
        {TWSS_USSTATEMENT, 5500, 8500},
        {TWSS_BUSINESSCARD, 3500, 2000},
        // Codes without a size give the zero frame.
        {TWSS_NONE, 0, 0},
        {8, 0, 0},
        {TWSS_MAXSIZE, 0, 0},
        {55, 0, 0},
        {0xFFFF, 0, 0},
    };
    static_assert(sizeof sizes / sizeof sizes[0] == 52 + 5, "every paper size of the table");
    for (const Size& s : sizes)
        EXPECT_TRUE(sides(InternalFrame(s.code), 0, 0, s.right, s.bottom)) << "TWSS code " << s.code;
}

TEST(InternalFrame, SidesWithinOneThousandthAreEqual)
{
    const InternalFrame a4(0, 0, 8267, 11692);
    EXPECT_TRUE(a4 == InternalFrame(1, 0, 8266, 11693));
    EXPECT_TRUE(a4 == InternalFrame(-1, 1, 8268, 11691));
    // Two thousandths apart on any one side is another frame.
    EXPECT_FALSE(a4 == InternalFrame(2, 0, 8267, 11692));
    EXPECT_FALSE(a4 == InternalFrame(0, -2, 8267, 11692));
    EXPECT_FALSE(a4 == InternalFrame(0, 0, 8265, 11692));
    EXPECT_FALSE(a4 == InternalFrame(0, 0, 8267, 11694));
    // The difference of the extreme sides must not overflow into "equal".
    EXPECT_FALSE(InternalFrame(INT_MIN, 0, 0, 0) == InternalFrame(INT_MAX, 0, 0, 0));
}

TEST(InternalFrame, ConvertsFromAndToTheApplicationsUnit)
{
    const InternalFrame letter(TWSS_USLETTER);
    struct Case
    {
        int units;
        float x;
        float y;
        TW_FIX32 right;
        TW_FIX32 bottom;
    };
    const Case cases[] = {
        {TWUN_INCHES, 100.0f, 100.0f, {8, 32768}, {11, 0}},
        {TWUN_PIXELS, 100.0f, 100.0f, {850, 0}, {1100, 0}},
        // Right uses the horizontal resolution, bottom the vertical one.
        {TWUN_PIXELS, 200.0f, 300.0f, {1700, 0}, {3300, 0}},
        {TWUN_CENTIMETERS, 0.0f, 0.0f, {21, 38666}, {27, 61604}},
    };
    for (const Case& c : cases)
    {
        const TW_FRAME out = letter.AsTW_FRAME(c.units, c.x, c.y);
        EXPECT_EQ(out.Left.Whole, 0);
        EXPECT_EQ(out.Top.Whole, 0);
        EXPECT_EQ(out.Right.Whole, c.right.Whole) << c.units;
        EXPECT_EQ(out.Right.Frac, c.right.Frac) << c.units;
        EXPECT_EQ(out.Bottom.Whole, c.bottom.Whole) << c.units;
        EXPECT_EQ(out.Bottom.Frac, c.bottom.Frac) << c.units;
        // And back again: the same frame within the tolerance.
        EXPECT_TRUE(InternalFrame(out, c.units, c.x, c.y) == letter) << c.units;
    }
}

TEST(InternalFrame, IncomingSidesAreTruncatedTowardZeroAndSaturate)
{
    // 0.0015 in is 1.5 thousandths: 1, and -1 for the negative side.
    const TW_FIX32 small = {0, 98};     // 98 / 65536 = 0.001495...
    const TW_FIX32 minus = {-1, 65438}; // -0.001495...
    EXPECT_TRUE(sides(InternalFrame(TW_FRAME{minus, small, small, small}, TWUN_INCHES, 0, 0), -1, 1, 1, 1));

    // 32767 pixels at a thousandth of a pixel per inch is far beyond any int: the side saturates
    // instead of wrapping.
    const TW_FIX32 huge = {32767, 0};
    const InternalFrame f(TW_FRAME{huge, huge, {0, 0}, {0, 0}}, TWUN_PIXELS, 0.001f, 0.001f);
    EXPECT_EQ(f.nLeft, INT_MAX);
    EXPECT_EQ(f.nTop, INT_MAX);
}

} // namespace
