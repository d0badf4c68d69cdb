// The flat-field images that a simulated sensor keeps in its flash, and their check on loading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sensa2sim
{

// Layout: a 32-byte header (magic "SENSA2FF", version 1, the 4 identification bytes, width,
// height, location; little-endian), then width x height 16-bit gains in 1/4096.
class FlatField
{
public:
    using Identification = std::array<std::uint8_t, 4>;

    static std::size_t Size(int iWidth, int iHeight);
    // The two locations hold two calibrations, so their contents differ.
    static std::vector<std::uint8_t> Build(const Identification& id, std::int32_t i32Location, int iWidth,
                                           int iHeight);
    // False with the reason when the data is not a flat-field image of this sensor.
    static bool Check(const std::uint8_t* pData, std::size_t nSize, const Identification& id, int iWidth,
                      int iHeight, std::string& strError);

private:
    static constexpr std::size_t kHeaderSize = 32;
};

} // namespace sensa2sim
