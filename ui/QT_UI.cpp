// QT_UI: the dialog controller on Qt Widgets: the Qt application, the host's window, the dialog.
#include "ui/QT_UI.h"

#include "logging/Log.h"
#include "platform/Display.h"
#include "platform/ModulePath.h"
#include "platform/X11Window.h"
#include "source/DS_Entry.h"
#include "source/DialogNotifications.h"
#include "source/UiThread.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <new>

namespace
{
logs::Log* logger()
{
    return logs::Log::getInstance();
}

// The Qt version this library is built for, as the log reports it.
constexpr int kQtCompiledMajor = 5;
constexpr int kQtCompiledMinor = 14;
constexpr int kQtCompiledPatch = 1;

// The source's own application and its shares. QApplication keeps a reference to its argument
// count for its whole life, so the count lives as long as the library.
int g_nOwnApplicationArgc = 0;
QApplication* g_pOwnApplication = nullptr;
int g_nOwnApplicationShares = 0;
// The host's setting of AA_PluginApplication before the source set it, put back afterwards.
bool g_bHostPluginAttribute = false;

// Widgets live on the application object's thread only; a source called on another thread must not
// build or show one there.
bool onApplicationThread(QCoreApplication* pApplication)
{
    if (QThread::currentThread() == pApplication->thread())
        return true;
    logger()->Error("QT_UI::CreateQtApplicationIfNeeded called on another thread than the Qt application's: "
                    "no widgets can be shown");
    return false;
}

// An address inside this library, to find the library's own file.
void moduleAnchor() {}

std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds the data source's folder to Qt's library paths when it is installed under twain_32/twain_64.
void addOwnLibraryPath()
{
    const std::string moduleName = QStringLiteral("%1twain.ds").arg("quorvik").toStdString();
    logger()->Info("QT_UI::CreateQtApplicationIfNeeded GetModuleHandleA {}", moduleName);
    const std::string modulePath = platform::ModulePathOf(reinterpret_cast<const void*>(&moduleAnchor));
    if (modulePath.empty() || fileNameOf(modulePath) != moduleName)
        return;
    const QString folder = QT_UI::LibraryPathForModule(modulePath);
    if (folder.isEmpty())
        return;
    QCoreApplication::addLibraryPath(folder);
    logger()->Info("QT_UI::DisplayTWAINGUI addLibraryPath {} {}", moduleName, folder.toStdString());
}
} // namespace

QApplication* CreateQtApplicationIfNeeded(bool& bHostUsesQt)
{
    return QT_UI::CreateQtApplicationIfNeeded(bHostUsesQt);
}

void ReleaseQtApplication(QApplication* pApplication)
{
    QT_UI::ReleaseQtApplication(pApplication);
}

IDialogController* CreateUI(CTWAINDS_Quorvik* pDS)
{
    return new (std::nothrow) QT_UI(pDS);
}

void DestroyUI(IDialogController* pUI)
{
    delete pUI;
}

QT_UI::QT_UI(CTWAINDS_Quorvik* pDS) : CTWAIN_UI(pDS) {}

QT_UI::~QT_UI()
{
    // The source tears the dialog down before it deletes the controller; nothing of it may outlive
    // the controller in any case, and no bracket is open any more.
    if (IsProcessExiting())
    {
        DestroyTWAINGUI();
        return;
    }
    for (Shown& shown : m_vecRetired)
        deleteShown(shown);
    m_vecRetired.clear();
    if (m_pQtApp != nullptr)
        logger()->Info("QT_UI::~QT_UI() delete m_pQtApp");
    Shown shown = takeShown();
    deleteShown(shown);
}

bool QT_UI::IsHostQtVersionAccepted(const char* pszVersion)
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    if (pszVersion != nullptr)
        std::sscanf(pszVersion, "%d.%d.%d", &major, &minor, &patch);
    return major > 5 || (major == 5 && minor >= 14);
}

QString QT_UI::LibraryPathForModule(const std::string& modulePath)
{
    std::string lower = modulePath;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("/twain_32/") == std::string::npos && lower.find("/twain_64/") == std::string::npos)
        return QString();
    const std::size_t slash = modulePath.find_last_of('/');
    return QFile::decodeName(QByteArray::fromStdString(modulePath.substr(0, slash)));
}

QApplication* QT_UI::CreateQtApplicationIfNeeded(bool& bHostUsesQt)
{
    QCoreApplication* pExisting = QCoreApplication::instance();
    bHostUsesQt = pExisting != nullptr && pExisting != g_pOwnApplication;
    if (pExisting != nullptr && !onApplicationThread(pExisting))
        return nullptr;
    if (pExisting != nullptr && pExisting == g_pOwnApplication)
    {
        // Another source of this process, or a message box, made it: share it.
        logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is not using Qt.");
        ++g_nOwnApplicationShares;
        return g_pOwnApplication;
    }
    if (bHostUsesQt)
    {
        logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is using Qt.");
        int major = 0;
        int minor = 0;
        int patch = 0;
        std::sscanf(qVersion(), "%d.%d.%d", &major, &minor, &patch);
        logger()->Info(
            "QT_UI::CreateQtApplicationIfNeeded qApp qtcompiled=v{}.{}.{} Qt application found:v{}.{}.{}",
            kQtCompiledMajor, kQtCompiledMinor, kQtCompiledPatch, major, minor, patch);
        if (!IsHostQtVersionAccepted(qVersion()))
        {
            logger()->Error("QT_UI::CreateQtApplicationIfNeeded qt version error");
            return nullptr;
        }
        // A console Qt program: building a widget in it would abort the host.
        auto* pApplication = qobject_cast<QApplication*>(pExisting);
        if (pApplication == nullptr)
            logger()->Error(
                "QT_UI::CreateQtApplicationIfNeeded the host's Qt application is no QApplication: "
                "no widgets can be shown");
        return pApplication;
    }

    logger()->Info("QT_UI::CreateQtApplicationIfNeeded Customer application is not using Qt.");
    addOwnLibraryPath();
    // Without a reachable display QApplication's constructor aborts the whole host process.
    if (!platform::CanOpenDisplay())
    {
        logger()->Error("QT_UI::CreateQtApplicationIfNeeded no display can be opened: no Qt application");
        return nullptr;
    }
    // Read by the constructor: set before it, and put back as the host had it once ours is gone.
    g_bHostPluginAttribute = QCoreApplication::testAttribute(Qt::AA_PluginApplication);
    QCoreApplication::setAttribute(Qt::AA_PluginApplication);
    g_pOwnApplication = new (std::nothrow) QApplication(g_nOwnApplicationArgc, nullptr);
    if (g_pOwnApplication == nullptr)
    {
        QCoreApplication::setAttribute(Qt::AA_PluginApplication, g_bHostPluginAttribute);
        return nullptr;
    }
    g_nOwnApplicationShares = 1;
    return g_pOwnApplication;
}

void QT_UI::ReleaseQtApplication(QApplication* pApplication)
{
    if (pApplication == nullptr || pApplication != g_pOwnApplication)
        return;
    if (--g_nOwnApplicationShares > 0)
        return;
    QCoreApplication::exit(0);
    delete g_pOwnApplication;
    g_pOwnApplication = nullptr;
    g_nOwnApplicationShares = 0;
    QCoreApplication::setAttribute(Qt::AA_PluginApplication, g_bHostPluginAttribute);
}

TW_INT16 QT_UI::DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool bIndicators,
                                GuiParameters* pGuiParameters)
{
    logger()->Info("QT_UI::DisplayTWAINGUI() bSetup={}", bSetup);
    const TW_INT16 twrc = CTWAIN_UI::DisplayTWAINGUI(Data, bSetup, bIndicators, pGuiParameters);
    if (twrc != TWRC_SUCCESS)
        return twrc;

    // The setup mode is the dialog itself, whatever ShowUI says.
    const bool bShowDialog = bSetup || Data.ShowUI != 0;
    if (!bShowDialog && !bIndicators)
        return TWRC_SUCCESS;

    bool bHostUsesQt = false;
    QApplication* pApplication = CreateQtApplicationIfNeeded(bHostUsesQt);
    if (pApplication == nullptr)
        return TWRC_FAILURE;
    if (!bHostUsesQt)
        m_pQtApp = pApplication;
    else
        watchHostApplication(pApplication);
    UiThread::Claim();
    m_bClaimedThread = true;

    if (Data.hParent != nullptr)
        attachToHostWindow(Data.hParent);

    logger()->Info("QT_UI::DisplayTWAINGUI Data.ShowUI");
    if (bShowDialog)
    {
        m_pDlg = new (std::nothrow) MainForm(this, pGuiParameters, m_pChildWnd);
        if (m_pDlg == nullptr)
        {
            Shown shown = takeShown();
            deleteShown(shown);
            return TWRC_FAILURE;
        }
        if (m_pHostTopLevel != nullptr)
        {
            // Parented to the child widget, Qt names that bare window as the one to keep the dialog
            // above; the window manager knows only the host's top-level window. The dialog's native
            // window is made while the child's is still a top-level one, as Qt expects of a
            // transient parent, and only then does the child's go into the host's window.
            m_pDlg->winId();
            m_pDlg->windowHandle()->setTransientParent(m_pHostTopLevel);
        }
    }
    if (m_pChildWnd != nullptr)
        m_pChildWnd->windowHandle()->setParent(m_pHostWindow);
    if (m_pDlg != nullptr)
        m_pDlg->show();
    logger()->Info("QT_UI::DisplayTWAINGUI return TWRC_SUCCESS");
    return TWRC_SUCCESS;
}

void QT_UI::attachToHostWindow(TW_HANDLE hParent)
{
    const auto windowId = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hParent));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
    {
        logger()->Warn("QT_UI::DisplayTWAINGUI hParent=0x{:x} is an X11 window, but Qt runs on \"{}\": the "
                       "dialog is shown without a parent",
                       windowId, QGuiApplication::platformName().toStdString());
        return;
    }
    if (!platform::X11WindowExists(windowId))
    {
        logger()->Warn("QT_UI::DisplayTWAINGUI hParent=0x{:x} names no window: the dialog is shown without a "
                       "parent",
                       windowId);
        return;
    }
    m_pHostWindow = QWindow::fromWinId(static_cast<WId>(windowId));
    m_pChildWnd = new (std::nothrow) QWidget();
    if (m_pHostWindow == nullptr || m_pChildWnd == nullptr)
    {
        delete m_pChildWnd;
        delete m_pHostWindow;
        m_pChildWnd = nullptr;
        m_pHostWindow = nullptr;
        return;
    }
    // Its native window now; it becomes a child window of the host's once the dialog has its own.
    m_pChildWnd->winId();

    const std::uint64_t topLevelId = platform::X11TopLevelOf(windowId);
    if (topLevelId != 0 && topLevelId != windowId)
        m_pHostTopLevel = QWindow::fromWinId(static_cast<WId>(topLevelId));
    if (m_pHostTopLevel == nullptr)
        m_pHostTopLevel = m_pHostWindow;
}

QT_UI::Shown QT_UI::takeShown()
{
    Shown shown;
    shown.pDlg = m_pDlg;
    shown.pChildWnd = m_pChildWnd;
    shown.pHostWindow = m_pHostWindow;
    shown.pHostTopLevel = m_pHostTopLevel;
    shown.pQtApp = m_pQtApp;
    shown.bClaimedThread = m_bClaimedThread;
    m_pDlg = nullptr;
    m_pChildWnd = nullptr;
    m_pHostWindow = nullptr;
    m_pHostTopLevel = nullptr;
    m_pQtApp = nullptr;
    m_bClaimedThread = false;
    return shown;
}

void QT_UI::deleteShown(Shown& shown)
{
    // The dialog before the widget that parents it, both before the windows they hang on and
    // before the application.
    if (shown.pDlg != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pDlg");
        delete shown.pDlg;
    }
    if (shown.pChildWnd != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pChildWnd");
        delete shown.pChildWnd;
    }
    if (shown.pHostTopLevel != shown.pHostWindow)
        delete shown.pHostTopLevel;
    delete shown.pHostWindow;
    if (shown.pQtApp != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pQtApp");
        ReleaseQtApplication(shown.pQtApp);
    }
    if (shown.bClaimedThread)
        UiThread::Release();
    shown = Shown();
}

void QT_UI::DestroyTWAINGUI()
{
    logger()->Info("Enter QT_UI::DestroyTWAINGUI()");
    CTWAIN_UI::DestroyTWAINGUI();
    Shown shown = takeShown();
    if (IsProcessExiting())
    {
        // The host exits with the dialog shown: Qt's own static objects (its plugins' among them)
        // may already be gone, so deleting a widget or the application now could crash the exit.
        // They go with the process.
        logger()->Warn(
            "QT_UI::DestroyTWAINGUI the process is exiting: the dialog and its Qt objects are left");
        forgetShown(shown);
        for (Shown& retired : m_vecRetired)
            forgetShown(retired);
        m_vecRetired.clear();
    }
    else if (IsNestedCall() &&
             (shown.pDlg != nullptr || shown.pQtApp != nullptr || shown.pChildWnd != nullptr))
    {
        // A dialog handler, or the event processing of our own application, is still on the stack:
        // hide and detach now, delete when the outermost call has returned.
        logger()->Info("QT_UI::DestroyTWAINGUI nested in a call of the dialog: deletion deferred");
        if (shown.pDlg != nullptr)
            shown.pDlg->Retire();
        m_vecRetired.push_back(shown);
    }
    else
    {
        deleteShown(shown);
    }
    logger()->Info("Leave QT_UI::DestroyTWAINGUI()");
}

void QT_UI::forgetShown(Shown& shown)
{
    // Only our own bookkeeping, no call into Qt: the receiver and the thread's claim are plain atomics.
    DialogNotifications* pNotifications = Notifications();
    if (shown.pDlg != nullptr && pNotifications != nullptr)
        pNotifications->RemoveReceiver(shown.pDlg);
    if (shown.bClaimedThread)
        UiThread::Release();
    shown = Shown();
}

void QT_UI::watchHostApplication(QCoreApplication* pApplication)
{
    if (m_pWatchedHostApplication == pApplication)
        return;
    m_pWatchedHostApplication = pApplication;
    // Emitted from the end of the application's destructor: its widgets' world is gone by then.
    connect(pApplication, &QObject::destroyed, this, [this] { onHostApplicationDestroyed(); });
}

void QT_UI::onHostApplicationDestroyed()
{
    Shown shown = takeShown();
    if (shown.pDlg == nullptr && shown.pChildWnd == nullptr && shown.pHostWindow == nullptr &&
        !shown.bClaimedThread && m_vecRetired.empty())
        return;
    logger()->Warn(
        "QT_UI::onHostApplicationDestroyed the host deleted its Qt application before disabling the source: "
        "the dialog's objects are left undeleted");
    forgetShown(shown);
    for (Shown& retired : m_vecRetired)
        forgetShown(retired);
    m_vecRetired.clear();
}

void QT_UI::FinishDeferredTeardown()
{
    logger()->Info("QT_UI::FinishDeferredTeardown deleting {} closed dialog(s)", m_vecRetired.size());
    std::vector<Shown> vecRetired;
    vecRetired.swap(m_vecRetired);
    for (Shown& shown : vecRetired)
        deleteShown(shown);
}

unsigned int QT_UI::MessageBoxA(std::string text, std::string title, unsigned int /*icon*/)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    return static_cast<unsigned int>(box.exec());
}

bool QT_UI::processEvent(TW_EVENT* /*pEvent*/)
{
    if (m_pQtApp != nullptr)
        QCoreApplication::processEvents();
    else if (QCoreApplication::instance() != nullptr)
        QCoreApplication::sendPostedEvents();
    return false;
}
