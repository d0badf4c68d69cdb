// Whether a file that the source is about to read is a regular file of a sensible size.
#pragma once

#include <cstdint>
#include <string>

namespace platform
{

// What a path turned out to be, looked at (through any symbolic links) without opening it.
enum class FileKind
{
    Absent,     // nothing there, or nothing the process may look at
    Regular,    // a regular file within the bound
    NotRegular, // a FIFO, a device, a socket or a folder: opening or reading it may never end
    TooLarge,   // a regular file larger than the bound
};

// The source reads only regular files of at most maxBytes: a FIFO blocks open() until a writer
// comes, a link to /dev/zero never ends, and no file of the source is anywhere near the bounds its
// readers give. A file that changes between this look and the reading is not caught.
FileKind RegularFileOfAtMost(const std::string& path, std::uint64_t maxBytes);

// "absent", "a regular file", "not a regular file" or "larger than the bound", for log lines.
const char* FileKindText(FileKind kind);

} // namespace platform
