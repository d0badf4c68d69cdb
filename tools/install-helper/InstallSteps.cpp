// The install's steps that make a folder or a file, with their modes whatever the umask.
#include "InstallSteps.h"

#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace install_steps
{
namespace
{
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kListMode = 0644;

std::string Why(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// The whole content of the file, or "" when there is none.
bool ReadAll(const std::string& file, std::string& text, std::string& error)
{
    // With O_NOFOLLOW a symbolic link at the list's name fails the open instead of being read
    // through; a missing list (ENOENT) counts as empty, so it is written new.
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return true;
        error = Why("cannot read", file);
        return false;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        error = Why("cannot read", file);
    close(fd);
    // True only when the loop ended at end of file (read returned 0), not on a read error.
    return n == 0;
}

// Whether what has the name (a link followed: the administrator's paths may lead through one) is a folder.
bool IsFolder(const std::string& path, std::string& error)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) != 0)
    {
        // The message is built from stat's errno before lstat can change it; lstat replaces it
        // only when a symbolic link that leads nowhere has the name.
        error = Why("cannot make", path);
        struct stat link
        {
        };
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            error = "cannot make " + path + ": a symbolic link that leads nowhere has that name";
        return false;
    }
    if (!S_ISDIR(info.st_mode))
    {
        error = "cannot make " + path + ": a file that is no folder has that name";
        return false;
    }
    return true;
}

bool HasLine(const std::string& text, const std::string& line)
{
    // Wrapping both in line breaks matches whole lines only: for the text "ab\nc", "\nab\nc\n"
    // holds "\nc\n" but not "\nb\n", and a last line without its break still matches.
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}
} // namespace

bool MakeFolders(const std::string& folder, std::string& error)
{
    // Searching from index 1 keeps a leading slash from cutting an empty prefix; "/a/b" makes "/a"
    // (end 2), then "/a/b" (end npos, substr takes the whole).
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1))
    {
        const std::string path = folder.substr(0, end);
        // A trailing or doubled slash yields a prefix ending in '/', which is skipped.
        if (!path.empty() && path.back() != '/')
        {
            // The umask can only take bits from 0755, so chmod gives back what it took.
            if (mkdir(path.c_str(), kFolderMode) == 0)
            {
                if (chmod(path.c_str(), kFolderMode) != 0)
                {
                    error = Why("cannot set the mode of", path);
                    return false;
                }
            }
            else if (errno != EEXIST)
            {
                error = Why("cannot make", path);
                return false;
            }
            else if (!IsFolder(path, error))
                return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

bool AddLine(const std::string& file, const std::string& line, std::string& error)
{
    if (line.find('\n') != std::string::npos)
    {
        error = "cannot list \"" + line + "\" in " + file + ": it holds a line break";
        return false;
    }
    std::string text;
    if (!ReadAll(file, text, error))
        return false;
    // Nothing to write here, only the mode; a list without a final break goes on to be rewritten
    // so that it gets one.
    if (HasLine(text, line) && !text.empty() && text.back() == '\n')
    {
        if (chmod(file.c_str(), kListMode) != 0)
        {
            error = Why("cannot set the mode of", file);
            return false;
        }
        return true;
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    if (!HasLine(text, line))
        text += line + '\n';
    return ReplaceFile(file, text, kListMode, error);
}

bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode, std::string& error)
{
    // Refused before anything is written.
    if ((mode & S_IWOTH) != 0)
    {
        char octal[16];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        error = "cannot write " + file + " with mode " + octal +
                ": the install makes no file that others may write";
        return false;
    }
    std::string reason;
    // Only Replaced counts; any other result reports its reason.
    if (platform::ReplaceFile(file, text.data(), text.size(), reason, mode) ==
        platform::ReplaceResult::Replaced)
        return true;
    error = "cannot write " + file + ": " + reason;
    return false;
}

} // namespace install_steps
