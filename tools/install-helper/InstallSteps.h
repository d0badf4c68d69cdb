// The install's steps that make a folder or a file: each gets its mode from us, never from the
// installer's umask, and is never open to others on the way.
#pragma once

#include <sys/types.h>

#include <string>

namespace install_steps
{

// Makes the folder and every missing folder above it, each mode 0755 (made 0755 at most, so that no
// other user can put anything in it before its mode is set, then given 0755 whatever the umask took
// away). Folders that exist stay as they are (a link to a folder counts as one). False, with `error`, when
// one cannot be made, or when something that is no folder has its name (a file, a link that leads
// nowhere).
bool MakeFolders(const std::string& folder, std::string& error);

// Writes `text` as the whole content of `file` with `mode`, whatever the umask: platform::ReplaceFile,
// written beside it and renamed over it, so that a reader sees the old content or the new one, whole.
// False, with `error`, when it cannot be written, or when `mode` lets others write (nothing is written).
bool ReplaceFile(const std::string& file, const std::string& text, mode_t mode, std::string& error);

// Adds `line` to the list of lines in `file` unless a line of it is `line` already, also a last line
// without its line break. The list is written anew (ReplaceFile), mode 0644, and its last line always
// ends with a line break; a list that holds the line already and ends with one is only given mode 0644.
// False, with `error`, when it cannot be read or written, or when `line` holds a line break.
bool AddLine(const std::string& file, const std::string& line, std::string& error);

} // namespace install_steps
