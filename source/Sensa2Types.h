// The records and enumerations that the data source exchanges with the sensor SDK.
#pragma once

#include "settings/FfcLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The sensor model as the SDK reports it; the SDK may report other values, which are only kept.
enum class tSensorType : std::int32_t
{
    Size2 = 5, // the larger sensor
    Size1 = 6, // the smaller sensor
};

// One sensor's acquisition parameters: the SDK reads and applies the record as a whole, so the order
// and widths of the fields are fixed.
struct _tDeviceParameters
{
    std::int32_t IntegrationMode;
    std::int32_t IntegrationTime;
    std::int32_t Binning;
    std::int32_t TriggerMode;
    std::int32_t XvisDetectionThreshold;
    std::int32_t ChainOffsetSelection;
    std::int32_t ManualChainOffset;
    std::int32_t AutoRearm;
    std::int32_t Gain;
    std::int32_t Param9;
    std::int32_t Param10;
    std::int32_t Param11;
    std::int32_t Param12;
    std::int32_t Param13;
    std::int32_t Param14;
    std::int32_t Param15;
    std::int32_t Param16;
    std::int32_t DoseOptimization; // exchanged as the extended parameter 6
};
static_assert(sizeof(_tDeviceParameters) == 72, "the SDK takes 18 packed 32-bit values");

// The SDK's description of a found sensor: its name from byte 0, its type at byte 296.
struct Sensa2_DEVICE_INFO
{
    char szName[296];
    tSensorType eSensorType;
    std::uint8_t reserved[4];
};
static_assert(sizeof(Sensa2_DEVICE_INFO) == 304, "the SDK fills 304 bytes");
static_assert(offsetof(Sensa2_DEVICE_INFO, eSensorType) == 296, "the sensor type is at byte 296");

// The sensor's name, read within its field: the SDK may leave it without a terminating NUL.
inline std::string GetSensa2DeviceName(const Sensa2_DEVICE_INFO& info)
{
    const void* end = std::memchr(info.szName, '\0', sizeof(info.szName));
    const std::size_t length = end != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(end) - info.szName)
                                   : sizeof(info.szName);
    return std::string(info.szName, length);
}
