// The Linux forms of the Windows folders the source uses: common application data and home.
#pragma once

#include <string>

namespace platform
{

// $QUORVIK_COMMON_APPDATA when set and not empty, else "/var/lib". Never ends in '/'
// unless it is the root folder itself.
std::string CommonAppDataFolder();

// $HOME when set and not empty, else the password database's home folder, else "".
std::string HomeFolder();

} // namespace platform
