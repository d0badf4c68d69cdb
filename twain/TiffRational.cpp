// TiffRational: the fraction with the smallest denominator within a resolution's precision.
#include "twain/TiffRational.h"

#include "twain/Conversions.h"

#include <cmath>
#include <limits>

namespace
{
// Resolutions are an inch's 25400 µm over a pitch in micrometres (14 µm: 12700/7): fractions of small
// denominators. Past this bound nearly every value lies near some fraction that stands for nothing,
// and the value's own binary fraction is the truer statement.
constexpr std::uint32_t kLargestPlainDenominator = 1000;
constexpr double kLargestTerm = std::numeric_limits<std::uint32_t>::max();
} // namespace

TiffRational TiffRational::FromDotsPerInch(float dotsPerInch)
{
    const double value = dotsPerInch;
    if (!std::isfinite(value) || value <= 0.0 || value > kLargestTerm)
        return {0, 1};

    const float next = std::nextafter(dotsPerInch, std::numeric_limits<float>::infinity());
    const double precision = (static_cast<double>(next) - value + kFix32Step) / 2.0;
    // Exact: a float's 24 bits times a denominator's 10 fit a double.
    for (std::uint32_t denominator = 1; denominator <= kLargestPlainDenominator; ++denominator)
    {
        const double scaled = value * denominator;
        const double numerator = std::round(scaled);
        if (numerator > kLargestTerm)
            break;
        if (std::fabs(numerator - scaled) <= precision * denominator)
            return {static_cast<std::uint32_t>(numerator), denominator};
    }

    // The finest power-of-two denominator the numerator leaves room for, then reduced. The value lies
    // beyond its precision from 0 here (else 0/1 above had held it), so the numerator is never 0.
    std::uint32_t denominator = 1u << 31;
    while (value * denominator > kLargestTerm)
        denominator /= 2;
    auto numerator = static_cast<std::uint32_t>(std::llround(value * denominator));
    while (numerator % 2 == 0 && denominator > 1)
    {
        numerator /= 2;
        denominator /= 2;
    }
    return {numerator, denominator};
}
