// SetDllDirectory and GetDllDirectory on Linux: a process-wide value kept for save-and-restore code.
// It does not change how libraries are found: every library is loaded by its full path.
#pragma once

#include <string>

namespace platform
{

// Sets the value; an empty text clears it (as SetDllDirectory(NULL) does).
void SetDllDirectory(const std::string& folder);

// The value last set, or "" when none is set.
std::string GetDllDirectory();

} // namespace platform
