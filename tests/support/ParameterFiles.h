// A sensor's parameter file as the tests write and read it, apart from the source's own code.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qvtest
{

using Fields = std::array<std::int32_t, 18>; // the 18 fields of _tDeviceParameters, in order

// The parameter file as the sensor's own format has it: 19 big-endian 32-bit values, Param10 twice.
inline void WriteParameterFile(const std::string& path, const Fields& fields)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto put = [&](std::int32_t value)
    {
        const auto u = static_cast<std::uint32_t>(value);
        const char bytes[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        out.write(bytes, 4);
    };
    for (int i = 0; i < 18; ++i)
    {
        put(fields[i]);
        if (i == 10)
            put(fields[i]);
    }
}

// The fields of a parameter file; false when it is not the 76 bytes of one.
inline bool ReadParameterFile(const std::string& path, Fields& fields)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    if (bytes.size() != 76)
        return false;
    auto get = [&](std::size_t slot)
    {
        const std::uint8_t* p = bytes.data() + 4 * slot;
        return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                         std::uint32_t(p[2]) << 8 | p[3]);
    };
    for (std::size_t i = 0; i < 18; ++i)
        fields[i] = get(i <= 10 ? i : i + 1);
    return true;
}

} // namespace qvtest
