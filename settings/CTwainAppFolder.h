// The source's application folder under the common application-data folder, and its sub-folders.
#pragma once

#include <string>

// Fills `path` with the common application-data folder followed by one '/', or leaves it empty and
// gives false when the folder is not known.
bool GetCommonAppDataFolder(std::string& path);

// The path logic behind QuorvikDevice's folder statics. It lives below the sensor code so that the
// settings readers can build their file paths without depending on the sensor class.
//
// Threads: Create and CreateDefaultFolders run on the application's thread during the process-wide
// set-up, the only writers of the folder; Get reads it afterwards from any thread without a lock.
class CTwainAppFolder
{
public:
    // Recomputes the application folder ("<common app data>/quorvik_twain/"); true when it is known.
    // Creates nothing.
    static bool Create();

    // Create, then makes the sub-folders the source writes into ("sensors_ffc", "sensors_parameters",
    // "processing_parameters") with any missing parents. Every one is attempted; true when all exist.
    static bool CreateDefaultFolders();

    // The application folder followed by `sub` and, when `bSlash`, one '/'. Before Create this is the
    // bare (relative) name. A name that could leave the application folder (absolute, or with a ".."
    // component) is refused: the result is empty and an error is logged.
    static std::string Get(const std::string& sub, bool bSlash);

    // True when `sub` names a place inside the application folder: not absolute, no ".." component.
    static bool IsSafeSubFolder(const std::string& sub);

    // Why a file could not be written into `folder`, as the log and the boxes tell it: the system's
    // reason, and when the folder is open to its group but this user is not in it, "; ask your
    // administrator to add you to the group <group>, then log in again". The data folders of an
    // installation belong to the group of the users who may change the shared data.
    static std::string ReasonWithRemedy(const std::string& folder, const std::string& reason);
    // "<path>: " followed by ReasonWithRemedy for the file's folder: a file that could not be written.
    static std::string FileNotWritten(const std::string& path, const std::string& reason);

private:
    static std::string m_strTwainFolder;
};
