// An INI file as a plain line reader sees it, apart from QSettings and CSettings, which wrote it: each
// "<section>/<key>" with its raw text (no unquoting, no line-length limit).
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace qvtest
{

// Empty when the file cannot be read.
inline std::map<std::string, std::string> ReadIniFile(const std::string& path)
{
    const auto trim = [](const std::string& text)
    {
        const std::size_t first = text.find_first_not_of(" \t\r");
        const std::size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string section;
    for (std::string line; std::getline(in, line);)
    {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[section + "/" + trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return values;
}

} // namespace qvtest
