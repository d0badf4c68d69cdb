// The source's dialog as a test in this process meets it: where its windows go, the dialogs and
// their widgets found by object name, pictures of them, and the wait that plays the application's
// loop until the dialog shows what the test waits for.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qvtest
{

// Where the source's windows go: offscreen (no X server, no desktop of the developer's), or the X
// server that the test script starts for the tests labelled x11 (QV_SCREEN=x11, DISPLAY set).
enum class Screen
{
    Offscreen,
    X11
};

inline Screen ScreenOfTest()
{
    const char* pszScreen = std::getenv("QV_SCREEN");
    return pszScreen != nullptr && std::string(pszScreen) == "x11" ? Screen::X11 : Screen::Offscreen;
}

// Points Qt at the screen; false when the X11 screen was asked for but no server was started.
inline bool UseScreen(Screen screen)
{
    unsetenv("WAYLAND_DISPLAY");
    if (screen == Screen::Offscreen)
    {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    unsetenv("QT_QPA_PLATFORM");
    const char* pszDisplay = std::getenv("DISPLAY");
    return pszDisplay != nullptr && *pszDisplay != '\0';
}

// Saves the widget's picture as "<build>/screenshots/<name>.png", so a person can look at it.
inline void SaveScreenshot(QWidget* pWidget, const std::string& name)
{
#ifdef QV_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QV_SCREENSHOT_DIR));
    pWidget->grab().save(QStringLiteral(QV_SCREENSHOT_DIR "/") + QString::fromStdString(name) + ".png");
#else
    (void)pWidget;
    (void)name;
#endif
}

// The source's dialogs among the top-level widgets of the process's Qt application (none without
// one), in the order their sources were enabled.
inline std::vector<QWidget*> SourceDialogs()
{
    std::vector<QWidget*> dialogs;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return dialogs;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (pWidget->objectName() == QLatin1String("MainForm"))
            dialogs.push_back(pWidget);
    return dialogs;
}
// The first of them, or null.
inline QWidget* FirstSourceDialog()
{
    const std::vector<QWidget*> dialogs = SourceDialogs();
    return dialogs.empty() ? nullptr : dialogs.front();
}
template <typename T> T* FindInSourceDialog(QWidget* pDialog, const char* pszName)
{
    return pDialog != nullptr ? pDialog->findChild<T*>(QLatin1String(pszName)) : nullptr;
}

// Runs a round of the application's loop every `interval` until the condition holds, for at most
// 20 s: true when it held. The source's windows move only while their thread pumps, so a test waits
// on what the dialog shows this way, never on time.
inline bool PumpRoundsUntil(const std::function<bool()>& condition, const std::function<void()>& round,
                            std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        round();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace qvtest
