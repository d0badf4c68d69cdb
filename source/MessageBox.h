// MessageBox: the one function through which the sensor code shows its error and warning boxes.
#pragma once

#include <QString>

#include <functional>

// The kinds of box the sensor code shows.
enum class _tErrorType : int
{
    Warning = 1,
    Error = 2,
};

// Shows a modal box with one Ok button, titled "Warning" or "Error", through the desktop alerts that
// ui/ registers (UserInterfaceRegistry): with the host's Qt application the box runs in it; without
// one, an application is created for the box and deleted afterwards. Where no box can be shown (no
// display can be opened, a host that runs only a core application, or no ui/ in the build) the box
// is written to the log and to the standard error stream instead.
//
// Threads: the application's thread only (the box is modal and runs a nested event loop there).
// The test hook is set by tests before the code under test runs.
class MessageBox
{
public:
    // Receives every box instead of the screen, so tests can answer boxes without blocking.
    using Hook = std::function<void(_tErrorType eKind, const QString& strTitle, const QString& strText)>;

    // Returns once the box is closed. Any other kind than Warning or Error shows nothing.
    static void Show(_tErrorType eKind, const QString& strText);

    // An empty hook shows real boxes again.
    static void SetHook(Hook hook);

private:
    static Hook m_Hook;
};
