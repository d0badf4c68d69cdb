// The simulated SDK's call log: one line per finished call, kept in memory and optionally in a file.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace sensa2sim
{

// Any thread appends and reads; m_Mutex guards the text and the file.
class CallLog
{
public:
    // Opens the file named by $SENSA2_SIM_CALL_LOG for appending, when it is set.
    CallLog();
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    void Append(const std::string& strLine);
    std::string Text() const;
    void Clear(); // the file keeps what it has

private:
    mutable std::mutex m_Mutex;
    std::string m_strText;
    std::FILE* m_pFile = nullptr;
};

} // namespace sensa2sim
