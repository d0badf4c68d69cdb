// SensorResolution: the sensors' native resolution and the resolution of the images they deliver.
#pragma once

#include <cstdint>

// Dots per inch of the sensors' pixel pitch, the same for every model (the float with the bits
// 0x44E2C925): the native resolution, and the resolution of an image taken without binning.
constexpr float kSensorNativeResolutionDpi = 1814.2857666015625f;

// Dots per inch of an image taken with the Binning field of the sensor's parameters: 2 x 2 binning
// (1) joins two pixels each way, which halves the resolution exactly; any other value bins nothing,
// as the SDK takes it.
constexpr float SensorResolutionDpi(std::int32_t binning)
{
    return binning == 1 ? kSensorNativeResolutionDpi / 2 : kSensorNativeResolutionDpi;
}
