// A file written under a temporary name beside it and renamed into place once complete.
#include "twain/AtomicFile.h"

#include "platform/LocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

// The folder of a path ("." for a bare name) and its last component.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    folder = platform::FolderOf(path);
    const std::size_t slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new, empty file of a name no one else uses, beside `target` ("<folder>/.<name>.<tag>"),
// with `mode` less the process's umask. Its path, or "" when none could be made.
std::string createTemporaryBeside(const std::string& target, mode_t mode)
{
    static std::atomic<unsigned> s_counter{0};
    std::string folder;
    std::string name;
    splitPath(target, folder, name);
    // A file name may have at most 255 bytes.
    name = name.substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto tick =
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char tag[64];
        std::snprintf(tag, sizeof(tag), ".%d.%u.%llx.part", static_cast<int>(getpid()), s_counter++,
                      tick & 0xFFFFFF);
        const std::string path = folder + "/." + name + tag;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

} // namespace

AtomicFile::AtomicFile(const std::string& path) : m_Target(path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) == 0)
    {
        if (!S_ISREG(info.st_mode))
        {
            m_WritePath = path;
            return;
        }
        // Through any links to the file itself, so that the link stays a link.
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                                   &std::free);
        if (resolved)
            m_Target = resolved.get();
        m_bReplacing = true;
        m_Mode = info.st_mode & 07777;
    }
    else
    {
        struct stat link
        {
        };
        // A link that leads nowhere is written through, as it always was.
        if (lstat(path.c_str(), &link) == 0)
        {
            m_WritePath = path;
            return;
        }
    }
    // A file that replaces another is private until it takes the old one's mode at the commit; a
    // new one gets what the umask gives any new file.
    m_WritePath = createTemporaryBeside(m_Target, m_bReplacing ? 0600 : 0666);
    m_bTemporary = !m_WritePath.empty();
}

AtomicFile::~AtomicFile()
{
    if (m_bTemporary)
        unlink(m_WritePath.c_str());
}

bool AtomicFile::Commit()
{
    if (!m_bTemporary)
        return !m_WritePath.empty();
    if (m_bReplacing)
        chmod(m_WritePath.c_str(), m_Mode);
    if (rename(m_WritePath.c_str(), m_Target.c_str()) != 0)
        return false;
    m_bTemporary = false;
    return true;
}
