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

// Makes the folder with every missing parent, each of mode 0775 less the process's umask (never
// writable by others); a folder that exists counts as made and is left as it is. False with the
// system's reason in `reason` (a file in the way, a parent this user may not write).
bool MakeFolders(const std::string& path, std::string& reason);

// "" when this process may make files in the existing folder, else the system's reason.
std::string WhyNotWritable(const std::string& folder);

// The group whose members may make files in `folder` where this process may not: the folder's group
// (its name, or its number when it has none), when the folder is open to its group and this process
// is refused for want of permission while not in that group. "" in every other case: the folder is
// writable, missing, closed to its group too, or refused for another reason (a read-only file system).
// A user added to the group since logging in is not in it yet: the group is given, as logging in
// again is what lets them in.
std::string GroupToJoin(const std::string& folder);

} // namespace platform
