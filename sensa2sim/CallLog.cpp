// The simulated SDK's call log.
#include "sensa2sim/CallLog.h"

#include <cstdlib>

namespace sensa2sim
{

CallLog::CallLog()
{
    const char* pszPath = std::getenv("SENSA2_SIM_CALL_LOG");
    if (pszPath != nullptr && *pszPath != '\0')
        m_pFile = std::fopen(pszPath, "a");
}

CallLog::~CallLog()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
}

void CallLog::Append(const std::string& strLine)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strText += strLine;
    m_strText += '\n';
    if (m_pFile != nullptr)
    {
        // Flushed at once: a test that hangs or crashes still leaves the calls that led there.
        std::fputs(strLine.c_str(), m_pFile);
        std::fputc('\n', m_pFile);
        std::fflush(m_pFile);
    }
}

std::string CallLog::Text() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_strText;
}

void CallLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strText.clear();
}

} // namespace sensa2sim
