// QT_UI: the dialog controller on Qt Widgets: it shows the dialog in the shared Qt application.
#include "ui/QT_UI.h"

#include "logging/Log.h"
#include "source/DS_Entry.h"
#include "source/DialogNotifications.h"
#include "source/UiThread.h"
#include "source/UserInterfaceRegistry.h"
#include "ui/MainForm.h"
#include "ui/QtDesktopAlerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <new>

namespace
{
using logs::logger;

// The sensor code's boxes and beep; constant-initialised, so it exists before any registration.
QtDesktopAlerts g_DesktopAlerts;

// Hands the source its dialog controller, its desktop alerts and the deletion of its own Qt
// application when the library is loaded, before the manager can call DS_Entry: the source names
// nothing of ui/.
const struct UserInterfaceRegistration
{
    UserInterfaceRegistration()
    {
        UserInterfaceRegistry::Register(&CreateUI, &DestroyUI, &g_DesktopAlerts,
                                        &SharedQtApplication::DeleteKept);
    }
} g_Registration;
} // namespace

IDialogController* CreateUI(IDialogSource* pDS)
{
    return new (std::nothrow) QT_UI(pDS);
}

void DestroyUI(IDialogController* pUI)
{
    delete pUI;
}

QT_UI::QT_UI(IDialogSource* pDS) : CTWAIN_UI(pDS) {}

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

QApplication* QT_UI::CreateQtApplicationIfNeeded(bool& bHostUsesQt)
{
    return SharedQtApplication::CreateIfNeeded(bHostUsesQt);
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
        m_pQtApp.reset(pApplication);
    else
        watchHostApplication(pApplication);
    UiThread::Claim();
    m_bClaimedThread = true;

    if (Data.hParent != nullptr)
        m_pHostWindow = HostWindow::Attach(Data.hParent);

    logger()->Info("QT_UI::DisplayTWAINGUI Data.ShowUI");
    if (bShowDialog)
    {
        m_pDlg.reset(new (std::nothrow) MainForm(this, pGuiParameters, ChildWindow()));
        if (m_pDlg == nullptr)
        {
            Shown shown = takeShown();
            deleteShown(shown);
            return TWRC_FAILURE;
        }
        if (m_pHostWindow != nullptr)
        {
            // Parented to the child widget, Qt names that bare window as the one to keep the dialog
            // above; the window manager knows only the host's top-level window. The dialog's native
            // window is made while the child's is still a top-level one, as Qt expects of a
            // transient parent, and only then does the child's go into the host's window.
            m_pDlg->winId();
            m_pDlg->windowHandle()->setTransientParent(m_pHostWindow->TopLevel());
        }
    }
    if (m_pHostWindow != nullptr)
        m_pHostWindow->Embed();
    if (m_pDlg != nullptr)
        m_pDlg->show();
    logger()->Info("QT_UI::DisplayTWAINGUI return TWRC_SUCCESS");
    return TWRC_SUCCESS;
}

QT_UI::Shown QT_UI::takeShown()
{
    Shown shown;
    shown.pDlg = std::move(m_pDlg);
    shown.pHostWindow = std::move(m_pHostWindow);
    shown.pQtApp = std::move(m_pQtApp);
    shown.bClaimedThread = m_bClaimedThread;
    m_bClaimedThread = false;
    return shown;
}

void QT_UI::deleteShown(Shown& shown)
{
    // Its texts say DestroyTWAINGUI, whose deletions these are, on purpose.
    // The dialog before the widget that parents it, both before the windows they hang on and
    // before the application.
    if (shown.pDlg != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pDlg");
        shown.pDlg.reset();
    }
    if (shown.pHostWindow != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pChildWnd");
        shown.pHostWindow.reset();
    }
    if (shown.pQtApp != nullptr)
    {
        logger()->Info("QT_UI::DestroyTWAINGUI delete m_pQtApp");
        shown.pQtApp.reset();
    }
    if (shown.bClaimedThread)
        UiThread::Release();
    shown.bClaimedThread = false;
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
             (shown.pDlg != nullptr || shown.pQtApp != nullptr || shown.pHostWindow != nullptr))
    {
        // A dialog handler (an action, or a box's loop in which the host's events run), or the event
        // processing of our own application, is still on the stack: hide and detach now, delete when
        // the outermost call has returned.
        logger()->Info("QT_UI::DestroyTWAINGUI nested in a call of the dialog: deletion deferred");
        if (shown.pDlg != nullptr)
            shown.pDlg->Retire();
        m_vecRetired.push_back(std::move(shown));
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
        pNotifications->RemoveReceiver(shown.pDlg.get());
    if (shown.bClaimedThread)
        UiThread::Release();
    // Deliberately left undeleted, the share of the application included.
    (void)shown.pDlg.release();
    if (shown.pHostWindow != nullptr)
        shown.pHostWindow->Forget();
    shown.pHostWindow.reset();
    (void)shown.pQtApp.release();
    shown.bClaimedThread = false;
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
    if (shown.pDlg == nullptr && shown.pHostWindow == nullptr && !shown.bClaimedThread &&
        m_vecRetired.empty())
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
