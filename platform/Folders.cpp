// The Linux forms of the Windows folders the source uses.
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform
{

std::string CommonAppDataFolder()
{
    const char* value = std::getenv("QUORVIK_COMMON_APPDATA");
    std::string folder = (value != nullptr && *value != '\0') ? value : "/var/lib";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string HomeFolder()
{
    const char* value = std::getenv("HOME");
    if (value != nullptr && *value != '\0')
        return value;
    const passwd* entry = getpwuid(getuid());
    return (entry != nullptr && entry->pw_dir != nullptr) ? entry->pw_dir : "";
}

bool MakeFolders(const std::string& path, std::string& reason)
{
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error)
        return true;
    reason = error.message();
    return false;
}

std::string WhyNotWritable(const std::string& folder)
{
    if (access(folder.c_str(), W_OK | X_OK) == 0)
        return std::string();
    return std::strerror(errno);
}

} // namespace platform
