// Which of a sensor's two stored flat-field images the SDK downloads (the SDK's flash location).
#pragma once

#include <cstdint>

// The SDK takes it as a 32-bit value; the data source only ever passes 0 or 1.
enum tSensa2FfcLocation : std::int32_t
{
    Sensa2FfcLocation0 = 0,
    Sensa2FfcLocation1 = 1,
};
