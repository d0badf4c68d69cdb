// InstallationCheck: what twain-acquire can see for itself when the source refuses to open or enable.
#include "tools/twain-acquire/InstallationCheck.h"

#include "platform/Display.h"
#include "platform/Folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tools
{
namespace
{
namespace fs = std::filesystem;

// The libraries that an installation puts into the application folder, and what they are.
struct Library
{
    const char* path; // relative to the application folder
    const char* what;
};
const Library kLibraries[] = {
    {"quorvik_sdk/x64/libsensa2usb.so", "the sensor SDK"},
    {"processing/x64/libtonalbridge.so", "the processing bridge"},
    {"processing/x64/libprocessing.so", "the processing library"},
};

// The folders that the source makes and writes into.
const char* const kDataFolders[] = {"sensors_ffc", "sensors_parameters", "processing_parameters"};

// "" when the folder can take new files (or can be made where it is missing), else what is wrong.
std::string folderProblem(const fs::path& folder)
{
    // A missing folder is made by the source: its nearest existing parent must take it.
    fs::path existing = folder;
    std::error_code error;
    while (existing.has_relative_path() && !fs::exists(existing, error))
        existing = existing.parent_path();
    if (access(existing.c_str(), W_OK | X_OK) == 0)
        return std::string();
    const std::string why = std::strerror(errno);
    if (existing == folder)
        return "the source's folder " + folder.string() + " is not writable: " + why;
    return "the source's folder " + folder.string() + " cannot be made in " + existing.string() + ": " + why;
}
} // namespace

std::string InstallationCheck::AppFolder()
{
    std::string folder = platform::CommonAppDataFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "quorvik_twain/";
}

std::string InstallationCheck::LogFile()
{
    std::string home = platform::HomeFolder();
    if (!home.empty() && home.back() != '/')
        home += '/';
    return home + "quorvik_twain_log.txt";
}

std::vector<std::string> InstallationCheck::Findings(bool bDisplayNeeded)
{
    std::vector<std::string> findings;
    const std::string app = AppFolder();
    for (const Library& library : kLibraries)
    {
        const std::string path = app + library.path;
        if (access(path.c_str(), R_OK) != 0)
        {
            const std::string why = std::strerror(errno);
            findings.push_back(std::string(library.what) + " " + path + " cannot be read: " + why);
        }
    }
    for (const char* sub : kDataFolders)
    {
        const std::string problem = folderProblem(app + sub);
        if (!problem.empty())
            findings.push_back(problem);
    }
    if (bDisplayNeeded && !platform::CanOpenDisplay())
    {
        const char* pszDisplay = std::getenv("DISPLAY");
        findings.push_back(std::string("no display opens (DISPLAY ") +
                           (pszDisplay != nullptr && *pszDisplay != '\0' ? std::string("is ") + pszDisplay
                                                                         : std::string("is not set")) +
                           "): the source's dialog needs one");
    }
    const std::string log = LogFile();
    std::error_code error;
    if (fs::exists(log, error))
        findings.push_back("the source's log is " + log);
    else
        findings.push_back("the source writes its log only into an existing " + log + ": create it (touch " +
                           log + ") and try again to see the source's reasons there");
    return findings;
}

} // namespace tools
