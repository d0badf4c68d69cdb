// ReplaceFile: the Linux form of replacing a file whole: a new file written beside it and renamed over it.
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform
{

ReplaceResult ReplaceFile(const std::string& path, const char* pData, std::size_t size, std::string& reason,
                          mode_t mode)
{
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    // A name nobody uses: a leftover of an earlier process with the same id is stepped over.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = path + "." + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".new";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return ReplaceResult::NotCreated;
    }

    // The umask took its bits off at the creation; the file gets its mode before it has its name.
    int error = fchmod(fd, mode) == 0 ? 0 : errno;
    std::size_t done = 0;
    while (done < size && error == 0)
    {
        const ssize_t n = write(fd, pData + done, size - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        unlink(temporary.c_str());
        reason = std::strerror(error);
        return ReplaceResult::NotWritten;
    }
    return ReplaceResult::Replaced;
}

bool MakeSharedFileIfAbsent(const std::string& path, std::string& reason)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kSharedFileMode);
    if (fd < 0)
    {
        if (errno == EEXIST)
            return true;
        reason = std::strerror(errno);
        return false;
    }
    const int error = fchmod(fd, kSharedFileMode) == 0 ? 0 : errno;
    close(fd);
    if (error == 0)
        return true;
    // An empty file that kept the umask's mode would hand that mode on to every later save.
    unlink(path.c_str());
    reason = std::strerror(error);
    return false;
}

} // namespace platform
