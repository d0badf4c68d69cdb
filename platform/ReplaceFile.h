// ReplaceFile: the Linux form of replacing a file whole: a new file written beside it and renamed over it.
#pragma once

#include <sys/types.h>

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

// The mode of every file the source writes into its data folders, whatever the process's umask:
// readable by all, writable by its owner and by the folder's group, never by others. The data
// folders of an installation belong to the group of the users who may change the shared data and
// carry the set-group-ID bit, so each new file takes that group and every member can replace it.
constexpr mode_t kSharedFileMode = 0664;

// Windows replaces a file whole with ReplaceFile or MoveFileEx (MOVEFILE_REPLACE_EXISTING); here:
// writes `size` bytes as the whole new content of `path`: into a new file in the same folder (mode
// `mode`, kSharedFileMode unless the caller says otherwise, its group the folder's when the folder
// has the set-group-ID bit, else this process's), flushed to the disk, then renamed over the name. A
// failure leaves the earlier file as it was and no partial file, with the system's reason in `reason`.
// The name itself is replaced: a symbolic link there is replaced, never written through, and the
// earlier file's owner and permissions play no part (only the folder's do). The source's data folders
// are shared by the users of a group, so a file that one member's source wrote is replaced by
// another's, and a link that another user put there cannot make this user's source write elsewhere.
ReplaceResult ReplaceFile(const std::string& path, const char* pData, std::size_t size, std::string& reason,
                          mode_t mode = kSharedFileMode);

// Makes an empty file of mode kSharedFileMode at `path` unless something has that name already (which
// counts as done: it is neither opened nor changed). False with the system's reason otherwise.
bool MakeSharedFileIfAbsent(const std::string& path, std::string& reason);

} // namespace platform
