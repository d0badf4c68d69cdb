// The source's application folder under the common application-data folder, and its sub-folders.
#include "settings/CTwainAppFolder.h"

#include "logging/Log.h"
#include "platform/Folders.h"
#include "platform/LocalPath.h"

std::string CTwainAppFolder::m_strTwainFolder;

bool GetCommonAppDataFolder(std::string& path)
{
    path.clear();
    std::string folder = platform::CommonAppDataFolder();
    if (folder.empty())
        return false;
    if (folder.back() != '/')
        folder += '/';
    path = folder;
    return true;
}

bool CTwainAppFolder::Create()
{
    m_strTwainFolder.clear();
    if (GetCommonAppDataFolder(m_strTwainFolder))
        m_strTwainFolder += "quorvik_twain/";
    return !m_strTwainFolder.empty();
}

bool CTwainAppFolder::CreateDefaultFolders()
{
    if (!Create())
        return false;
    bool bAllCreated = true;
    for (const char* sub : {"sensors_ffc", "sensors_parameters", "processing_parameters"})
    {
        // The usual reason is a folder of another user (an installation made by root): the log says
        // which folder and why, as nothing else will.
        const std::string path = m_strTwainFolder + sub;
        std::string reason;
        if (!platform::MakeFolders(path, reason))
        {
            logs::logger()->Error("CTwainAppFolder::CreateDefaultFolders cannot make {}: {}", path, reason);
            bAllCreated = false;
            continue;
        }
        // Made earlier but not writable: opening still works, the files written later will fail.
        reason = platform::WhyNotWritable(path);
        if (!reason.empty())
            logs::logger()->Warn("CTwainAppFolder::CreateDefaultFolders {} is not writable: {}", path,
                                 ReasonWithRemedy(path, reason));
    }
    return bAllCreated;
}

std::string CTwainAppFolder::ReasonWithRemedy(const std::string& folder, const std::string& reason)
{
    std::string text = reason;
    const std::string group = platform::GroupToJoin(folder);
    if (!group.empty())
        text += "; ask your administrator to add you to the group " + group + ", then log in again";
    return text;
}

std::string CTwainAppFolder::FileNotWritten(const std::string& path, const std::string& reason)
{
    return path + ": " + ReasonWithRemedy(platform::FolderOf(path), reason);
}

bool CTwainAppFolder::IsSafeSubFolder(const std::string& sub)
{
    if (!sub.empty() && (sub.front() == '/' || sub.front() == '\\'))
        return false;
    // Backslashes count as separators too: a Windows-style name must not sneak a ".." past the check.
    std::size_t start = 0;
    while (start <= sub.size())
    {
        const std::size_t end = sub.find_first_of("/\\", start);
        const std::size_t stop = end == std::string::npos ? sub.size() : end;
        if (sub.compare(start, stop - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

std::string CTwainAppFolder::Get(const std::string& sub, bool bSlash)
{
    if (!IsSafeSubFolder(sub))
    {
        logs::logger()->Error("CTwainAppFolder::Get refused sub-folder {}", sub);
        return std::string();
    }
    std::string path = m_strTwainFolder + sub;
    if (bSlash)
        path += '/';
    return path;
}
