// The logger tests' fixture: a fresh temporary home, and the log files in it read back entry by entry.
#pragma once

#include "logging/Log.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace logtest
{

namespace fs = std::filesystem;

inline const char* const kLogName = "quorvik_twain_log.txt";

// One entry taken apart: "[<date> <time>][thread <tid>][<level>]<text>".
struct ParsedEntry
{
    bool ok = false;
    std::string dateTime; // "YYYY-MM-DD HH:MM:SS"
    std::string tid;
    std::string level;
    std::string text;
};

inline ParsedEntry ParseEntry(const std::string& entry)
{
    ParsedEntry parsed;
    const std::string shape = "[####-##-## ##:##:##][thread ";
    if (entry.size() < shape.size())
        return parsed;
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '#' ? !std::isdigit(static_cast<unsigned char>(entry[i])) : entry[i] != shape[i])
            return parsed;
    parsed.dateTime = entry.substr(1, 19);
    std::size_t pos = shape.size();
    while (pos < entry.size() && std::isdigit(static_cast<unsigned char>(entry[pos])))
        parsed.tid += entry[pos++];
    if (parsed.tid.empty() || entry.compare(pos, 2, "][") != 0)
        return parsed;
    const std::size_t levelEnd = entry.find(']', pos + 2);
    if (levelEnd == std::string::npos)
        return parsed;
    parsed.level = entry.substr(pos + 2, levelEnd - pos - 2);
    parsed.text = entry.substr(levelEnd + 1);
    parsed.ok = true;
    return parsed;
}

// The logger is a process-wide object: every test runs in its own process (gtest_discover_tests),
// so it meets no logger left by another one; the home ends it when the test ends.
class LogFileTest : public ::testing::Test
{
protected:
    fs::path LogPath(const std::string& name = kLogName) const { return fs::path(m_home.Root()) / name; }

    void WriteFile(const std::string& name, const std::string& content) const
    {
        qvtest::WriteTextFile(LogPath(name).string(), content);
    }

    std::string ReadFile(const std::string& name = kLogName) const
    {
        return qvtest::ReadTextFile(LogPath(name).string());
    }

    // The file's entries, split at CR LF (the text of an entry may hold a bare line feed).
    std::vector<std::string> Entries(const std::string& name = kLogName) const
    {
        std::vector<std::string> entries;
        const std::string content = ReadFile(name);
        std::size_t start = 0;
        for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
            entries.push_back(content.substr(start, end - start));
        EXPECT_EQ(start, content.size()) << "the file ends inside an entry";
        return entries;
    }

    // The message text of each entry, or the whole entry where it is not well formed.
    std::vector<std::string> Messages(const std::string& name = kLogName) const
    {
        std::vector<std::string> messages;
        for (const std::string& entry : Entries(name))
        {
            const ParsedEntry parsed = ParseEntry(entry);
            messages.push_back(parsed.ok ? parsed.text : entry);
        }
        return messages;
    }

    std::vector<std::string> FolderContents() const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(m_home.Root()))
            names.push_back(item.path().filename().string());
        return names;
    }

    qvtest::TempHome m_home;
};

} // namespace logtest
