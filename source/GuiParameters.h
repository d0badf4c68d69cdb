// GuiParameters: everything the dialog may read or change, handed to it as one record.
#pragma once

#include "source/GuiDeviceParameters.h"
#include "source/GuiTwainParameters.h"

#include <vector>

// A plain value: one entry per open sensor, in the sensor set's order, and the settings handle.
// Copies share the borrowed pointers; destroying a copy frees only its own list.
class GuiParameters
{
public:
    std::vector<GuiDeviceParameters> m_vecDeviceParameters;
    GuiTwainParameters m_TwainParameters;
};
