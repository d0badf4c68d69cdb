// Which of a sensor's two stored flat-field images the SDK downloads (the SDK's flash location).
#pragma once

// The SDK's header defines tSensa2FfcLocation; the data source only ever passes 0 or 1.
#include "sdk/sensa2usb.h"

inline constexpr tSensa2FfcLocation Sensa2FfcLocation0 = tSensa2FfcLocation::Location0;
inline constexpr tSensa2FfcLocation Sensa2FfcLocation1 = tSensa2FfcLocation::Location1;
