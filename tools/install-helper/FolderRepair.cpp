// FolderRepair: owners and modes of everything under a folder, walked through file descriptors.
#include "FolderRepair.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// The errors that say that the name vanished, or now names something of another kind (a folder that
// became a link or a file), between two steps of the walk.
bool ChangedMeanwhile(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

bool OutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A name as the lists show it. The group's members name their files as they like: a line break would
// show one entry as two lines of the administrator's warning, the second a name of their choice, and a
// control sequence would act on the administrator's terminal. Control characters (U+0080 to U+009F
// too, in UTF-8) are shown as \xHH, and so a backslash is shown as \\.
std::string Shown(const std::string& name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(name[i]);
        const auto next = static_cast<unsigned char>(i + 1 < name.size() ? name[i + 1] : 0);
        // The bytes to show escaped here: none, one, or the two of a C1 control in UTF-8.
        const std::size_t escaped = byte < 0x20 || byte == 0x7f                    ? 1
                                    : byte == 0xc2 && next >= 0x80 && next <= 0x9f ? 2
                                                                                   : 0;
        for (std::size_t k = 0; k < escaped; ++k)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(name[i + k]));
            shown += hex;
        }
        if (escaped != 0)
            i += escaped - 1;
        else if (byte == '\\')
            shown += "\\\\";
        else
            shown += name[i];
    }
    return shown;
}
} // namespace

FolderRepair::FolderRepair(const Rule& topRule, std::map<std::string, Rule> subtreeRules)
    : m_TopRule(topRule), m_SubtreeRules(std::move(subtreeRules))
{
}

FolderRepair::~FolderRepair()
{
    for (Level& level : m_Levels)
        if (level.pStream != nullptr)
            closedir(level.pStream);
}

bool FolderRepair::Run(const std::string& folder)
{
    // Checked once here rather than met at the first file as "No such file or directory" for a file
    // that is plainly there.
    struct stat proc
    {
    };
    const int procError = stat("/proc/self/fd", &proc) != 0 ? errno : S_ISDIR(proc.st_mode) ? 0 : ENOTDIR;
    if (procError != 0)
    {
        Fail("/proc is missing (/proc/self/fd: " + std::string(std::strerror(procError)) +
             "): the modes of the files are set through /proc/self/fd; mount it (mount -t proc proc /proc) "
             "and install again");
        return false;
    }
    // The folder's own path is the administrator's (and above it only root writes): it is opened as
    // given, links included. Below it, users write, and no link is followed.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || fstat(fd, &info) != 0)
    {
        Fail("cannot open", folder, errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    DIR* pStream = fdopendir(fd);
    if (pStream == nullptr)
    {
        Fail("cannot read", folder, errno);
        close(fd);
        return false;
    }
    m_Levels.push_back(Level{folder, info.st_dev, info.st_ino, pStream, 0, &m_TopRule});
    m_ShallowestOpen = 1;
    while (!m_Levels.empty())
    {
        if (!Step())
            Ascend();
    }
    return m_Errors.empty();
}

bool FolderRepair::Step()
{
    errno = 0;
    const dirent* pEntry = readdir(m_Levels.back().pStream);
    if (pEntry == nullptr)
    {
        if (errno != 0)
            Fail("cannot read", PathOf(""), errno);
        return false;
    }
    const std::string name = pEntry->d_name;
    if (name != "." && name != "..")
        RepairEntry(name);
    return true;
}

void FolderRepair::RepairEntry(const std::string& name)
{
    const int parentFd = dirfd(m_Levels.back().pStream);
    const Rule& rule = *m_Levels.back().pEntryRule;
    const Rule* pSubtreeRule = &rule;
    if (m_Levels.size() == 1)
    {
        const auto subtree = m_SubtreeRules.find(name);
        if (subtree != m_SubtreeRules.end())
            pSubtreeRule = &subtree->second;
    }
    struct stat info
    {
    };
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (!ChangedMeanwhile(errno))
            Fail("cannot look at", PathOf(name), errno);
        return;
    }
    if (S_ISLNK(info.st_mode) || (!S_ISDIR(info.st_mode) && info.st_nlink > 1))
    {
        LeaveAlone(name);
        return;
    }
    if (S_ISDIR(info.st_mode))
    {
        Descend(name, rule, *pSubtreeRule);
        return;
    }
    // Anything else is changed through a descriptor that only names it (O_PATH): opening a FIFO, a
    // device or a file another process holds a lease on could block or act on it.
    const int fd = OpenAt(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (!ChangedMeanwhile(errno))
            Fail("cannot open", PathOf(name), errno);
        return;
    }
    Change(fd, false, name, rule);
    close(fd);
}

void FolderRepair::Descend(const std::string& name, const Rule& rule, const Rule& entryRule)
{
    // Opened relative to its parent's descriptor, never through a link: when the name was turned into
    // a link meanwhile, the open fails and the entry is skipped.
    const int fd = OpenAt(dirfd(m_Levels.back().pStream), name.c_str(), kFolderFlags);
    if (fd < 0)
    {
        if (!ChangedMeanwhile(errno))
            Fail("cannot open", PathOf(name), errno);
        return;
    }
    Change(fd, true, name, rule);
    struct stat info
    {
    };
    DIR* pStream = fstat(fd, &info) == 0 ? fdopendir(fd) : nullptr;
    if (pStream == nullptr)
    {
        Fail("cannot read", PathOf(name), errno);
        close(fd);
        return;
    }
    m_Levels.push_back(Level{name, info.st_dev, info.st_ino, pStream, 0, &entryRule});
    while (m_Levels.size() - m_ShallowestOpen > kOpenLevels)
        CloseShallowest();
}

void FolderRepair::Ascend()
{
    // The deepest level is the one being read, so it is open; its descriptor leads back up.
    DIR* pFinished = m_Levels.back().pStream;
    m_Levels.pop_back();
    if (m_ShallowestOpen > m_Levels.size())
        m_ShallowestOpen = m_Levels.size();
    if (!m_Levels.empty() && m_Levels.back().pStream == nullptr)
        Reopen(dirfd(pFinished));
    closedir(pFinished);
}

void FolderRepair::Reopen(int belowFd)
{
    while (m_Levels.back().pStream == nullptr)
    {
        // Every level below the first is closed now (the open ones are always the deepest).
        const std::size_t index = m_Levels.size() - 1;
        Level& level = m_Levels[index];
        const auto isLevel = [&level](int fd)
        {
            struct stat info
            {
            };
            return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == level.Device &&
                   info.st_ino == level.Inode;
        };
        // ".." is never a link; it leads to the folder that holds the one below now, which a user
        // may have moved elsewhere meanwhile: hence the check.
        int fd = belowFd >= 0 ? OpenAt(belowFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        belowFd = -1;
        if (fd >= 0 && !isLevel(fd))
        {
            close(fd);
            fd = -1;
        }
        if (fd < 0)
        {
            std::size_t missing = 0;
            int error = 0;
            fd = OpenByNames(missing, error);
            if (fd < 0)
            {
                if (error != 0)
                    Fail("cannot open", PathOfLevel(missing), error);
                else
                    Fail(PathOfLevel(missing) +
                         " was moved or removed during the walk: what it still held was not walked");
                m_Levels.resize(missing);
                m_ShallowestOpen = m_Levels.size();
                continue;
            }
        }
        DIR* pStream = fdopendir(fd);
        if (pStream == nullptr)
        {
            Fail("cannot read", PathOfLevel(index), errno);
            close(fd);
            m_Levels.pop_back();
            m_ShallowestOpen = m_Levels.size();
            continue;
        }
        seekdir(pStream, level.Position);
        level.pStream = pStream;
        m_ShallowestOpen = index;
    }
}

int FolderRepair::OpenByNames(std::size_t& missing, int& error)
{
    // The first level stays open throughout.
    int current = dirfd(m_Levels.front().pStream);
    for (std::size_t index = 1; index < m_Levels.size(); ++index)
    {
        const Level& level = m_Levels[index];
        const int next = OpenAt(current, level.Name.c_str(), kFolderFlags);
        const int openError = errno;
        if (index > 1)
            close(current);
        struct stat info
        {
        };
        if (next < 0 || fstat(next, &info) != 0 || info.st_dev != level.Device || info.st_ino != level.Inode)
        {
            if (next >= 0)
                close(next);
            missing = index;
            error = next < 0 && !ChangedMeanwhile(openError) ? openError : 0;
            return -1;
        }
        current = next;
    }
    return current;
}

bool FolderRepair::CloseShallowest()
{
    if (m_ShallowestOpen + 1 >= m_Levels.size())
        return false;
    Level& level = m_Levels[m_ShallowestOpen];
    level.Position = telldir(level.pStream);
    closedir(level.pStream);
    level.pStream = nullptr;
    ++m_ShallowestOpen;
    return true;
}

int FolderRepair::OpenAt(int folderFd, const char* name, int flags)
{
    for (;;)
    {
        const int fd = openat(folderFd, name, flags);
        if (fd >= 0 || !OutOfDescriptors(errno) || !CloseShallowest())
            return fd;
    }
}

bool FolderRepair::Change(int fd, bool bFolder, const std::string& name, const Rule& rule)
{
    // What the descriptor holds decides, not what the name held a moment ago.
    struct stat before
    {
    };
    if (fstat(fd, &before) != 0)
    {
        Fail("cannot look at", PathOf(name), errno);
        return false;
    }
    if (S_ISLNK(before.st_mode) || S_ISDIR(before.st_mode) != bFolder)
        return true; // it changed its kind meanwhile
    if (!bFolder && before.st_nlink > 1)
    {
        LeaveAlone(name);
        return true;
    }
    const bool bOwner = rule.bSetOwner && (bFolder || S_ISREG(before.st_mode)) &&
                        (before.st_uid != rule.Owner || before.st_gid != rule.Group);
    if (!bOwner && (before.st_mode & rule.ClearedBits) == 0)
        return true;
    if (m_BeforeChange)
        m_BeforeChange(PathOf(name));

    bool bDone = true;
    mode_t mode = before.st_mode & 07777;
    if (bOwner)
    {
        // A change of owner clears the set-user-ID and set-group-ID bits of an executable file: the
        // mode is read again, so that they are not put back.
        struct stat owned
        {
        };
        if (fchownat(fd, "", rule.Owner, rule.Group, AT_EMPTY_PATH) != 0)
        {
            Fail("cannot change the owner of", PathOf(name), errno);
            bDone = false;
        }
        else if (fstat(fd, &owned) != 0)
        {
            Fail("cannot look at", PathOf(name), errno);
            return false;
        }
        else
            mode = owned.st_mode & 07777;
    }
    if (bDone && (mode & rule.ClearedBits) != 0 && !SetMode(fd, bFolder, mode & ~rule.ClearedBits))
    {
        Fail("cannot change the mode of", PathOf(name), errno);
        bDone = false;
    }
    if (bFolder)
        return bDone;

    // The file may have gained a second name since it was looked at: that name may be anywhere, and
    // the file the user's own there, which the walk must leave as it was.
    struct stat after
    {
    };
    if (fstat(fd, &after) != 0)
    {
        Fail("cannot look at", PathOf(name), errno);
        return false;
    }
    if (after.st_nlink <= 1)
        return bDone;
    if (bOwner && fchownat(fd, "", before.st_uid, before.st_gid, AT_EMPTY_PATH) != 0)
    {
        Fail("cannot give back the owner of", PathOf(name), errno);
        bDone = false;
    }
    // (After the owner: giving a file back to its user clears its set-ID bits, which its mode restores.)
    if (!SetMode(fd, false, before.st_mode & 07777))
    {
        Fail("cannot give back the mode of", PathOf(name), errno);
        bDone = false;
    }
    LeaveAlone(name);
    return bDone;
}

bool FolderRepair::SetMode(int fd, bool bFolder, mode_t mode)
{
    // fchmod does not take an O_PATH descriptor; its name under /proc/self/fd leads to the very entry it
    // holds, whatever has the entry's old name now.
    return (bFolder ? fchmod(fd, mode) : chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode)) == 0;
}

std::string FolderRepair::PathOf(const std::string& name) const
{
    return PathOfLevel(m_Levels.size() - 1, name);
}

std::string FolderRepair::PathOfLevel(std::size_t index, const std::string& name) const
{
    // The path's parts: the levels' names up to `index`, then `name` where given.
    const std::size_t count = index + (name.empty() ? 1 : 2);
    const auto part = [&](std::size_t i) { return Shown(i <= index ? m_Levels[i].Name : name); };
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i)
        length += part(i).size() + 1;
    std::string path = part(0);
    if (length <= kShownPath)
    {
        for (std::size_t i = 1; i < count; ++i)
            path += "/" + part(i);
        return path;
    }
    // The first parts and the last ones, each half of the whole at most, and how many lie between.
    std::size_t first = 0;
    while (first + 2 < count && path.size() + 1 + part(first + 1).size() <= kShownPath / 2)
        path += "/" + part(++first);
    std::size_t last = count - 1;
    std::size_t tail = part(last).size();
    while (last - 1 > first + 1 && tail + 1 + part(last - 1).size() <= kShownPath / 2)
        tail += 1 + part(--last).size();
    if (last - first > 1)
        path += "/...(" + std::to_string(last - first - 1) + " folders)...";
    for (std::size_t i = last; i < count; ++i)
        path += "/" + part(i);
    return path;
}

void FolderRepair::LeaveAlone(const std::string& name)
{
    if (m_LeftAlone.size() < kListed)
        m_LeftAlone.push_back(PathOf(name));
    else
        ++m_LeftAloneNotListed;
}

void FolderRepair::Fail(const std::string& what, const std::string& path, int error)
{
    Fail(what + " " + path + ": " + std::strerror(error));
}

void FolderRepair::Fail(const std::string& text)
{
    if (m_Errors.size() < kListed)
        m_Errors.push_back(text);
    else
        ++m_ErrorsNotListed;
}
