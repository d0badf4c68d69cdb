// The Linux forms of the Windows folders the source uses.
#include "platform/Folders.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform
{

std::string CommonAppDataFolder()
{
    const char* value = std::getenv("QUORVIK_COMMON_APPDATA");
    std::string folder = (value != nullptr && *value != '\0') ? value : "/var/lib";
    // Trailing slashes are cut but never the last character: "/srv/data//" becomes "/srv/data",
    // and "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string HomeFolder()
{
    const char* value = std::getenv("HOME");
    if (value != nullptr && *value != '\0')
        return value;
    // Falls back to the password entry of the real user id, not the effective one.
    const passwd* entry = getpwuid(getuid());
    return (entry != nullptr && entry->pw_dir != nullptr) ? entry->pw_dir : "";
}

bool MakeFolders(const std::string& path, std::string& reason)
{
    // Parent first, each with the mode asked for: std::filesystem would make them 0777 less the umask.
    std::filesystem::path made;
    // Iterating the path gives its parts in order, so "/a/b" makes "/", then "/a", then "/a/b".
    for (const std::filesystem::path& part : std::filesystem::path(path))
    {
        made /= part;
        // EEXIST also counts when a file holds the name; a later part under it then fails with
        // ENOTDIR, and the last part is checked by the stat below.
        if (mkdir(made.c_str(), 0775) == 0 || errno == EEXIST)
            continue;
        reason = std::strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

std::string WhyNotWritable(const std::string& folder)
{
    // access checks with the real user and group ids; errno is read only after it fails.
    if (access(folder.c_str(), W_OK | X_OK) == 0)
        return std::string();
    return std::strerror(errno);
}

namespace
{
bool IsInGroup(gid_t group)
{
    if (getegid() == group)
        return true;
    // The first call asks only for the count; if the list grows before the second, that returns -1
    // and the loop runs zero times.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i)
        if (groups[static_cast<std::size_t>(i)] == group)
            return true;
    return false;
}

std::string GroupName(gid_t group)
{
    std::vector<char> buffer(4096);
    struct group entry
    {
    };
    struct group* pFound = nullptr;
    // The buffer doubles on ERANGE from 4096 up to 1 MiB; with no entry or no name, the group's
    // number is given instead.
    while (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &pFound) == ERANGE &&
           buffer.size() < 1u << 20)
        buffer.resize(buffer.size() * 2);
    if (pFound != nullptr && pFound->gr_name != nullptr && *pFound->gr_name != '\0')
        return pFound->gr_name;
    return std::to_string(group);
}
} // namespace

std::string GroupToJoin(const std::string& folder)
{
    // Only a refusal for want of permission goes on; success or any other error (a read-only file
    // system, a missing folder) gives "".
    if (access(folder.c_str(), W_OK | X_OK) == 0 || (errno != EACCES && errno != EPERM))
        return std::string();
    struct stat info
    {
    };
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::string();
    const mode_t groupMayWrite = S_IWGRP | S_IXGRP;
    // The group needs both write and search: mode 0750 gives "", 0770 goes on, unless this process
    // already holds the group.
    if ((info.st_mode & groupMayWrite) != groupMayWrite || IsInGroup(info.st_gid))
        return std::string();
    return GroupName(info.st_gid);
}

} // namespace platform
