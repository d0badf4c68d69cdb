// The Linux forms of the Windows folders the source uses.
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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

} // namespace platform
