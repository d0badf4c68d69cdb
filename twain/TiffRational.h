// TiffRational: a TIFF RATIONAL, and the one that states a resolution in dots per inch exactly.
#pragma once

#include <cstdint>

struct TiffRational
{
    std::uint32_t numerator;
    std::uint32_t denominator;

    // The fraction a resolution stands for: the one with the smallest denominator up to 1000 that lies
    // within the value's own precision. So the float nearest a 14 µm pitch (1814.2857) gives 12700/7,
    // binned 6350/7, and 300 gives 300/1. Resolutions reach the writers as floats, and an image's may
    // have passed through a TW_FIX32 on its way (the image information): the value is taken to be off
    // by up to half a step of each. A value near no such fraction gives its own binary fraction (the
    // denominator a power of two up to 2^31), within 2^-32 of it and so within its precision too.
    //
    // 0/1, which readers take as an unknown resolution, for zero, negative and non-finite values, for
    // those a 32-bit numerator cannot hold, and for those so small that a TW_FIX32 holds them as 0.
    static TiffRational FromDotsPerInch(float dotsPerInch);
};
