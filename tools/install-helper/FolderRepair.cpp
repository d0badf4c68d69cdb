// FolderRepair: owners and modes of everything under a folder, walked through file descriptors.
#include "FolderRepair.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// The errors that say that the name vanished, or now names something of another kind (a folder that
// became a link or a file), between two steps of the walk.
bool ChangedMeanwhile(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

using FolderStream = std::unique_ptr<DIR, int (*)(DIR*)>;
} // namespace

FolderRepair::FolderRepair(const Rule& topRule, std::map<std::string, Rule> subtreeRules)
    : m_TopRule(topRule), m_SubtreeRules(std::move(subtreeRules))
{
}

bool FolderRepair::Run(const std::string& folder)
{
    // The folder's own path is the administrator's (and above it only root writes): it is opened as
    // given, links included. Below it, users write, and no link is followed.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        Fail("cannot open", folder, errno);
        return false;
    }
    RepairFolder(fd, folder, m_TopRule, true);
    return m_Errors.empty();
}

void FolderRepair::RepairFolder(int folderFd, const std::string& path, const Rule& rule, bool bTop)
{
    FolderStream folder(fdopendir(folderFd), closedir);
    if (!folder)
    {
        Fail("cannot read", path, errno);
        close(folderFd);
        return;
    }
    for (;;)
    {
        errno = 0;
        const dirent* entry = readdir(folder.get());
        if (entry == nullptr)
        {
            if (errno != 0)
                Fail("cannot read", path, errno);
            return;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const Rule* pSubtreeRule = &rule;
        if (bTop)
        {
            const auto subtree = m_SubtreeRules.find(name);
            if (subtree != m_SubtreeRules.end())
                pSubtreeRule = &subtree->second;
        }
        RepairEntry(dirfd(folder.get()), name, path + "/" + name, rule, *pSubtreeRule);
    }
}

void FolderRepair::RepairEntry(int parentFd, const std::string& name, const std::string& path,
                               const Rule& rule, const Rule& subtreeRule)
{
    struct stat info
    {
    };
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (!ChangedMeanwhile(errno))
            Fail("cannot look at", path, errno);
        return;
    }
    if (S_ISLNK(info.st_mode) || (!S_ISDIR(info.st_mode) && info.st_nlink > 1))
    {
        m_LeftAlone.push_back(path);
        return;
    }
    if (S_ISDIR(info.st_mode))
    {
        // Opened relative to its parent's descriptor, never through a link: when the name was turned
        // into a link meanwhile, the open fails and the entry is skipped.
        const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
        {
            if (!ChangedMeanwhile(errno))
                Fail("cannot open", path, errno);
            return;
        }
        Change(fd, true, path, rule);
        RepairFolder(fd, path, subtreeRule, false);
        return;
    }
    // Anything else is changed through a descriptor that only names it (O_PATH): opening a FIFO, a
    // device or a file another process holds a lease on could block or act on it.
    const int fd = openat(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (!ChangedMeanwhile(errno))
            Fail("cannot open", path, errno);
        return;
    }
    Change(fd, false, path, rule);
    close(fd);
}

bool FolderRepair::Change(int fd, bool bFolder, const std::string& path, const Rule& rule)
{
    // What the descriptor holds decides, not what the name held a moment ago.
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0)
    {
        Fail("cannot look at", path, errno);
        return false;
    }
    if (S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode) != bFolder)
        return true; // it changed its kind meanwhile
    if (!bFolder && info.st_nlink > 1)
    {
        m_LeftAlone.push_back(path);
        return true;
    }
    if (rule.bSetOwner && (bFolder || S_ISREG(info.st_mode)) &&
        (info.st_uid != rule.Owner || info.st_gid != rule.Group))
    {
        if (fchownat(fd, "", rule.Owner, rule.Group, AT_EMPTY_PATH) != 0)
        {
            Fail("cannot change the owner of", path, errno);
            return false;
        }
        // A change of owner clears the set-user-ID and set-group-ID bits of an executable file: the
        // mode is read again, so that they are not put back.
        if (fstat(fd, &info) != 0)
        {
            Fail("cannot look at", path, errno);
            return false;
        }
    }
    const mode_t mode = info.st_mode & 07777;
    if ((mode & rule.ClearedBits) == 0)
        return true;
    // fchmod does not take an O_PATH descriptor; its name under /proc/self/fd leads to the very entry it
    // holds, whatever has the entry's old name now.
    const int changed =
        bFolder ? fchmod(fd, mode & ~rule.ClearedBits)
                : chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode & ~rule.ClearedBits);
    if (changed != 0)
    {
        Fail("cannot change the mode of", path, errno);
        return false;
    }
    return true;
}

void FolderRepair::Fail(const std::string& what, const std::string& path, int error)
{
    m_Errors.push_back(what + " " + path + ": " + std::strerror(error));
}
