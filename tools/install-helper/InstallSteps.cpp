// The install's steps that make a folder or a file, with their modes whatever the umask.
#include "InstallSteps.h"

#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    return n == 0;
}

bool HasLine(const std::string& text, const std::string& line)
{
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}
} // namespace

bool MakeFolders(const std::string& folder, std::string& error)
{
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1))
    {
        const std::string path = folder.substr(0, end);
        if (!path.empty() && path.back() != '/')
        {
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
    if (HasLine(text, line))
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
    return ReplaceFile(file, text + line + '\n', kListMode, error);
}

bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode, std::string& error)
{
    std::string reason;
    if (platform::ReplaceFile(file, text.data(), text.size(), reason, mode) ==
        platform::ReplaceResult::Replaced)
        return true;
    error = "cannot write " + file + ": " + reason;
    return false;
}

} // namespace install_steps
