// The host program that tests of the source's windows play.
#include "tests/support/DialogHarness.h"

#include "tests/support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace qvtest
{
namespace
{
DialogHarness* g_pHarness = nullptr;

// Sees every message box shown in the application it is installed on, also inside a box's own modal
// loop, and posts its answer: clicking inside the show event would hide the box before its loop
// starts, and that loop would then never end.
class BoxWatcher : public QObject
{
public:
    BoxWatcher(DialogHarness& harness, QObject* pApplication) : QObject(pApplication), m_Harness(harness) {}

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The receiver first: the events that acquisition threads post to the dialog come through
        // Qt's queue, whose lock ThreadSanitizer cannot see, and only the dialog itself reads them
        // under the lock they were posted under. No box receives such an event.
        auto* pBox = qobject_cast<QMessageBox*>(pWatched);
        if (pBox != nullptr && pEvent->type() == QEvent::Show)
        {
            QPointer<QMessageBox> box(pBox);
            QMetaObject::invokeMethod(
                this,
                [this, box]
                {
                    if (box)
                        m_Harness.AnswerBox(box);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    DialogHarness& m_Harness; // deletes this watcher before it goes
};

// Runs in the constructor of every Qt application object of the process, the source's included.
void onApplicationMade()
{
    if (g_pHarness != nullptr)
        g_pHarness->WatchApplication();
}

// An X server answers at DISPLAY: a DISPLAY naming a server that is not running would make Qt abort
// the test process instead of failing it. libxcb comes with Qt's xcb platform.
bool xServerAnswers()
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

// A copy in memory of its own: a text that the source built from a literal points into the source's
// module, which may be unloaded before the test reads the text.
QString ownCopy(const QString& text)
{
    return QString(text.unicode(), text.size());
}

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool isNotification(TW_UINT16 MSG)
{
    return MSG == MSG_XFERREADY || MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK;
}
} // namespace

DialogHarness::Screen DialogHarness::ScreenOfTest()
{
    const char* pszScreen = std::getenv("QV_SCREEN");
    return pszScreen != nullptr && std::string(pszScreen) == "x11" ? Screen::X11 : Screen::Offscreen;
}

DialogHarness::DialogHarness(Screen screen)
{
    if (g_pHarness != nullptr)
        throw std::logic_error("only one DialogHarness may exist at a time");
    unsetenv("WAYLAND_DISPLAY");
    if (screen == Screen::Offscreen)
    {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_bHasScreen = true;
    }
    else
    {
        const char* pszDisplay = std::getenv("DISPLAY");
        m_bHasScreen = pszDisplay != nullptr && *pszDisplay != '\0' && xServerAnswers();
        // Without a server nothing may think a display is there: the test skips.
        if (m_bHasScreen)
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        else
            unsetenv("QT_QPA_PLATFORM");
    }
    g_pHarness = this;
    static const bool bRoutineAdded = []
    {
        qAddPreRoutine(&onApplicationMade);
        return true;
    }();
    (void)bRoutineAdded;
    WatchApplication();
}

DialogHarness::~DialogHarness()
{
    // The boxes that disabling or closing may still show are answered: the watcher stays until then.
    if (m_pManager)
    {
        for (const OpenApplication& app : m_Applications)
        {
            if (app.bEnabled)
            {
                // Images still pending (state 6) are dropped first, a transfer under way (state 7)
                // ended before; in state 5 these only fail.
                TW_PENDINGXFERS pending{};
                if (m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) !=
                        TWRC_SUCCESS &&
                    m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) ==
                        TWRC_SUCCESS)
                    m_pManager->Call(app.AppId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
                TW_USERINTERFACE ui{};
                m_pManager->Call(app.AppId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
            }
            if (m_pManager->Dsm().IsSourceOpen(app.AppId))
                m_pManager->Dsm().CloseSource(app.AppId);
        }
    }
    delete m_pWatcher.data();
    g_pHarness = nullptr;
    m_pManager.reset();
    m_pHostApplication.reset();
    m_pFolder.reset();
}

bool DialogHarness::HasScreen() const
{
    return m_bHasScreen;
}

bool DialogHarness::LoadSource(const std::string& scenario)
{
    if (m_pManager)
    {
        m_strLastError = "the source is already loaded";
        return false;
    }
    try
    {
        m_pFolder = std::make_unique<InstalledAppFolder>();
    }
    catch (const std::exception& e)
    {
        m_strLastError = std::string("no application folder: ") + e.what();
        return false;
    }
    const std::string scenarioPath = m_pFolder->Root() + "/scenario.txt";
    WriteTextFile(scenarioPath, scenario);
    setenv("SENSA2_SIM_SCENARIO", scenarioPath.c_str(), 1);
    m_pManager = std::make_unique<ManagerWithBuiltSource>();
    if (!m_pManager->IsLoaded())
    {
        m_strLastError = m_pManager->LastError();
        return false;
    }
    return true;
}

ManagerWithBuiltSource& DialogHarness::Manager()
{
    if (!m_pManager)
        throw std::logic_error("DialogHarness::Manager before LoadSource");
    return *m_pManager;
}

const InstalledAppFolder& DialogHarness::Folder() const
{
    if (!m_pFolder)
        throw std::logic_error("DialogHarness::Folder before LoadSource");
    return *m_pFolder;
}

TW_UINT32 DialogHarness::OpenSource(const char* productName)
{
    if (!m_pManager)
    {
        m_strLastError = "no source loaded";
        return 0;
    }
    const TW_UINT32 appId = m_pManager->AddApplication(productName);
    const TW_UINT16 rc = m_pManager->Dsm().OpenSource(appId);
    if (rc != TWRC_SUCCESS)
    {
        m_strLastError = m_pManager->LastError() + " (condition code " +
                         std::to_string(m_pManager->ConditionCode(appId)) + ")";
        return 0;
    }
    m_Applications.push_back(OpenApplication{appId, false});
    return appId;
}

TW_UINT16 DialogHarness::Enable(TW_UINT32 appId, bool bShowUI, TW_HANDLE hParent)
{
    return userInterface(appId, MSG_ENABLEDS, bShowUI, hParent);
}

TW_UINT16 DialogHarness::EnableForSetup(TW_UINT32 appId, TW_HANDLE hParent)
{
    return userInterface(appId, MSG_ENABLEDSUIONLY, true, hParent);
}

TW_UINT16 DialogHarness::Disable(TW_UINT32 appId)
{
    return userInterface(appId, MSG_DISABLEDS, false, nullptr);
}

TW_UINT16 DialogHarness::userInterface(TW_UINT32 appId, TW_UINT16 MSG, bool bShowUI, TW_HANDLE hParent)
{
    OpenApplication* pApp = findApplication(appId);
    if (pApp == nullptr)
    {
        m_strLastError = "the harness opened no source for application " + std::to_string(appId);
        return TWRC_FAILURE;
    }
    TW_USERINTERFACE ui{};
    ui.ShowUI = bShowUI ? 1 : 0;
    ui.ModalUI = 0;
    ui.hParent = hParent;
    // Enabled before the call: a callback may disable the source again from inside it.
    const bool bWasEnabled = pApp->bEnabled;
    if (MSG != MSG_DISABLEDS)
        pApp->bEnabled = true;
    const TW_UINT16 rc = m_pManager->Call(appId, DG_CONTROL, DAT_USERINTERFACE, MSG, &ui);
    pApp = findApplication(appId); // the callback may have opened another application meanwhile
    if (MSG == MSG_DISABLEDS)
    {
        if (rc == TWRC_SUCCESS)
            pApp->bEnabled = false;
    }
    else if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS)
        pApp->bEnabled = bWasEnabled;
    return rc;
}

DialogHarness::OpenApplication* DialogHarness::findApplication(TW_UINT32 appId)
{
    for (OpenApplication& app : m_Applications)
        if (app.AppId == appId)
            return &app;
    return nullptr;
}

std::string DialogHarness::LastError() const
{
    return m_strLastError;
}

QApplication& DialogHarness::MakeHostApplication()
{
    if (QCoreApplication::instance() != nullptr)
        throw std::logic_error("a Qt application object exists already");
    // The application keeps references to both for its whole life.
    static char szName[] = "dialog-harness";
    static char* argv[] = {szName, nullptr};
    static int argc = 1;
    m_pHostApplication = std::make_unique<QApplication>(argc, argv);
    return *m_pHostApplication;
}

void DialogHarness::PumpOnce()
{
    AnswerShownBoxes();
    if (m_pManager)
    {
        platform::DataSourceManager& dsm = m_pManager->Dsm();
        for (const OpenApplication& app : m_Applications)
        {
            // Only while enabled, as an application does: in another state the source would answer
            // a sequence error and so overwrite the condition code that a test wants to read.
            if (app.bEnabled)
            {
                TW_EVENT event{};
                if (m_pManager->Call(app.AppId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) ==
                        TWRC_DSEVENT &&
                    isNotification(event.TWMessage))
                    m_Notifications.push_back({event.TWMessage, 0});
            }
            while (auto note = dsm.TakeNotification(app.AppId))
                m_Notifications.push_back(*note);
        }
    }
    if (m_pHostApplication)
        QCoreApplication::processEvents();
}

bool DialogHarness::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        PumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool DialogHarness::CallBackFromInside(TW_UINT32 appId, std::function<TW_UINT16(TW_UINT16 MSG)> react)
{
    if (!m_pManager)
    {
        m_strLastError = "no source loaded";
        return false;
    }
    TW_CALLBACK2 callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&DialogHarness::onCallback);
    callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
    if (m_pManager->Call(appId, DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) != TWRC_SUCCESS)
    {
        m_strLastError = m_pManager->LastError();
        return false;
    }
    m_pManager->Dsm().SetNotificationDelivery(platform::DataSourceManager::NotificationDelivery::Callback);
    m_React = std::move(react);
    return true;
}

TW_UINT16 DialogHarness::onCallback(TW_IDENTITY* pOrigin, TW_IDENTITY* /*pDest*/, TW_UINT32 /*DG*/,
                                    TW_UINT16 /*DAT*/, TW_UINT16 MSG, TW_MEMREF pData)
{
    auto* pHarness = static_cast<DialogHarness*>(pData);
    pHarness->m_Notifications.push_back({MSG, pOrigin != nullptr ? pOrigin->Id : 0});
    return pHarness->m_React ? pHarness->m_React(MSG) : TW_UINT16(TWRC_SUCCESS);
}

const std::vector<platform::DataSourceManager::Notification>& DialogHarness::Notifications() const
{
    return m_Notifications;
}

bool DialogHarness::Received(TW_UINT16 MSG) const
{
    for (const auto& note : m_Notifications)
        if (note.Message == MSG)
            return true;
    return false;
}

QWidget* DialogHarness::FindWidget(const QString& objectName)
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

void DialogHarness::AnswerBoxesWith(const QString& buttonText)
{
    m_strAnswerButton = withoutMnemonic(buttonText);
}

void DialogHarness::AnswerShownBoxes()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pBox = qobject_cast<QMessageBox*>(pWidget))
            AnswerBox(pBox);
}

void DialogHarness::AnswerBox(QMessageBox* pBox)
{
    if (pBox == nullptr || !pBox->isVisible())
        return;
    AnsweredBox answer;
    answer.Title = ownCopy(pBox->windowTitle());
    answer.Text = ownCopy(pBox->text());
    answer.Screenshot =
        SaveScreenshot(pBox, ScreenshotName("box-" + std::to_string(m_AnsweredBoxes.size() + 1)));

    const QList<QAbstractButton*> buttons = pBox->buttons();
    QAbstractButton* pButton = nullptr;
    if (!m_strAnswerButton.isEmpty())
    {
        for (QAbstractButton* pCandidate : buttons)
            if (withoutMnemonic(pCandidate->text()).compare(m_strAnswerButton, Qt::CaseInsensitive) == 0)
                pButton = pCandidate;
    }
    const bool bNamedFound = pButton != nullptr;
    if (pButton == nullptr)
        pButton = pBox->defaultButton();
    for (QAbstractButton* pCandidate : buttons)
    {
        const QMessageBox::ButtonRole role = pBox->buttonRole(pCandidate);
        if (pButton == nullptr && (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole))
            pButton = pCandidate;
    }
    if (pButton == nullptr && !buttons.isEmpty())
        pButton = buttons.front();
    if (m_strAnswerButton.isEmpty() || bNamedFound)
        answer.Button = pButton != nullptr ? ownCopy(withoutMnemonic(pButton->text())) : QString();
    m_AnsweredBoxes.push_back(answer);

    // Clicking hides the box at once, so a box is never answered twice.
    if (pButton != nullptr)
        pButton->click();
    else
        pBox->done(0);
}

const std::vector<DialogHarness::AnsweredBox>& DialogHarness::AnsweredBoxes() const
{
    return m_AnsweredBoxes;
}

std::string DialogHarness::ScreenshotFolder()
{
#ifdef QV_SCREENSHOT_DIR
    return QV_SCREENSHOT_DIR;
#else
    return (std::filesystem::temp_directory_path() / "qv-screenshots").string();
#endif
}

std::string DialogHarness::SaveScreenshot(QWidget* pWidget, const std::string& name)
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

std::vector<std::string> DialogHarness::SaveWindows(const std::string& what)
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

std::string DialogHarness::ScreenshotName(const std::string& what)
{
    std::string name = "harness";
    if (const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
    name += "-" + what;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

void DialogHarness::WatchApplication()
{
    QCoreApplication* pApplication = QCoreApplication::instance();
    if (pApplication == nullptr || (m_pWatcher && m_pWatcher->parent() == pApplication))
        return;
    auto* pWatcher = new BoxWatcher(*this, pApplication); // owned by the application object
    pApplication->installEventFilter(pWatcher);
    m_pWatcher = pWatcher;
}

} // namespace qvtest
