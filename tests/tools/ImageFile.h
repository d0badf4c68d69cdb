// What an image file that twain-acquire wrote holds: its format, size, depth and resolution from its
// header, whether it has every pixel the header promises, and whether the pixels show anything.
#pragma once

#include "tests/support/TempHome.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qvtest
{

inline std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    if (at + 4 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint16_t get16(const std::string& bytes, std::size_t at)
{
    if (at + 2 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// What a file's header says, and whether its pixels show anything (not one flat value).
struct ImageFileInfo
{
    std::string format; // "bmp", "tiff" or "" when neither
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 0;
    bool bComplete = false; // the file holds every pixel its header promises
    bool bHasContrast = false;
    // The resolution it states: pixels per metre in a BMP (over 1), a TIFF's dots per inch as its
    // rationals' numerators over their denominators.
    std::uint32_t xResolution = 0;
    std::uint32_t xDenominator = 1;
    std::uint32_t yResolution = 0;
    std::uint32_t yDenominator = 1;
};

inline ImageFileInfo readImageFile(const std::string& path)
{
    const std::string bytes = ReadTextFile(path);
    ImageFileInfo info;
    std::size_t pixelsAt = 0;
    std::size_t pixelBytes = 0;
    if (bytes.compare(0, 2, "BM") == 0)
    {
        info.format = "bmp";
        info.width = get32(bytes, 18);
        info.height = get32(bytes, 22);
        info.bits = get16(bytes, 28);
        info.xResolution = get32(bytes, 38);
        info.yResolution = get32(bytes, 42);
        pixelsAt = get32(bytes, 10);
        pixelBytes = (info.width * info.bits / 8 + 3) / 4 * 4 * info.height;
        // An 8-bit grey bitmap needs its palette of 256 grey levels between the headers and the pixels.
        info.bComplete = get32(bytes, 2) == bytes.size() && get32(bytes, 46) == 256 &&
                         pixelsAt == 14 + 40 + 1024 && get32(bytes, 54 + 4 * 255) == 0xFFFFFF;
    }
    else if (bytes.compare(0, 4, std::string("II*\0", 4)) == 0)
    {
        info.format = "tiff";
        const std::uint32_t directory = get32(bytes, 4);
        const int entries = get16(bytes, directory);
        std::uint32_t stripBytes = 0;
        int photometric = -1;
        for (int i = 0; i < entries; ++i)
        {
            const std::size_t entry = directory + 2 + 12 * i;
            const std::uint16_t tag = get16(bytes, entry);
            const std::uint32_t value =
                get16(bytes, entry + 2) == 3 ? get16(bytes, entry + 8) : get32(bytes, entry + 8);
            if (tag == 256)
                info.width = value;
            else if (tag == 257)
                info.height = value;
            else if (tag == 258)
                info.bits = static_cast<int>(value);
            else if (tag == 262)
                photometric = static_cast<int>(value);
            else if (tag == 273)
                pixelsAt = value;
            else if (tag == 279)
                stripBytes = value;
            else if (tag == 282)
            {
                info.xResolution = get32(bytes, value);
                info.xDenominator = get32(bytes, value + 4);
            }
            else if (tag == 283)
            {
                info.yResolution = get32(bytes, value);
                info.yDenominator = get32(bytes, value + 4);
            }
        }
        pixelBytes = std::size_t{info.width} * info.height * info.bits / 8;
        info.bComplete =
            photometric == 1 && stripBytes == pixelBytes && pixelsAt + pixelBytes <= bytes.size();
    }
    if (info.bComplete && pixelBytes > 0 && pixelsAt + pixelBytes <= bytes.size())
    {
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(pixelsAt);
        const auto last = first + static_cast<std::ptrdiff_t>(pixelBytes);
        const auto [low, high] = std::minmax_element(first, last);
        info.bHasContrast = *low != *high;
    }
    return info;
}

} // namespace qvtest
