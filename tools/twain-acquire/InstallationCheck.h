// InstallationCheck: what twain-acquire can see for itself when the source refuses to open or enable.
#pragma once

#include <string>
#include <vector>

namespace tools
{

// The source says little through TWAIN (a return and a condition code); what went wrong is in its log,
// which is off unless its file exists. The program looks at what it can see itself, from the same
// places the source uses: the application folder ($QUORVIK_COMMON_APPDATA or /var/lib, then
// "quorvik_twain/"), its libraries and data folders, the display, and the log file in the home folder.
//
// Threads: any; it reads the environment and the file system only.
class InstallationCheck
{
public:
    // The application folder as the source computes it, with its trailing '/'.
    static std::string AppFolder();
    // The source's log file, "<home>/quorvik_twain_log.txt".
    static std::string LogFile();

    // One line per problem found (the SDK or a bridge library missing or unreadable at its path, a data
    // folder that cannot be made or written, no display that opens when `bDisplayNeeded`), then where
    // the source's log is, or how to switch it on.
    static std::vector<std::string> Findings(bool bDisplayNeeded);
};

} // namespace tools
