// The fraction a TIFF states for a resolution: the simplest one the value stands for, else the value's own.
#include "twain/TiffRational.h"

#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

constexpr float kUnbinned = 1814.2857666015625f; // the float nearest 12700/7: a 14 µm pitch
constexpr float kBinned = 907.14288330078125f;   // nearest 6350/7

// As an application reads a resolution from the image information.
float throughFix32(TW_INT16 whole, TW_UINT16 frac)
{
    return FIX32ToFloat(TW_FIX32{whole, frac});
}

struct Case
{
    const char* name;
    float dotsPerInch;
    std::uint32_t numerator;
    std::uint32_t denominator;
};

TEST(TiffRationalFromDotsPerInch, StatesTheSimplestFractionTheValueStandsFor)
{
    const Case cases[] = {
        {"unbinned", kUnbinned, 12700, 7},
        {"binned", kBinned, 6350, 7},
        {"unbinned through TW_FIX32", FIX32ToFloat(FloatToFIX32(kUnbinned)), 12700, 7},
        {"binned through TW_FIX32", FIX32ToFloat(FloatToFIX32(kBinned)), 6350, 7},
        // The TW_FIX32 nearest the pitch's value itself, then a float: rounded twice.
        {"TW_FIX32 nearest 12700/7", throughFix32(1814, 18725), 12700, 7},
        {"TW_FIX32 nearest 6350/7", throughFix32(907, 9362), 6350, 7},
        {"300", 300.0f, 300, 1},
        {"72", 72.0f, 72, 1},
        // The smallest fraction within its precision (4.8e-5 away; 6.9e-5 there) stands for it.
        {"1234.5678", 1234.5678f, 145679, 118},
        // Near no fraction up to 1000: the float's own value, 13172749 / 2^17.
        {"100.5001", 100.5001f, 13172749, 131072},
        {"one TW_FIX32 step", throughFix32(0, 1), 1, 65536},
        {"a billion", 1.0e9f, 1000000000, 1},
        {"the largest float a numerator holds", 4294967040.0f, 4294967040u, 1},
        // 0/1, an unknown resolution, where no fraction holds the value.
        {"zero", 0.0f, 0, 1},
        {"negative", -1814.2857f, 0, 1},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0, 1},
        {"infinity", std::numeric_limits<float>::infinity(), 0, 1},
        {"2^32", 4294967296.0f, 0, 1},
        {"a quarter TW_FIX32 step", 1.0f / 262144.0f, 0, 1}, // a TW_FIX32 holds it as 0
    };
    for (const Case& c : cases)
    {
        const TiffRational r = TiffRational::FromDotsPerInch(c.dotsPerInch);
        EXPECT_EQ(r.numerator, c.numerator) << c.name;
        EXPECT_EQ(r.denominator, c.denominator) << c.name;
    }
}

} // namespace
