// A fresh temporary folder as HOME and QUORVIK_COMMON_APPDATA for one test, with the log
// file's contents at hand.
#pragma once

#include <string>

class TempHome
{
public:
    // withLog: create the empty log file, which switches logging on.
    explicit TempHome(bool withLog = true);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return m_path; }

    // Everything logged so far (flushed first).
    std::string logText() const;

private:
    std::string m_path;
};
