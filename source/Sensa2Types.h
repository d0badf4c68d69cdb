// The records and enumerations that the data source exchanges with the sensor SDK.
#pragma once

// The SDK's own header: its records (_tDeviceParameters, Sensa2_DEVICE_INFO, Sensa2_SENSOR_INFO),
// enumerations (tSensorType, tSensa2FfcLocation) and codes.
#include "sdk/sensa2usb.h"

#include <cstddef>
#include <cstring>
#include <string>

// The sensor's name, read within its field: the SDK may leave it without a terminating NUL.
inline std::string GetSensa2DeviceName(const Sensa2_DEVICE_INFO& info)
{
    const void* end = std::memchr(info.szName, '\0', sizeof(info.szName));
    const std::size_t length = end != nullptr
                                   ? static_cast<std::size_t>(static_cast<const char*>(end) - info.szName)
                                   : sizeof(info.szName);
    return std::string(info.szName, length);
}
