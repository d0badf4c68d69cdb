// Scripted failures and delays of the simulated SDK's functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sensa2sim
{

// One scripted failure or delay: the function's name, the sensor it applies to (-1 any), how many
// more calls it takes (-1 every call), and the failure text or the delay.
struct CallRule
{
    std::string strFunction;
    std::int32_t i32Sensor = -1;
    std::int32_t i32Count = 1;
    std::string strText;
    std::uint32_t u32DelayMs = 0;
};

// Not locked: Simulation guards it with its mutex.
class CallScript
{
public:
    // The SDK's 55 function names.
    static bool IsSdkFunction(const std::string& strFunction);

    void AddFailure(const CallRule& rule) { m_vecFailures.push_back(rule); }
    void AddDelay(const CallRule& rule) { m_vecDelays.push_back(rule); }
    void Clear();

    // The first rule that matches the call is used up by one; false/0 when none matches.
    bool TakeFailure(const std::string& strFunction, std::int32_t i32Sensor, std::string& strText);
    std::uint32_t TakeDelay(const std::string& strFunction, std::int32_t i32Sensor);

private:
    static std::optional<CallRule> Take(std::vector<CallRule>& vecRules, const std::string& strFunction,
                                        std::int32_t i32Sensor);

    std::vector<CallRule> m_vecFailures;
    std::vector<CallRule> m_vecDelays;
};

} // namespace sensa2sim
