// A scoped guard that makes a library's folder the process-wide library directory while it lives.
#include "source/CAddWindowsLibraryPath.h"

#include "logging/Log.h"
#include "platform/DllDirectory.h"
#include "platform/LocalPath.h"

CAddWindowsLibraryPath::CAddWindowsLibraryPath(const QString& folder)
{
    m_strPrevious = platform::GetDllDirectory();
    if (m_strPrevious.empty())
    {
        m_bWasEmpty = true;
        logs::logger()->Info("CAddWindowsLibraryPath::CAddWindowsLibraryPath GetDllDirectory is empty");
    }
    // Paths that the source builds use '/' only, whatever separators the caller mixed in.
    QString directory = folder;
    directory.replace(QLatin1Char('\\'), QLatin1Char('/'));
    platform::SetDllDirectory(platform::ToLocalPath(directory));
    m_bSet = true;
}

CAddWindowsLibraryPath::~CAddWindowsLibraryPath()
{
    if (m_bSet)
        platform::SetDllDirectory(m_bWasEmpty ? std::string() : m_strPrevious);
}
