// The sensors' flat-field files, written as the source would download them from the sensors' flash.
#pragma once

#include <string>

namespace qvtest
{

// Gives every sensor of the simulated SDK's current scenario ($SENSA2_SIM_SCENARIO) its flat-field
// file "<appFolder>sensors_ffc/<serial>.FFC" with the content of its flash at location 0, so that the
// dialog opened for a scan asks no flat-field question; then resets the simulation to the scenario
// (an empty call log). sdkLibrary: the SDK library the source will load, so the same instance.
// False when a step fails.
bool WriteFlatFieldFiles(const std::string& sdkLibrary, const std::string& appFolder);

} // namespace qvtest
