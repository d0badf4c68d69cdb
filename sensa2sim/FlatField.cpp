// The flat-field images that a simulated sensor keeps in its flash.
#include "sensa2sim/FlatField.h"

#include "sensa2sim/SyntheticImage.h"

#include <cmath>
#include <cstring>

namespace sensa2sim
{
namespace
{
// Written at offset 0 of every image and compared byte for byte by Check; it has no terminating
// NUL, so it is always copied and compared with sizeof rather than handled as a string.
const char kMagic[8] = {'S', 'E', 'N', 'S', 'A', '2', 'F', 'F'};

// Stores the low 16 bits little-endian whatever the host's byte order; any higher bits are
// dropped.
void Put16(std::uint8_t* p, std::uint32_t u32Value)
{
    p[0] = static_cast<std::uint8_t>(u32Value);
    p[1] = static_cast<std::uint8_t>(u32Value >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t u32Value)
{
    Put16(p, u32Value & 0xFFFF);
    Put16(p + 2, u32Value >> 16);
}

std::uint32_t Get16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return Get16(p) | (Get16(p + 2) << 16);
}
} // namespace

std::size_t FlatField::Size(int iWidth, int iHeight)
{
    // Header plus two bytes per pixel, multiplied in size_t; a 1500 x 2000 sensor gives 32 +
    // 6,000,000 = 6,000,032 bytes.
    return kHeaderSize + static_cast<std::size_t>(iWidth) * static_cast<std::size_t>(iHeight) * 2;
}

std::vector<std::uint8_t> FlatField::Build(const Identification& id, std::int32_t i32Location, int iWidth,
                                           int iHeight)
{
    // The vector starts zeroed, so header bytes 24 to 31, which nothing writes, stay 0.
    std::vector<std::uint8_t> vecData(Size(iWidth, iHeight));
    std::uint8_t* p = vecData.data();
    std::memcpy(p, kMagic, sizeof(kMagic));
    Put32(p + 8, 1);
    std::memcpy(p + 12, id.data(), id.size());
    Put16(p + 16, static_cast<std::uint32_t>(iWidth));
    Put16(p + 18, static_cast<std::uint32_t>(iHeight));
    Put32(p + 20, static_cast<std::uint32_t>(i32Location));

    // A gain around 1.0 with a slow pixel-response pattern and a little pixel-to-pixel spread.
    const std::uint32_t u32Seed =
        SyntheticImage::Hash(Get32(id.data()), static_cast<std::uint32_t>(i32Location), 0xFFC0u);
    // The low 16 bits of the seed scaled to a phase in [0, 2π), so each identification and
    // location shifts the slow pattern differently.
    const double dPhase = (u32Seed & 0xFFFF) / 65536.0 * 6.283185307179586;
    std::uint8_t* pGain = p + kHeaderSize;
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            const double dSlow = 160.0 * std::sin(6.0 * x / iWidth + dPhase) * std::cos(4.0 * y / iHeight);
            // The low 5 bits give 0 to 31, so the spread runs from -16 to 15.
            const int iSpread = static_cast<int>(SyntheticImage::Hash(x, y, u32Seed) & 0x1F) - 16;
            // Gain = 4096 (1.0) plus up to ±160 slow and -16 to 15 spread, so every stored value
            // lies between 3920 and 4271 and fits 16 bits.
            Put16(pGain, static_cast<std::uint32_t>(4096 + std::lround(dSlow) + iSpread));
            pGain += 2;
        }
    return vecData;
}

bool FlatField::Check(const std::uint8_t* pData, std::size_t nSize, const Identification& id, int iWidth,
                      int iHeight, std::string& strError)
{
    // The size is checked first so that every header read below stays inside the nSize bytes.
    if (nSize != Size(iWidth, iHeight))
    {
        strError = "flat-field image has " + std::to_string(nSize) + " bytes, the sensor needs " +
                   std::to_string(Size(iWidth, iHeight));
        return false;
    }
    if (std::memcmp(pData, kMagic, sizeof(kMagic)) != 0 || Get32(pData + 8) != 1)
    {
        strError = "not a flat-field image";
        return false;
    }
    if (std::memcmp(pData + 12, id.data(), id.size()) != 0)
    {
        strError = "flat-field image belongs to another sensor";
        return false;
    }
    // Only locations 0 and 1 pass; a negative location, stored as its unsigned value, is rejected.
    // The gains themselves are not examined.
    if (Get16(pData + 16) != static_cast<std::uint32_t>(iWidth) ||
        Get16(pData + 18) != static_cast<std::uint32_t>(iHeight) || Get32(pData + 20) > 1)
    {
        strError = "flat-field image header does not fit the sensor";
        return false;
    }
    return true;
}

} // namespace sensa2sim
