// Whether a file that the source is about to read is a regular file of a sensible size.
#include "platform/RegularFile.h"

#include <sys/stat.h>

namespace platform
{

FileKind RegularFileOfAtMost(const std::string& path, std::uint64_t maxBytes)
{
    struct stat info
    {
    };
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return FileKind::Absent;
    if (!S_ISREG(info.st_mode))
        return FileKind::NotRegular;
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return FileKind::TooLarge;
    return FileKind::Regular;
}

const char* FileKindText(FileKind kind)
{
    switch (kind)
    {
    case FileKind::Absent:
        return "absent";
    case FileKind::Regular:
        return "a regular file";
    case FileKind::NotRegular:
        return "not a regular file";
    case FileKind::TooLarge:
        return "larger than the bound";
    }
    return "unknown";
}

} // namespace platform
