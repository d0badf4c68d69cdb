// The sensors' parameter files, as the source writes them for the sensor search to read.
#pragma once

#include "sdk/sensa2usb.h"

#include <cstdint>
#include <string>

namespace qvtest
{

// The 76 bytes of a parameter file: 19 big-endian 32-bit values, the 18 fields in order with Param10
// twice.
inline std::string ParameterFileBytes(const _tDeviceParameters& p)
{
    const std::int32_t values[] = {p.IntegrationMode,
                                   p.IntegrationTime,
                                   p.Binning,
                                   p.TriggerMode,
                                   p.XvisDetectionThreshold,
                                   p.ChainOffsetSelection,
                                   p.ManualChainOffset,
                                   p.AutoRearm,
                                   p.Gain,
                                   p.Param9,
                                   p.Param10,
                                   p.Param10,
                                   p.Param11,
                                   p.Param12,
                                   p.Param13,
                                   p.Param14,
                                   p.Param15,
                                   p.Param16,
                                   p.DoseOptimization};
    std::string bytes;
    for (std::int32_t value : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> shift & 0xFF);
    return bytes;
}

} // namespace qvtest
