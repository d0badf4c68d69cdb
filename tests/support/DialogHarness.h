// The host program that tests of the source's windows play: the built source on our manager, the
// host's whole event pump over the enabled sources, modal boxes answered with their pictures.
#pragma once

#include "dsm/DataSourceManager.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/SourceDialog.h"
#include "twain/twain.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest
{

// Where windows go is chosen when the harness is made (UseScreen), before any Qt application object
// exists and so before the source is loaded.
//
// The source runs no thread for its windows: they live on the thread that calls it and move only
// while that thread processes events. The harness therefore plays the whole host's message loop:
// PumpHostUntil answers the boxes shown, sends DAT_EVENT MSG_PROCESSEVENT to every source it enabled
// (only those, as an application does), every few milliseconds, takes the queued notifications, and
// (when the test plays a host built on Qt) runs the host's own events. The fixtures that pump one
// opened source whatever its state are DialogThroughManager and DialogEndToEndTest.
//
// Modal message boxes are answered wherever they run. A box shown without a loop of its own is
// answered by the pump; a box that runs its own modal loop blocks the triplet that showed it, so the
// harness's BoxWatcher, on every application object made while the harness exists (the test's or the
// source's own), sees every message box being shown and posts the click, which that loop delivers.
//
// Threads: the test's main thread only, the thread that calls the source. One harness at a time.
class DialogHarness
{
public:
    // A box the harness answered, and the screenshot it took just before.
    struct AnsweredBox
    {
        QString Title;
        QString Text;
        QString Button; // the text of the button clicked, without its '&'
        std::string Screenshot;
    };

    explicit DialogHarness(Screen screen = ScreenOfTest());
    // Disables and closes what it opened, unloads the source, deletes the host's application object.
    ~DialogHarness();
    DialogHarness(const DialogHarness&) = delete;
    DialogHarness& operator=(const DialogHarness&) = delete;

    // False for X11 when the test run started no X server (DISPLAY empty): such a test skips.
    bool HasScreen() const;

    // The built source on our manager. Lays out a fresh application folder with the built libraries
    // (HOME too), writes the simulated SDK's scenario there and points SENSA2_SIM_SCENARIO at it,
    // then loads the source. False, with LastError, when any of it fails.
    bool LoadSource(const std::string& scenario = "sensor exposure=0\n");
    // The same on an application folder that the test laid out itself (HOME and the common
    // application-data folder as it set them, the scenario its SENSA2_SIM_SCENARIO); the folder stays
    // the test's and must outlive the harness.
    bool LoadSource(const InstalledAppFolder& folder);
    ManagerWithBuiltSource& Manager();
    const InstalledAppFolder& Folder() const;
    // Registers an application and opens the source for it: its Id, or 0 with LastError.
    TW_UINT32 OpenSource(const char* productName = "dialog harness");
    // DAT_USERINTERFACE MSG_ENABLEDS, MSG_ENABLEDSUIONLY and MSG_DISABLEDS for the application; the
    // pump sends MSG_PROCESSEVENT while the source is enabled this way.
    TW_UINT16 Enable(TW_UINT32 appId, bool bShowUI, TW_HANDLE hParent = nullptr);
    TW_UINT16 EnableForSetup(TW_UINT32 appId, TW_HANDLE hParent = nullptr);
    TW_UINT16 Disable(TW_UINT32 appId);
    std::string LastError() const;

    // The test plays a host built on Qt: the host's own application object, which the pump runs too.
    QApplication& MakeHostApplication();

    // One round of the host's loop: answers the message boxes shown, sends MSG_PROCESSEVENT for every
    // enabled source, takes the queued notifications, runs the host application's events.
    void PumpHostOnce();
    // Pumps the host every few milliseconds until the condition holds, for at most `bound`
    // (PumpRoundsUntil); true when it held.
    bool PumpHostUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Has the manager call the application back from inside the source's notifying call (as the
    // public manager does for applications of protocol 2.1 and older) instead of queueing: `react`
    // runs there and may call the source again; its answer goes back to the source (null: success).
    // Such notifications are recorded with the others. False, with LastError, when the manager
    // refuses the callback.
    bool CallBackFromInside(TW_UINT32 appId, std::function<TW_UINT16(TW_UINT16 MSG)> react = nullptr);
    // The notifications the pump took or the callback received, oldest first.
    const std::vector<dsm::DataSourceManager::Notification>& Notifications() const;
    bool Received(TW_UINT16 MSG) const;

    // Which button answers the boxes from now on: the one with this text (without '&', case ignored);
    // an empty text means the box's default button, else its first accepting one, else its first.
    // A box without the named button is answered as by default, and the answer records no button.
    void AnswerBoxesWith(const QString& buttonText = QString());
    // Answers every visible message box among the top-level widgets now.
    void AnswerShownBoxes();
    // Answers this box now, when it is visible (clicking hides it, so it is answered once).
    void AnswerBox(QMessageBox* pBox);
    const std::vector<AnsweredBox>& AnsweredBoxes() const;

private:
    struct OpenApplication
    {
        TW_UINT32 AppId;
        bool bEnabled;
    };

    TW_UINT16 userInterface(TW_UINT32 appId, TW_UINT16 MSG, bool bShowUI, TW_HANDLE hParent);
    // The callback registered with the manager; its RefCon is the harness.
    static TW_UINT16 onCallback(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                TW_UINT16 MSG, TW_MEMREF pData);
    OpenApplication* findApplication(TW_UINT32 appId);

    bool m_bHasScreen = false;
    // Destroyed in reverse order: the source is unloaded before the host's application object goes,
    // and the application folder is removed last.
    std::unique_ptr<InstalledAppFolder> m_pFolder;
    const InstalledAppFolder* m_pFolderInUse = nullptr; // m_pFolder's, or the test's own
    std::unique_ptr<QApplication> m_pHostApplication;
    std::unique_ptr<ManagerWithBuiltSource> m_pManager;
    std::vector<OpenApplication> m_Applications;
    std::vector<dsm::DataSourceManager::Notification> m_Notifications;
    std::function<TW_UINT16(TW_UINT16 MSG)> m_React; // for CallBackFromInside
    QString m_strAnswerButton;
    std::vector<AnsweredBox> m_AnsweredBoxes;
    std::unique_ptr<BoxWatcher> m_pWatcher; // on every application made while the harness exists
    std::string m_strLastError;
};

} // namespace qvtest
