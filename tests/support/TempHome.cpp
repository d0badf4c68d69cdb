// A fresh temporary folder that HOME and QUORVIK_COMMON_APPDATA point at for one test.
#include "tests/support/TempHome.h"

#include "logging/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace qvtest
{

TempHome::TempHome(LogFile logFile, const std::string& leaf) : m_temporary("qvtest")
{
    m_root = leaf.empty() ? m_temporary.Path() : m_temporary.Path() + "/" + leaf;
    if (!leaf.empty())
        std::filesystem::create_directory(m_root);
    setenv("HOME", m_root.c_str(), 1);
    setenv("QUORVIK_COMMON_APPDATA", m_root.c_str(), 1);
    if (logFile == LogFile::Present)
        WriteTextFile(LogPath(), "");
}

TempHome::~TempHome()
{
    // The body runs before m_temporary is destroyed, so the logger closes its file here, before
    // the folder holding it is removed.
    logs::Log::Destroy();
}

std::string TempHome::LogText() const
{
    // Flushes first, so lines still buffered in the logger reach the file before it is read.
    logs::Log::getInstance()->Flush();
    return ReadTextFile(LogPath());
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line counts only when every part occurs in it, so an empty list counts every line. For
// example, "a b\nb" gives 2 with {"b"} and 1 with {"a","b"}; a last line without '\n' still
// counts.
int CountLines(const std::string& text, std::initializer_list<std::string> parts)
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
    {
        bool bAll = true;
        for (const std::string& part : parts)
            bAll = bAll && line.find(part) != std::string::npos;
        count += bAll ? 1 : 0;
    }
    return count;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first, so the subtraction cannot wrap; an empty end always matches.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace qvtest
