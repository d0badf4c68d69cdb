// QT_UI: the dialog controller on Qt Widgets: it shows the dialog in the shared Qt application.
#pragma once

#include "ui/CTWAIN_UI.h"
#include "ui/HostWindow.h"
#include "ui/SharedQtApplication.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class IDialogSource;
class MainForm;
class QApplication;
class QCoreApplication;
class QWidget;

// Makes sure a Qt application exists (SharedQtApplication: the host's own, or a share of the one the
// source creates), hangs the dialog on the application's window when it passes one (HostWindow),
// shows MainForm without blocking, and tears it all down when the source is disabled. No thread and
// no event loop of its own: the dialog lives on the application's thread and gets its events when
// the source's processEvent or a waiting loop processes them.
//
// A host's own application may be deleted while the dialog's objects still exist (a host shutting
// down in the wrong order): from then on none of them may be touched, not even to delete it. The
// controller watches the host's application and forgets them all then (forgetShown); the later
// disable and close find nothing shown, and a new host application gets a new dialog.
//
// Threads: the application's thread only (UiThread keeps other threads out while Qt objects exist).
//
// Ownership: the objects of the last display are owned, and deleted in this order: the dialog
// m_pDlg, the host's window m_pHostWindow (the dialog's parent widget and the foreign windows), the
// share m_pQtApp of the source's own application. What a nested teardown leaves waits in
// m_vecRetired until no bracket is open. Where the objects may no longer be touched they are
// forgotten (released undeleted).
class QT_UI : public CTWAIN_UI
{
    Q_OBJECT

public:
    explicit QT_UI(IDialogSource* pDS);
    ~QT_UI() override;

    TW_INT16 DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool bIndicators,
                             GuiParameters* pGuiParameters) override;
    void DestroyTWAINGUI() override;
    unsigned int MessageBoxA(std::string text, std::string title, unsigned int icon) override;
    // Runs the Qt events when the source created the application (on X11 posted events alone never
    // expose a window or fire a timer); with the host's application only the posted ones. False.
    bool processEvent(TW_EVENT* pEvent) override;
    bool HasDeferredTeardown() const override { return !m_vecRetired.empty(); }

    // The application to show widgets in, or null (SharedQtApplication::CreateIfNeeded): the host's
    // QApplication when its Qt is 5.14 or later, else a share of the source's own, which the caller
    // gives back with SharedQtApplication::Release.
    static QApplication* CreateQtApplicationIfNeeded(bool& bHostUsesQt);

    // What is shown now (null when nothing is); for the dialog and for tests.
    MainForm* Dialog() const { return m_pDlg.get(); }
    QWidget* ChildWindow() const { return m_pHostWindow != nullptr ? m_pHostWindow->ChildWidget() : nullptr; }
    // The source created the Qt application in use: the dialog's notifications act only then.
    bool OwnsQtApplication() const { return m_pQtApp != nullptr; }

protected:
    void FinishDeferredTeardown() override;

private:
    // Everything one display made, so that a deferred teardown can keep it for later. Declared in
    // the reverse of the deletion order.
    struct Shown
    {
        SharedQtApplication::Share pQtApp;
        std::unique_ptr<HostWindow> pHostWindow;
        std::unique_ptr<MainForm> pDlg;
        bool bClaimedThread = false;
    };

    Shown takeShown();
    static void deleteShown(Shown& shown);
    // Forgets what a display made without touching it (the process is ending, or the application
    // its objects belong to is gone): only the source's own bookkeeping is undone.
    void forgetShown(Shown& shown);
    // Watches the host's application for its end (once per application object).
    void watchHostApplication(QCoreApplication* pApplication);
    // The host deleted its application: every display's objects are forgotten.
    void onHostApplicationDestroyed();

    // The last display's objects, declared in the reverse of the deletion order.
    SharedQtApplication::Share m_pQtApp; // a share of the source's own application; null with the host's
    std::unique_ptr<HostWindow> m_pHostWindow; // the dialog's parent in the host's window; null without one
    std::unique_ptr<MainForm> m_pDlg;          // the dialog; its Qt parent is m_pHostWindow's child widget
    bool m_bClaimedThread = false;             // UiThread claimed for the objects above
    std::vector<Shown> m_vecRetired;           // hidden and detached by a nested teardown, deleted later
    QPointer<QCoreApplication> m_pWatchedHostApplication; // the host's application being watched
};

// The factory that ui/ registers with the source (UserInterfaceRegistry): a controller for a source,
// and its deletion (null accepted).
IDialogController* CreateUI(IDialogSource* pDS);
void DestroyUI(IDialogController* pUI);
