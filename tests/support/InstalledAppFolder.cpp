// A fresh temporary application folder with the built SDK and bridge libraries installed in it.
#include "tests/support/InstalledAppFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qvtest
{
namespace fs = std::filesystem;

namespace
{
// The library folders of an installation, relative to the application folder and to the build's tree.
const char* const kLibraryFolders[] = {"quorvik_sdk/x64", "processing/x64"};
} // namespace

std::string BuiltAppTree()
{
#ifdef QV_APPTREE_DIR
    return QV_APPTREE_DIR;
#else
    return std::string();
#endif
}

bool InstallBuiltLibraries(const std::string& commonAppData)
{
    const std::string tree = BuiltAppTree();
    std::error_code error;
    if (tree.empty() || !fs::is_directory(tree, error))
        return false;
    const fs::path appFolder = fs::path(commonAppData) / "quorvik_twain";
    for (const char* sub : kLibraryFolders)
    {
        const fs::path from = fs::path(tree) / sub;
        const fs::path to = appFolder / sub;
        fs::create_directories(to, error);
        if (error)
            return false;
        if (!fs::is_directory(from, error))
            continue; // that library is not built (yet): the folder stays empty
        for (const fs::directory_entry& entry : fs::directory_iterator(from, error))
        {
            fs::create_symlink(fs::absolute(entry.path()), to / entry.path().filename(), error);
            if (error)
                return false;
        }
        if (error)
            return false;
    }
    return true;
}

InstalledAppFolder::InstalledAppFolder(const std::string& leaf) : TempHome(LogFile::Absent, leaf)
{
    if (!InstallBuiltLibraries(Root()))
        throw std::runtime_error("cannot install the built libraries from " + BuiltAppTree());
}

namespace
{
// The SDK's folder and file in the application folder (which ends with '/').
const char* const kSdkFolder = "quorvik_sdk/x64";
const char* const kSdkFile = "/libsensa2usb.so";
} // namespace

std::string AppFolderOfHost()
{
    const char* pszRoot = std::getenv("QUORVIK_COMMON_APPDATA");
    return std::string(pszRoot != nullptr ? pszRoot : "") + "/quorvik_twain/";
}

std::string SdkLibraryOfHost()
{
    return AppFolderOfHost() + kSdkFolder + kSdkFile;
}

std::string InstalledAppFolder::SdkFolder() const
{
    return AppFolder() + kSdkFolder;
}

std::string InstalledAppFolder::SdkLibrary() const
{
    return SdkFolder() + kSdkFile;
}

std::string InstalledAppFolder::ProcessingFolder() const
{
    return AppFolder() + "processing/x64";
}

void InstalledAppFolder::EnableLog() const
{
    WriteTextFile(LogPath(), "");
}

} // namespace qvtest
