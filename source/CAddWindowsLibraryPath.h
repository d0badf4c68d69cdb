// A scoped guard that makes a library's folder the process-wide library directory while it lives.
#pragma once

#include <QString>

#include <string>

// Sets the library directory to `folder` and restores the earlier value (or none) when destroyed,
// so the libraries next to a loaded one are found. The value is process-wide: the guard changes it
// for every thread while it lives. Used on the application's thread during library loading.
class CAddWindowsLibraryPath
{
public:
    explicit CAddWindowsLibraryPath(const QString& folder);
    ~CAddWindowsLibraryPath();

    CAddWindowsLibraryPath(const CAddWindowsLibraryPath&) = delete;
    CAddWindowsLibraryPath& operator=(const CAddWindowsLibraryPath&) = delete;

private:
    bool m_bWasEmpty = false; // no library directory was set before
    bool m_bSet = false;      // this guard changed the directory and restores it
    // The earlier value, whatever its length.
    std::string m_strPrevious;
};
