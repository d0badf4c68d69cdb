// The Linux forms of the Windows folders the source uses: common application data and home, and making them.
#pragma once

#include <string>

namespace platform
{

// $QUORVIK_COMMON_APPDATA when set and not empty, else "/var/lib". Never ends in '/'
// unless it is the root folder itself.
std::string CommonAppDataFolder();

// $HOME when set and not empty, else the password database's home folder, else "".
std::string HomeFolder();

// Makes the folder with every missing parent (the process's umask decides their modes); a folder that
// exists counts as made. False with the system's reason in `reason` (a file in the way, a parent this
// user may not write).
bool MakeFolders(const std::string& path, std::string& reason);

// "" when this process may make files in the existing folder, else the system's reason.
std::string WhyNotWritable(const std::string& folder);

} // namespace platform
