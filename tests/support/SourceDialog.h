// The ground of the dialog fixtures (DialogHarness, DialogThroughManager, DialogEndToEndTest, and the
// Qt hosts in child processes): where the source's windows go, the one bounded wait that plays the
// application's loop, the dialogs and widgets found by object name, pictures of them, and the watcher
// that sees the source's boxes inside their own loops.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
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

// X11 when the test runs among the tests labelled x11 (QV_SCREEN=x11 in its environment, set by its
// CTest properties), else Offscreen.
inline Screen ScreenOfTest()
{
    const char* pszScreen = std::getenv("QV_SCREEN");
    return pszScreen != nullptr && std::string(pszScreen) == "x11" ? Screen::X11 : Screen::Offscreen;
}

// An X server answers at DISPLAY: a DISPLAY naming a server that is not running would make Qt abort
// the test process instead of failing it. libxcb comes with Qt's xcb platform.
inline bool XServerAnswers()
{
    void* pXcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (pXcb == nullptr)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(pXcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(pXcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(pXcb, "xcb_disconnect"));
    bool bAnswers = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr)
    {
        void* pConnection = connect(nullptr, nullptr);
        bAnswers = pConnection != nullptr && hasError(pConnection) == 0;
        if (pConnection != nullptr)
            disconnect(pConnection);
    }
    dlclose(pXcb);
    return bAnswers;
}

// Points Qt at the screen, before any Qt application object exists (and so before the source is
// loaded): Offscreen sets QT_QPA_PLATFORM=offscreen and forgets DISPLAY, so a developer's own desktop
// is never used; X11 takes Qt's xcb platform on the server at DISPLAY. WAYLAND_DISPLAY is forgotten
// either way. False when the X11 screen was asked for but no server answers: such a test skips, and
// nothing may then think a display is there.
inline bool UseScreen(Screen screen)
{
    unsetenv("WAYLAND_DISPLAY");
    if (screen == Screen::Offscreen)
    {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return true;
    }
    const char* pszDisplay = std::getenv("DISPLAY");
    const bool bAnswers = pszDisplay != nullptr && *pszDisplay != '\0' && XServerAnswers();
    if (bAnswers)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    else
        unsetenv("QT_QPA_PLATFORM");
    return bAnswers;
}

// Runs a round of the application's loop every `interval` until the condition holds, for at most
// `bound`: true when it held. The source's windows move only while their thread pumps, so a test
// waits on what the dialog shows this way, never on time; every fixture's wait is this one.
inline bool PumpRoundsUntil(const std::function<bool()>& condition, const std::function<void()>& round,
                            std::chrono::milliseconds interval,
                            std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        round();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// The first top-level widget of that object name, else the first descendant of a top-level widget of
// that name; null when there is none (or no widget application).
inline QWidget* FindWidget(const QString& objectName)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    for (QWidget* pWidget : topLevel)
        if (pWidget->objectName() == objectName)
            return pWidget;
    for (QWidget* pWidget : topLevel)
        if (auto* pChild = pWidget->findChild<QWidget*>(objectName))
            return pChild;
    return nullptr;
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

// "<build>/screenshots" (a folder in the temporary folder for a program built without it), or
// $QV_SCREENSHOTS_AS_USER: a test's child process that runs as another user, who may not write into
// the build, saves its pictures there for the test to move into the build's folder.
inline std::string ScreenshotFolder()
{
    const char* pszAsUser = std::getenv("QV_SCREENSHOTS_AS_USER");
    if (pszAsUser != nullptr && *pszAsUser != '\0')
        return pszAsUser;
#ifdef QV_SCREENSHOT_DIR
    return QV_SCREENSHOT_DIR;
#else
    return (std::filesystem::temp_directory_path() / "qv-screenshots").string();
#endif
}

// Saves the widget's picture (QWidget::grab) as "<ScreenshotFolder>/<name>.png", making the folder, so
// a person can look at it. The file's path, or "" when it could not be written.
inline std::string SaveScreenshot(QWidget* pWidget, const std::string& name)
{
    if (pWidget == nullptr)
        return std::string();
    const std::string folder = ScreenshotFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/" + name + ".png";
    if (!pWidget->grab().save(QFile::decodeName(path.c_str()), "PNG"))
        return std::string();
    return path;
}

// "<test suite>.<test name>-<what>", a name for the running test's pictures ("harness" outside a
// test), "x11-" in front on the X server so that a test's two runs keep their pictures apart; a
// parameter's '/' and the spaces of a tab's text become '_'.
inline std::string ScreenshotName(const std::string& what)
{
    std::string name = "harness";
    if (const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
    name += "-" + what;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    return (ScreenOfTest() == Screen::X11 ? "x11-" : "") + name;
}

// Saves every visible top-level window as ScreenshotName(what + "-" + its object name); the paths.
inline std::vector<std::string> SaveWindows(const std::string& what)
{
    std::vector<std::string> paths;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return paths;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        if (!pWidget->isVisible())
            continue;
        const std::string path =
            SaveScreenshot(pWidget, ScreenshotName(what + "-" + pWidget->objectName().toStdString()));
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

// Sees every box shown in the applications it watches, also inside a box's own modal loop, where no
// pump of the test runs. OnShowEvent runs in the show event itself (what the box looks like before
// anything acts on it; false leaves the box alone), OnShown afterwards from the application's queue,
// so that the box's own loop runs it: clicking inside the show event would hide the box before its
// loop starts, and that loop would then never end. Of two watchers on one application the one
// installed later sees the box first, and its OnShown runs first.
//
// Threads: the thread of the applications it watches, the test's main thread. It is no child of an
// application: the source deletes its own application when it is disabled, and the watcher goes on
// to the next one.
class BoxWatcher : public QObject
{
public:
    // Which boxes it sees: message boxes only, or every dialog but the source's main dialog (its
    // About dialog included).
    enum class Boxes
    {
        MessageBoxes,
        Dialogs
    };

    explicit BoxWatcher(Boxes boxes = Boxes::MessageBoxes) : m_Boxes(boxes) {}
    ~BoxWatcher() override
    {
        auto& watchers = everyApplicationWatchers();
        watchers.erase(std::remove(watchers.begin(), watchers.end(), this), watchers.end());
    }
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    std::function<bool(QDialog* pBox)> OnShowEvent;
    // nBox counts the boxes seen, from 0.
    std::function<void(QDialog* pBox, int nBox)> OnShown;

    // Watches this application object.
    void Watch(QCoreApplication* pApplication) { pApplication->installEventFilter(this); }
    // Watches the application object that exists now and each one made while this watcher lives, the
    // source's own included (a Qt start-up routine: the source and the test share the one libQt5).
    void WatchEveryApplication()
    {
        static const bool bRoutineAdded = []
        {
            qAddPreRoutine(
                []
                {
                    for (BoxWatcher* pWatcher : everyApplicationWatchers())
                        pWatcher->Watch(QCoreApplication::instance());
                });
            return true;
        }();
        (void)bRoutineAdded;
        everyApplicationWatchers().push_back(this);
        if (QCoreApplication::instance() != nullptr)
            Watch(QCoreApplication::instance());
    }

    // The boxes seen so far.
    int Count() const { return m_nSeen; }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The receiver first: the events that acquisition threads post to the dialog come through
        // Qt's queue, whose lock ThreadSanitizer cannot see, and only the dialog itself reads them
        // under the lock they were posted under. No box receives such an event.
        auto* pBox = m_Boxes == Boxes::MessageBoxes ? qobject_cast<QMessageBox*>(pWatched)
                                                    : qobject_cast<QDialog*>(pWatched);
        if (pBox == nullptr || pEvent->type() != QEvent::Show ||
            (m_Boxes == Boxes::Dialogs && pBox->objectName() == QLatin1String("MainForm")))
            return false;
        if (OnShowEvent && !OnShowEvent(pBox))
            return false;
        const int nBox = m_nSeen++;
        if (OnShown)
        {
            QPointer<QDialog> box(pBox);
            QMetaObject::invokeMethod(
                this,
                [this, box, nBox]
                {
                    if (box && OnShown)
                        OnShown(box, nBox);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    static std::vector<BoxWatcher*>& everyApplicationWatchers()
    {
        static std::vector<BoxWatcher*> watchers; // in the order they asked, so the latest runs first
        return watchers;
    }

    Boxes m_Boxes;
    int m_nSeen = 0;
};

} // namespace qvtest
