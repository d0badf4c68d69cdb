// The simulated hardware and call script that a scenario file describes.
#pragma once

#include "sensa2sim/CallScript.h"
#include "sdk/sensa2usb.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sensa2sim
{

struct SensorSpec
{
    std::string strName;
    std::array<std::uint8_t, SENSA2_IDENTIFICATION_SIZE> identification{};
    std::uint16_t u16Width = 0; // full resolution
    std::uint16_t u16Height = 0;
    tSensorType eType = tSensorType::Size1;
    std::int32_t i32ExposureDelayMs = 200; // after arming; negative: only on Sensa2Sim_Expose
    bool bPlugged = true;
    std::int32_t i32AppearAtSearch = 0; // plugged in by this search (counted from 1); 0: never by a search

    // The identification as a scenario writes it, and the sensor's serial number: 8 upper-case
    // hexadecimal digits.
    std::string IdText() const;
};

class Scenario
{
public:
    // One Size1 sensor of 1500 x 2000 that exposes 200 ms after arming.
    static Scenario Default();
    // False with "<strName>:<line>: <reason>" in strError (lines count from 1); the scenario is then
    // left empty. strName names the text for its reader, the file's path for a file.
    static bool Parse(const std::string& strText, const std::string& strName, Scenario& scenario,
                      std::string& strError);
    // As Parse; a file that cannot be read gives "the scenario <path> cannot be read: <system's reason>".
    static bool LoadFile(const std::string& strPath, Scenario& scenario, std::string& strError);

    std::vector<SensorSpec> vecSensors;
    std::vector<CallRule> vecFailures;
    std::vector<CallRule> vecDelays;
};

} // namespace sensa2sim
