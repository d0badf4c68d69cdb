// ReplaceFile: the Linux form of replacing a file whole: a new file written beside it and renamed over it.
#pragma once

#include <cstddef>
#include <string>

namespace platform
{

enum class ReplaceResult
{
    Replaced,
    NotCreated, // no new file could be made beside the name (the folder is missing or not writable)
    NotWritten, // the new file could not be written whole or given the name; it is removed again
};

// Windows replaces a file whole with ReplaceFile or MoveFileEx (MOVEFILE_REPLACE_EXISTING); here:
// writes `size` bytes as the whole new content of `path`: into a new file in the same folder (its mode
// from the process's umask), flushed to the disk, then renamed over the name. A failure leaves the
// earlier file as it was and no partial file, with the system's reason in `reason`.
// The name itself is replaced: a symbolic link there is replaced, never written through, and the
// earlier file's owner and permissions play no part (only the folder's do). The source's data folders
// are shared by every local user, so a file that one user's source wrote is replaced by another's, and
// a link that another user put there cannot make this user's source write elsewhere.
ReplaceResult ReplaceFile(const std::string& path, const char* pData, std::size_t size, std::string& reason);

} // namespace platform
