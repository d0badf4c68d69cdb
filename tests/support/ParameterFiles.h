// A sensor's parameter file as the tests write and read it, apart from the source's own code.
#pragma once

#include "sdk/sensa2usb.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qvtest
{

using Fields = std::array<std::int32_t, 18>; // the 18 fields of _tDeviceParameters, in order

inline Fields FieldsOf(const _tDeviceParameters& p)
{
    return {p.IntegrationMode, p.IntegrationTime, p.Binning, p.TriggerMode, p.XvisDetectionThreshold,
            p.ChainOffsetSelection, p.ManualChainOffset, p.AutoRearm, p.Gain, p.Param9, p.Param10,
            p.Param11, p.Param12, p.Param13, p.Param14, p.Param15, p.Param16, p.DoseOptimization};
}

// The 76 bytes of a parameter file, as the sensor's own format has it: 19 big-endian 32-bit values,
// the 18 fields in order with Param10 twice.
inline std::string ParameterFileBytes(const Fields& fields)
{
    std::string bytes;
    auto put = [&](std::int32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> shift & 0xFF);
    };
    for (int i = 0; i < 18; ++i)
    {
        put(fields[i]);
        if (i == 10)
            put(fields[i]);
    }
    return bytes;
}

inline std::string ParameterFileBytes(const _tDeviceParameters& p)
{
    return ParameterFileBytes(FieldsOf(p));
}

inline void WriteParameterFile(const std::string& path, const Fields& fields)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = ParameterFileBytes(fields);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
