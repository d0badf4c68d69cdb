// The names in a folder, for tests that check what a run of twain-acquire left there.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qvtest
{

// The names of the folder's entries (hidden ones included), sorted; none for a folder that cannot be read.
inline std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qvtest
