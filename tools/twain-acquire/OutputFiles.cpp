// OutputFiles: the files twain-acquire writes its images to: checked before any exposure, never replaced.
#include "tools/twain-acquire/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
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

std::string systemReason(int error)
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

// A new empty file at the first name that `name` gives (for attempts 0, 1, 2...) that no file has, made
// with `mode` under the process's umask; its descriptor (open for writing) and path, or -1 with the reason.
int createNewFile(const std::function<std::string(int)>& name, mode_t mode, std::string& path,
                  std::string& error)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        path = name(attempt);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        const int problem = errno;
        if (problem != EEXIST)
        {
            error = systemReason(problem);
            return -1;
        }
    }
    error = systemReason(EEXIST);
    return -1;
}

// A new empty hidden file "<folder>/.twain-acquire-<pid>-<n>.<extension>"; the umask decides its mode,
// as for any file a program makes.
int createHiddenFile(const fs::path& folder, const std::string& extension, std::string& path,
                     std::string& error)
{
    static unsigned serial = 0;
    return createNewFile(
        [&](int)
        {
            return (folder / (".twain-acquire-" + std::to_string(getpid()) + "-" + std::to_string(++serial) +
                              "." + extension))
                .string();
        },
        0666, path, error);
}

// "<stem of intended>-kept-<local date>-<time>": the start of the name of an image kept elsewhere, which
// says what it was to be called and when it was kept.
std::string keptBase(const std::string& intended)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return fs::path(intended).stem().string() + "-kept-" + stamp;
}

// "<base>.<extension>", from the second on "<base>-<n>.<extension>".
std::string keptName(const std::string& base, long long n, const std::string& extension)
{
    return base + (n > 1 ? "-" + std::to_string(n) : std::string()) + "." + extension;
}

// A size for a person: "16 kB", "4.8 MB".
std::string readableSize(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1000000)
        std::snprintf(text, sizeof text, "%llu kB", static_cast<unsigned long long>((bytes + 500) / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}
} // namespace

OutputFiles::OutputFiles(std::string output, std::string extension, int count)
    : m_Output(std::move(output)), m_Extension(std::move(extension)), m_Count(count)
{
}

OutputFiles OutputFiles::Kept(const std::string& folder, const std::string& prefix,
                              const std::string& intended, std::string extension, bool bPrivate)
{
    OutputFiles files(folder, std::move(extension), 1);
    files.m_Naming = Naming::Kept;
    files.m_KeptBase = prefix + keptBase(intended);
    files.m_bPrivate = bPrivate;
    return files;
}

bool OutputFiles::NamesFolder(const std::string& output)
{
    std::error_code ec;
    return output.empty() || output.back() == '/' || fs::is_directory(output, ec);
}

std::string OutputFiles::folderOfImages() const
{
    if (m_Naming != Naming::FileName)
        return m_Output.empty() ? std::string(".") : m_Output;
    const fs::path parent = fs::path(m_Output).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string OutputFiles::nextPath() const
{
    char name[64];
    if (m_Naming == Naming::Numbered)
    {
        std::snprintf(name, sizeof name, "image-%03lld.%s", m_NextNumber, m_Extension.c_str());
        return (fs::path(folderOfImages()) / name).string();
    }
    if (m_Naming == Naming::Kept)
        return (fs::path(folderOfImages()) / keptName(m_KeptBase, m_NextNumber, m_Extension)).string();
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
    if (m_Naming != Naming::Kept)
        m_Naming = NamesFolder(m_Output) ? Naming::Numbered : Naming::FileName;
    m_Written = 0;
    m_NextNumber = 1;
    const std::string folder = folderOfImages();
    if (m_Naming != Naming::FileName)
    {
        if (!fs::is_directory(folder, ec))
        {
            fs::create_directories(folder, ec);
            if (ec)
            {
                error = (m_Naming == Naming::Kept ? "cannot make " : "cannot make the output folder ") +
                        folder + ": " + ec.message();
                return false;
            }
        }
        // A fallback place is tried when an image already waits: its first write is the proof.
        if (m_Naming == Naming::Kept)
            return true;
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
            error = "cannot write " + m_Output + ": " + systemReason(problem);
            return false;
        }
    }

    // A file made and removed again: the one proof that the folder takes files (a read-only mount, a
    // folder of another user, permissions that root ignores).
    std::string temporary;
    std::string why;
    const int fd = createHiddenFile(folder, m_Extension, temporary, why);
    if (fd < 0)
    {
        error = (m_Naming == Naming::Numbered ? "cannot write in the output folder " + folder
                                              : "cannot write " + m_Output) +
                ": " + why;
        return false;
    }
    close(fd);
    unlink(temporary.c_str());

    if (m_Naming == Naming::Numbered)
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
            error = "cannot write " + path + ": " + systemReason(problem) +
                    (problem == EEXIST ? " (an existing file is never replaced)" : "");
            m_Written = 0;
            return false;
        }
    }
    m_Written = 0;
    return true;
}

bool OutputFiles::HasRoom(std::uint64_t bytesPerImage, const std::string& what, std::string& error) const
{
    const std::string folder = folderOfImages();
    struct statvfs info
    {
    };
    if (statvfs(folder.c_str(), &info) != 0 || info.f_frsize == 0)
        return true; // the file system does not say: the writes will tell
    // Each file takes whole blocks, and a block more for what the file system keeps about it. The
    // room counted is what a user who is not root may take.
    const std::uint64_t block = info.f_frsize;
    const std::uint64_t perImage = (bytesPerImage + block - 1) / block * block + block;
    const std::uint64_t needed = perImage * static_cast<std::uint64_t>(m_Count);
    const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * block;
    if (available >= needed)
        return true;
    error = (m_Naming == Naming::FileName ? "cannot write " + m_Output
                                          : "cannot write in the output folder " + folder) +
            ": not enough room for " +
            (m_Count == 1 ? std::string("the image") : std::to_string(m_Count) + " images") + " (" + what +
            ": up to " + readableSize(needed) + "; " + readableSize(available) + " free)";
    return false;
}

int OutputFiles::createTemporary(std::string& temporary, std::string& error)
{
    if (m_Naming != Naming::Kept)
        return createHiddenFile(folderOfImages(), m_Extension, temporary, error);
    // A fallback place's file has its own name at once, "-2", "-3"... after a name that is taken.
    const long long first = m_NextNumber;
    return createNewFile(
        [&](int attempt)
        {
            m_NextNumber = first + attempt;
            return nextPath();
        },
        m_bPrivate ? 0600 : 0666, temporary, error);
}

bool OutputFiles::commit(const std::string& temporary, std::string& path, Failure& failure)
{
    if (m_Naming == Naming::Kept)
    {
        // Written under its own name already; a file that the source wrote in its place has the mode
        // the source gave it.
        if (m_bPrivate)
            chmod(temporary.c_str(), 0600);
        syncFolder(temporary);
        path = temporary;
        ++m_Written;
        return true;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt)
    {
        const std::string target = nextPath();
        const int problem = renameWithoutReplacing(temporary, target);
        if (problem == 0)
        {
            syncFolder(target);
            path = target;
            ++m_Written;
            if (m_Naming == Naming::Numbered)
                ++m_NextNumber;
            return true;
        }
        // Another program took the number meanwhile: the next one is as good.
        if (problem == EEXIST && m_Naming == Naming::Numbered)
        {
            ++m_NextNumber;
            continue;
        }
        failure = Failure{target,
                          systemReason(problem) +
                              (problem == EEXIST
                                   ? " (a file of that name was made meanwhile, and no file is replaced)"
                                   : ""),
                          temporary};
        return false;
    }
    failure = Failure{nextPath(), systemReason(EEXIST), temporary};
    return false;
}

bool OutputFiles::Write(const std::string& bytes, std::string& path, Failure& failure)
{
    failure = Failure{nextPath(), std::string(), std::string()};
    std::string temporary;
    const int fd = createTemporary(temporary, failure.Reason);
    if (fd < 0)
        return false;
    failure.Path = nextPath(); // a fallback place may have stepped over a taken name
    int problem = writeAll(fd, bytes);
    if (problem != 0)
        close(fd);
    else
        problem = syncAndClose(fd);
    if (problem != 0)
    {
        // The bytes are still in memory: nothing of a file that may be partial is kept.
        unlink(temporary.c_str());
        failure.Reason = systemReason(problem);
        return false;
    }
    return commit(temporary, path, failure);
}

bool OutputFiles::StartTemporary(std::string& temporary, Failure& failure)
{
    failure = Failure{nextPath(), std::string(), std::string()};
    const int fd = createTemporary(temporary, failure.Reason);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool OutputFiles::FinishTemporary(const std::string& temporary, std::string& path, Failure& failure)
{
    failure = Failure{nextPath(), std::string(), std::string()};
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const int problem = fd < 0 ? errno : syncAndClose(fd);
    if (problem != 0)
    {
        // The file is the only copy of the image: it stays for the program to keep elsewhere.
        failure.Reason = systemReason(problem);
        failure.Leftover = fd < 0 ? std::string() : temporary;
        return false;
    }
    return commit(temporary, path, failure);
}

void OutputFiles::Discard(const std::string& temporary)
{
    if (!temporary.empty())
        unlink(temporary.c_str());
}

bool OutputFiles::KeepBeside(const std::string& temporary, const std::string& intended, std::string& path,
                             std::string& reason) const
{
    const fs::path folder = fs::path(temporary).parent_path();
    const std::string base = keptBase(intended);
    for (long long n = 1; n <= kNameAttempts; ++n)
    {
        const std::string target = (folder / keptName(base, n, m_Extension)).string();
        const int problem = renameWithoutReplacing(temporary, target);
        if (problem == 0)
        {
            syncFolder(target);
            path = target;
            return true;
        }
        if (problem != EEXIST)
        {
            reason = systemReason(problem);
            return false;
        }
    }
    reason = systemReason(EEXIST);
    return false;
}

} // namespace tools
