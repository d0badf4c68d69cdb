// A fresh temporary folder as HOME and QUORVIK_COMMON_APPDATA for one test.
#include "tests/twain/TempHome.h"

#include "logging/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempHome::TempHome(bool withLog)
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern lives in a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_twain_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Overwrites any existing values for the rest of the process.
    setenv("HOME", m_path.c_str(), 1);
    setenv("QUORVIK_COMMON_APPDATA", m_path.c_str(), 1);
    if (withLog)
        std::ofstream(m_path + "/quorvik_twain_log.txt");
}

TempHome::~TempHome()
{
    // The log is torn down before its folder is removed, and removal errors are swallowed so the
    // destructor never throws.
    logs::Log::Destroy();
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempHome::logText() const
{
    // Flushed first so buffered entries reach the file.
    logs::Log::getInstance()->Flush();
    std::ifstream file(m_path + "/quorvik_twain_log.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
