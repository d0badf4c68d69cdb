// One call into the simulated SDK: its name, its arguments and its outcome.
#include "sensa2sim/Call.h"

#include <cinttypes>
#include <cstdio>

namespace sensa2sim
{

// Builds the call log line from the function name as given; arguments and out values are added
// afterwards by the chained methods below, and Line reads them back.
Call::Call(const char* pszFunction) : m_strFunction(pszFunction) {}

// Puts ", " before every argument except the first, so Handle then Int gives "h=140..., mode=0"
// with no leading comma.
void Call::Separate(std::string& str) const
{
    if (!str.empty())
        str += ", ";
}

Call& Call::Handle(const void* hDevice)
{
    Separate(m_strArguments);
    // The handle is printed as its address in decimal, so the same open sensor reads the same in
    // every line that uses it.
    m_strArguments += "h=" + std::to_string(reinterpret_cast<std::uintptr_t>(hDevice));
    return *this;
}

Call& Call::Int(const char* pszName, std::int64_t i64Value)
{
    Separate(m_strArguments);
    m_strArguments += std::string(pszName) + "=" + std::to_string(i64Value);
    return *this;
}

Call& Call::Hex(const char* pszName, std::uint32_t u32Value)
{
    char sz[16];
    // The 16-byte buffer holds the longest case, "0xFFFFFFFF" and its NUL (11 bytes), which is how
    // SENSA2_INFINITE appears.
    std::snprintf(sz, sizeof(sz), "0x%" PRIX32, u32Value);
    Separate(m_strArguments);
    m_strArguments += std::string(pszName) + "=" + sz;
    return *this;
}

Call& Call::Text(const char* pszName, const char* pszValue)
{
    Separate(m_strArguments);
    m_strArguments += std::string(pszName) + "=";
    if (pszValue == nullptr)
        m_strArguments += "null";
    else
        m_strArguments += "\"" + std::string(pszValue) + "\"";
    return *this;
}

Call& Call::Pointer(const char* pszName, const void* pValue)
{
    Separate(m_strArguments);
    // Only whether the pointer is null is logged, never its address or what it points to.
    m_strArguments += std::string(pszName) + (pValue == nullptr ? "=null" : "=ptr");
    return *this;
}

Call& Call::Out(const char* pszName, std::int64_t i64Value)
{
    // Out values each start with a space and stay apart from the arguments; Line shows them only
    // when the call did not fail.
    m_strOut += " " + std::string(pszName) + "=" + std::to_string(i64Value);
    return *this;
}

Call& Call::OutHandle(const void* hDevice)
{
    return Out("h", static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(hDevice)));
}

int Call::Fail(const std::string& strText)
{
    m_bFailed = true;
    m_strError = strText;
    return 0;
}

std::string Call::Line(int iResult) const
{
    // Line format example: "Sensa2_GetFfcSize(h=5) = 1 size=42"; after Fail it becomes "... = 0
    // \"text\"" and the out values are dropped.
    std::string strLine = m_strFunction + "(" + m_strArguments + ") = " + std::to_string(iResult);
    if (m_bFailed)
        strLine += " \"" + m_strError + "\"";
    else
        strLine += m_strOut;
    return strLine;
}

} // namespace sensa2sim
