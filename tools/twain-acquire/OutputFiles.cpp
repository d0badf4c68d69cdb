// OutputFiles: the files twain-acquire writes its images to: checked before any exposure, never replaced.
#include "tools/twain-acquire/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tools
{
namespace
{
namespace fs = std::filesystem;

// Numbers beyond this are somebody else's naming, not a count of images.
constexpr long long kHighestNumber = 999999999;
// Names taken meanwhile by another writer that a folder's numbering steps over before it gives up.
constexpr int kNameAttempts = 1000;

std::string reason(int error)
{
    return std::strerror(error);
}

// The number of "image-<digits>.<anything>", or -1.
long long imageNumber(const std::string& name)
{
    static const std::string prefix = "image-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    std::size_t end = prefix.size();
    long long number = 0;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9')
    {
        number = number * 10 + (name[end] - '0');
        if (number > kHighestNumber)
            return -1;
        ++end;
    }
    if (end == prefix.size() || end >= name.size() || name[end] != '.')
        return -1;
    return number;
}

// Writes every byte, through interruptions and partial writes; 0 or the error.
int writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Flushes and closes; 0 or the first error.
int syncAndClose(int fd)
{
    int error = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// The new name in the folder reaches the disk too, not only the file's bytes.
void syncFolder(const std::string& file)
{
    const fs::path parent = fs::path(file).parent_path();
    const int fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

// Gives `from` the name `to` unless a file has that name; 0 or the error (EEXIST when one has).
int renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a second link is made only when the name is free.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    unlink(from.c_str());
    return 0;
}
} // namespace

OutputFiles::OutputFiles(std::string output, std::string extension, int count)
    : m_Output(std::move(output)), m_Extension(std::move(extension)), m_Count(count)
{
}

std::string OutputFiles::folderOfImages() const
{
    if (m_bFolder)
        return m_Output.empty() ? std::string(".") : m_Output;
    const fs::path parent = fs::path(m_Output).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string OutputFiles::nextPath() const
{
    char name[64];
    if (m_bFolder)
    {
        std::snprintf(name, sizeof name, "image-%03lld.%s", m_NextNumber, m_Extension.c_str());
        return (fs::path(folderOfImages()) / name).string();
    }
    const int index = m_Written + 1;
    if (index == 1)
        return m_Output;
    // One file name for several images: the second and later get "-<n>" before the extension.
    const fs::path file(m_Output);
    std::snprintf(name, sizeof name, "-%d", index);
    return (file.parent_path() / (file.stem().string() + name + file.extension().string())).string();
}

bool OutputFiles::Prepare(std::string& error)
{
    std::error_code ec;
    m_bFolder = m_Output.empty() || m_Output.back() == '/' || fs::is_directory(m_Output, ec);
    m_Written = 0;
    m_NextNumber = 1;
    const std::string folder = folderOfImages();
    if (m_bFolder)
    {
        if (!fs::is_directory(folder, ec))
        {
            fs::create_directories(folder, ec);
            if (ec)
            {
                error = "cannot make the output folder " + folder + ": " + ec.message();
                return false;
            }
        }
    }
    else
    {
        // The folder of a file name is not made: a mistyped folder is refused, not created.
        struct stat info
        {
        };
        const int problem = stat(folder.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        if (problem != 0)
        {
            error = "cannot write " + m_Output + ": " + reason(problem);
            return false;
        }
    }

    // A file made and removed again: the one proof that the folder takes files (a read-only mount, a
    // folder of another user, permissions that root ignores).
    std::string temporary;
    std::string why;
    const int fd = createTemporary(temporary, why);
    if (fd < 0)
    {
        error = (m_bFolder ? "cannot write in the output folder " + folder : "cannot write " + m_Output) +
                ": " + why;
        return false;
    }
    close(fd);
    unlink(temporary.c_str());

    if (m_bFolder)
    {
        // The numbering goes on after the images already there.
        long long highest = 0;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            highest = std::max(highest, imageNumber(it->path().filename().string()));
        if (ec)
        {
            error = "cannot read the output folder " + folder + ": " + ec.message();
            return false;
        }
        m_NextNumber = highest + 1;
        return true;
    }

    // Every name the run may give must be free now: an existing file is never replaced.
    for (m_Written = 0; m_Written < m_Count; ++m_Written)
    {
        const std::string path = nextPath();
        struct stat info
        {
        };
        // A link counts as a file, also one that leads nowhere.
        const int problem = lstat(path.c_str(), &info) == 0 ? EEXIST : errno;
        if (problem != ENOENT)
        {
            error = "cannot write " + path + ": " + reason(problem) +
                    (problem == EEXIST ? " (an existing file is never replaced)" : "");
            m_Written = 0;
            return false;
        }
    }
    m_Written = 0;
    return true;
}

int OutputFiles::createTemporary(std::string& temporary, std::string& error) const
{
    static unsigned serial = 0;
    const fs::path folder(folderOfImages());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string name =
            ".twain-acquire-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "." + m_Extension;
        temporary = (folder / name).string();
        // The umask decides the mode, as for any file a program makes.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int problem = errno;
        if (problem != EEXIST)
        {
            error = reason(problem);
            return -1;
        }
    }
    error = reason(EEXIST);
    return -1;
}

bool OutputFiles::commit(const std::string& temporary, std::string& path, std::string& error)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string target = nextPath();
        const int problem = renameWithoutReplacing(temporary, target);
        if (problem == 0)
        {
            syncFolder(target);
            path = target;
            ++m_Written;
            if (m_bFolder)
                ++m_NextNumber;
            return true;
        }
        // Another program took the number meanwhile: the next one is as good.
        if (problem == EEXIST && m_bFolder)
        {
            ++m_NextNumber;
            continue;
        }
        error = "cannot name the image " + target + ": " + reason(problem) + "; it is kept as " + temporary;
        return false;
    }
    error = "cannot name the image " + nextPath() + ": " + reason(EEXIST) + "; it is kept as " + temporary;
    return false;
}

bool OutputFiles::Write(const std::string& bytes, std::string& path, std::string& error)
{
    std::string temporary;
    std::string why;
    const int fd = createTemporary(temporary, why);
    if (fd < 0)
    {
        error = "cannot write " + nextPath() + ": " + why;
        return false;
    }
    int problem = writeAll(fd, bytes);
    if (problem != 0)
        close(fd);
    else
        problem = syncAndClose(fd);
    if (problem != 0)
    {
        unlink(temporary.c_str());
        error = "cannot write " + nextPath() + ": " + reason(problem) + " (no part of it was left)";
        return false;
    }
    return commit(temporary, path, error);
}

bool OutputFiles::StartTemporary(std::string& temporary, std::string& error)
{
    std::string why;
    const int fd = createTemporary(temporary, why);
    if (fd < 0)
    {
        error = "cannot write " + nextPath() + ": " + why;
        return false;
    }
    close(fd);
    return true;
}

bool OutputFiles::FinishTemporary(const std::string& temporary, std::string& path, std::string& error)
{
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const int problem = fd < 0 ? errno : syncAndClose(fd);
    if (problem != 0)
    {
        Discard(temporary);
        error = "cannot write " + nextPath() + ": " + reason(problem) + " (no part of it was left)";
        return false;
    }
    return commit(temporary, path, error);
}

void OutputFiles::Discard(const std::string& temporary)
{
    if (!temporary.empty())
        unlink(temporary.c_str());
}

} // namespace tools
