// One call into the simulated SDK: its name, its arguments and its outcome, as the call log shows it.
#pragma once

#include "sensa2sim/SimulationLifetime.h"

#include <cstdint>
#include <string>

namespace sensa2sim
{

// Lives on the caller's stack for the length of one exported call, and keeps the simulation alive
// that long; touched by that thread only.
class Call
{
public:
    explicit Call(const char* pszFunction);

    const std::string& Function() const { return m_strFunction; }

    // Arguments, in the order of the signature.
    Call& Handle(const void* hDevice);
    Call& Int(const char* pszName, std::int64_t i64Value);
    Call& Hex(const char* pszName, std::uint32_t u32Value);
    Call& Text(const char* pszName, const char* pszValue);
    Call& Pointer(const char* pszName, const void* pValue);

    // Values the call gives back, shown after its result.
    Call& Out(const char* pszName, std::int64_t i64Value);
    Call& OutHandle(const void* hDevice);

    // Records the failure text; always 0, so that operations can `return call.Fail(...)`.
    int Fail(const std::string& strText);
    bool Failed() const { return m_bFailed; }
    const std::string& ErrorText() const { return m_strError; }

    // The log line for the result.
    std::string Line(int iResult) const;

private:
    void Separate(std::string& str) const;

    SimulationLifetime m_Lifetime;
    std::string m_strFunction;
    std::string m_strArguments;
    std::string m_strOut;
    std::string m_strError;
    bool m_bFailed = false;
};

} // namespace sensa2sim
