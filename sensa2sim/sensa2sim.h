// Control functions of the simulated sensa2usb library, reached by tests through dlsym.
//
// Sensors are named by their index in the scenario (0 for the first). Function names are the SDK's
// ("Sensa2_ArmDevice"). Every function returns 1 on success and 0 otherwise (the text then waits in
// Sensa2_GetLastErrorText), except where it says otherwise.
//
// Scenario file ($SENSA2_SIM_SCENARIO, read at the library's first call, or the path given to
// Sensa2Sim_Reset): one directive a line, "#" starts a comment, values with blanks stand in double
// quotes.
//   sensor name="SENSA2 Size1" id=001AB2FF size=1500x2000 type=6 exposure=200 plugged=yes appear=1
//   fail function=Sensa2_OpenDevice sensor=0 count=1 text="USB pipe stalled"
//   delay function=Sensa2_SearchDevices count=2 ms=300
// sensor keys, all optional: name, id (8 hexadecimal digits, unique), size (WxH), type (5 or 6; sets
// the default name and size), exposure (milliseconds after arming, 0 at once, "manual" only on
// Sensa2Sim_Expose), plugged (yes/no), appear (the search, counted from 1, at which the sensor is
// plugged in). fail and delay take the arguments of Sensa2Sim_FailCall and Sensa2Sim_DelayCall;
// sensor (counted from 0, the first sensor line) defaults to -1 (any) and count to 1 (-1: every call).
// A file without sensor lines has no sensor; without any scenario there is one Size1 sensor of
// 1500 x 2000 that exposes 200 ms after arming.
// A scenario that cannot be read, or has a line in error (a rule that names a sensor beyond the
// sensor lines included), gives no sensor and no rule. Each loading of it (the first call, a
// Sensa2Sim_Reset) writes one line to standard error, "sensa2sim: <path>:<line>: <reason>" (lines
// counted from 1) or "sensa2sim: the scenario <path> cannot be read: <system's reason>", and
// Sensa2_InitLib then fails with that text without "sensa2sim: ".
#pragma once

#include <cstdint>

extern "C"
{
    // Replaces the simulated hardware: closes every handle (blocked calls fail), forgets scripted
    // failures, delays, the call log and the search count, then loads the scenario at the path; null
    // means $SENSA2_SIM_SCENARIO, an empty text (or no variable) the built-in single sensor.
    // Whether Sensa2_InitLib has run is kept. A scenario that is refused (see above) fails here too,
    // with the text that Sensa2_InitLib then fails with.
    typedef int (*tSensa2Sim_Reset)(const char* pszScenarioPath);

    typedef int (*tSensa2Sim_Plug)(std::int32_t i32Sensor);
    // The sensor's handle stays in the table but every call on it fails, and its blocked
    // Sensa2_WaitForImage and Sensa2_GetEvent return failure; Sensa2_CloseDevice still frees it.
    typedef int (*tSensa2Sim_Unplug)(std::int32_t i32Sensor);

    // Takes the exposure now on an armed sensor (0 when it is not armed).
    typedef int (*tSensa2Sim_Expose)(std::int32_t i32Sensor);
    // Milliseconds between arming and the exposure, from the next arming on; 0 at arming, negative
    // only on Sensa2Sim_Expose.
    typedef int (*tSensa2Sim_SetExposureDelay)(std::int32_t i32Sensor, std::int32_t i32DelayMs);

    // Queues any code on the sensor's open handle (0 when the sensor has none).
    typedef int (*tSensa2Sim_PushEvent)(std::int32_t i32Sensor, std::int32_t i32Code);

    // The next i32Count calls (-1: every call) of the SDK function, on the sensor's entry or handle
    // (i32Sensor -1: any call), fail with the text. Sensa2_GetLastErrorText cannot be failed.
    typedef int (*tSensa2Sim_FailCall)(const char* pszFunction, std::int32_t i32Sensor, std::int32_t i32Count,
                                       const char* pszText);
    // The next i32Count calls of the SDK function sleep u32DelayMs before they do their work. With
    // u32DelayMs 0xFFFFFFFF (SENSA2_INFINITE) each is held instead, counted as blocked
    // (Sensa2Sim_WaitBlocked), until Sensa2Sim_ReleaseCalls, Sensa2_TerminateLib or Sensa2Sim_Reset.
    typedef int (*tSensa2Sim_DelayCall)(const char* pszFunction, std::int32_t i32Sensor,
                                        std::int32_t i32Count, std::uint32_t u32DelayMs);
    // Lets every call held now go on to do its work (the rules not yet used stay).
    typedef int (*tSensa2Sim_ReleaseCalls)();

    // Bounded waits for tests: until the sensor is armed and not yet exposed, or until at least
    // i32Count calls of the SDK function are blocked inside the library (a call counts from its first
    // wait until it returns). 0 when the time ran out.
    typedef int (*tSensa2Sim_WaitArmed)(std::int32_t i32Sensor, std::uint32_t u32TimeoutMs);
    typedef int (*tSensa2Sim_WaitBlocked)(const char* pszFunction, std::int32_t i32Count,
                                          std::uint32_t u32TimeoutMs);

    // The number of handles that are open (unplugged ones included).
    typedef int (*tSensa2Sim_OpenHandleCount)();

    // Copies the call log, one line per finished call ("Sensa2_ArmDevice(h=1, mode=0) = 1"; the
    // control functions' own lines begin with "Sensa2Sim_"), NUL-ended and cut to fit; returns the
    // length of the whole log, so a caller can ask with a null buffer first. The log is also appended
    // to the file named by $SENSA2_SIM_CALL_LOG when that is set.
    typedef int (*tSensa2Sim_GetCallLog)(char* pszBuffer, std::int32_t i32Size);
    typedef int (*tSensa2Sim_ClearCallLog)();
}
