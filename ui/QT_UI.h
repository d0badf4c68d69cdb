// QT_UI: the dialog controller on Qt Widgets: the Qt application, the host's window, the dialog.
#pragma once

#include "ui/CTWAIN_UI.h"

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class MainForm;
class QApplication;
class QCoreApplication;
class QWidget;
class QWindow;

// Makes sure a Qt application exists (the host's own, or one the source creates), embeds the
// dialog into the application's window when it passes one, shows MainForm without blocking, and
// tears it all down when the source is disabled. No thread and no event loop of its own: the
// dialog lives on the application's thread and gets its events when the source's processEvent or a
// waiting loop processes them.
//
// The Qt application that the source creates is shared by every source of the process and by the
// message boxes, and deleted when the last of them gives it back: one source deleting it under
// another's dialog would leave widgets without an application.
//
// A host's own application may be deleted while the dialog's objects still exist (a host shutting
// down in the wrong order): from then on none of them may be touched, not even to delete it. The
// controller watches the host's application and forgets them all then (forgetShown); the later
// disable and close find nothing shown, and a new host application gets a new dialog.
//
// Threads: the application's thread only (UiThread keeps other threads out while Qt objects exist).
//
// Ownership: m_pDlg, m_pChildWnd and the two foreign windows are owned and deleted in that order;
// m_pQtApp is a share of the source's own application (ReleaseQtApplication). What a nested teardown
// leaves waits in m_vecRetired until no bracket is open.
class QT_UI : public CTWAIN_UI
{
    Q_OBJECT

public:
    explicit QT_UI(CTWAINDS_Quorvik* pDS);
    ~QT_UI() override;

    TW_INT16 DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool bIndicators,
                             GuiParameters* pGuiParameters) override;
    void DestroyTWAINGUI() override;
    unsigned int MessageBoxA(std::string text, std::string title, unsigned int icon) override;
    // Runs the Qt events when the source created the application (on X11 posted events alone never
    // expose a window or fire a timer); with the host's application only the posted ones. False.
    bool processEvent(TW_EVENT* pEvent) override;
    bool HasDeferredTeardown() const override { return !m_vecRetired.empty(); }

    // The application to show widgets in, or null: the host's QApplication when its Qt is 5.14 or
    // later, else the source's own (created when none exists and a display can be opened). A host's
    // QCoreApplication that is no QApplication cannot hold widgets: null. bHostUsesQt comes back
    // true when a Qt application existed that the source did not create; otherwise the caller holds
    // a share of the source's own application and gives it back with ReleaseQtApplication.
    static QApplication* CreateQtApplicationIfNeeded(bool& bHostUsesQt);
    // Gives back a share; the last one exits and deletes the application.
    static void ReleaseQtApplication(QApplication* pApplication);

    // The version rule for a host's Qt: "%d.%d.%d" read as far as it goes (an unread number is 0);
    // accepted from 5.14 on, the patch number not compared.
    static bool IsHostQtVersionAccepted(const char* pszVersion);
    // The folder to add to Qt's library paths for the data source at modulePath: its own folder when
    // the path runs through a folder named twain_32 or twain_64 (any case), else "".
    static QString LibraryPathForModule(const std::string& modulePath);

    // What is shown now (null when nothing is); for the dialog and for tests.
    MainForm* Dialog() const { return m_pDlg; }
    QWidget* ChildWindow() const { return m_pChildWnd; }
    // The source created the Qt application in use: the dialog's notifications act only then.
    bool OwnsQtApplication() const { return m_pQtApp != nullptr; }

protected:
    void FinishDeferredTeardown() override;

private:
    // Everything one display made, so that a deferred teardown can keep it for later.
    struct Shown
    {
        MainForm* pDlg = nullptr;
        QWidget* pChildWnd = nullptr;
        QWindow* pHostWindow = nullptr;
        QWindow* pHostTopLevel = nullptr;
        QApplication* pQtApp = nullptr;
        bool bClaimedThread = false;
    };

    // Makes m_pChildWnd, with a native window to go into the X11 window hParent, and the foreign
    // windows; logs and leaves them null where that cannot be (no X11, no such window).
    void attachToHostWindow(TW_HANDLE hParent);
    Shown takeShown();
    static void deleteShown(Shown& shown);
    // Forgets what a display made without touching it (the process is ending, or the application
    // its objects belong to is gone): only the source's own bookkeeping is undone.
    void forgetShown(Shown& shown);
    // Watches the host's application for its end (once per application object).
    void watchHostApplication(QCoreApplication* pApplication);
    // The host deleted its application: every display's objects are forgotten.
    void onHostApplicationDestroyed();

    MainForm* m_pDlg = nullptr;         // owned: the dialog of the last display
    QWidget* m_pChildWnd = nullptr;     // owned: bare widget whose native window is a child of hParent
    QWindow* m_pHostWindow = nullptr;   // owned: the foreign window hParent, parent of m_pChildWnd's
    QWindow* m_pHostTopLevel = nullptr; // owned: the host's top-level window, the dialog's transient
                                        // parent; may be m_pHostWindow itself
    QApplication* m_pQtApp = nullptr;   // a share of the source's own application; null with the host's
    bool m_bClaimedThread = false;      // UiThread claimed for the objects above
    std::vector<Shown> m_vecRetired;    // hidden and detached by a nested teardown, deleted later
    QPointer<QCoreApplication> m_pWatchedHostApplication; // the host's application being watched
};
