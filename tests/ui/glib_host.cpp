// A host program without a Qt application of its own, as a GTK program is: its loop is GLib's main
// loop (g_main_context_iteration on the default context), which also runs the Qt application that the
// source makes for its dialog, and its script runs from GLib's callbacks, through our manager and the
// built source. The manager calls the host's callback from inside the source's notifications.
//   source_glib_host <name> <pump> close-from-callback <cancel|esc|window-close>
//       the dialog's Cancel, Escape or window close asks for the close, and the callback answers with
//       MSG_DISABLEDS and MSG_CLOSEDS
//   source_glib_host <name> <pump> disable-from-xferready
//       a scan from the dialog; the callback takes the image by native transfer, ends the transfer
//       (pending 0) and answers with MSG_DISABLEDS, without a close
//   source_glib_host <name> <pump> close-from-xferready
//       the same without the dialog, and the callback closes the source too
//   source_glib_host <name> <pump> timer-under-box <question|about> <disable|close|unload> <manager|direct>
//       while the flat-field question or the About box runs its loop, a GLib timer of the host
//       disables the source (and closes it, and has the manager unload it), through the manager or
//       calling DS_Entry itself
// pump: glib (the host's loop is GLib's), qt (a host without Qt that calls
// QCoreApplication::processEvents instead, as some do to keep the source's dialog alive) or event (a
// host with no loop at all that only passes the source MSG_PROCESSEVENT, as simple acquiring tools do).
// Each case runs twice, and after each the host opens the source again (where it was closed) and
// takes an image through the dialog. Then it leaves the source enabled without the dialog and unloads
// the library: the source and the SDK must be gone with it; loaded again, the same application opens
// the source and takes an image.
// Options after the case:
//   exit-instead, exit-after: the host ends the process (exit) inside its callback or timer, in place
//       of its answer (the source enabled, its dialog or box shown) or right after it (the closed source
//       and the source's Qt application still waiting for the code on the stack to return)
//   second-open: a second application of the host keeps the source open all along; the unload ends its
//       source too, and after the reload it opens the source again
// The test lays out the application folder (HOME, QUORVIK_COMMON_APPDATA), the scenario
// (SENSA2_SIM_SCENARIO) and the screen (QT_QPA_PLATFORM, DISPLAY). Standard output receives one line
// per step, and pictures of the windows go to the screenshot folder, named after <name>; the host
// ends with status 0 when every step went as the source promises, else 1.
#include "tests/support/HostReport.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "tests/support/SourceDialog.h"
#include "twain/twain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

#include <glib.h>
#include <unistd.h>
#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qvtest::Expect;
using qvtest::Say;

using qvtest::AppFolderOfHost;
using qvtest::SdkLibraryOfHost;

// ---- The host's loop --------------------------------------------------------------------------

// How the host runs its loop (the pump of the usage above).
enum class Pump
{
    Glib, // GLib's default context, as a GTK program does
    Qt,   // QCoreApplication::processEvents on the source's own Qt application, never GLib itself
    Event // MSG_PROCESSEVENT to each open source, nothing else
};
Pump g_Pump = Pump::Glib;

void PassEventsToOpenSources();

// One round of the host's loop.
void Round()
{
    switch (g_Pump)
    {
    case Pump::Glib:
        g_main_context_iteration(nullptr, FALSE);
        break;
    case Pump::Qt:
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents();
        break;
    case Pump::Event:
        PassEventsToOpenSources();
        break;
    }
}

// Runs the loop until the condition holds (at most 20 s): true when it held.
bool RunUntil(const std::function<bool()>& condition)
{
    return qvtest::PumpRoundsUntil(condition, &Round, std::chrono::milliseconds(2));
}

// Runs a few rounds of the loop, for the calls queued meanwhile; nothing is waited for.
void RunRounds(int nRounds)
{
    for (int i = 0; i < nRounds; ++i)
    {
        Round();
        usleep(2000);
    }
}

std::string g_strName;

void Picture(QWidget* pWidget, const std::string& what)
{
    if (pWidget == nullptr)
        return;
    const std::string prefix = qvtest::ScreenOfTest() == qvtest::Screen::X11 ? "x11-" : "";
    qvtest::SaveScreenshot(pWidget, prefix + "GlibHost." + g_strName + "-" + what);
}

int VisibleWindows()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    int nVisible = 0;
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        nVisible += pWidget->isVisible() ? 1 : 0;
    return nVisible;
}

// A button of the dialog pressed as a click comes: from the loop, as Qt delivers it.
void PressLater(const char* pszButton)
{
    auto* pButton = qvtest::FindInSourceDialog<QAbstractButton>(qvtest::FirstSourceDialog(), pszButton);
    Expect(pButton != nullptr, std::string("no ") + pszButton + " in the dialog");
    if (pButton != nullptr)
        QMetaObject::invokeMethod(pButton, "click", Qt::QueuedConnection);
}

// ---- The host's TWAIN side ----------------------------------------------------------------------

// The host's manager, shared by its applications.
std::unique_ptr<qvtest::ManagerWithBuiltSource> g_pManager;

class Host;
std::vector<Host*> g_vecHosts; // every application of the host, for MSG_PROCESSEVENT

// One application of the host: its identity, registered with the shared manager.
class Host
{
public:
    explicit Host(const char* pszName = "glib host")
    {
        m_Identity.Version.MajorNum = 1;
        m_Identity.ProtocolMajor = TWON_PROTOCOLMAJOR;
        m_Identity.ProtocolMinor = TWON_PROTOCOLMINOR;
        m_Identity.SupportedGroups = DF_APP2 | DF_DSM2 | DG_CONTROL | DG_IMAGE;
        std::strncpy(m_Identity.ProductName, pszName, sizeof(m_Identity.ProductName) - 1);
        Dsm().RegisterApplication(m_Identity);
        g_vecHosts.push_back(this);
    }
    ~Host() { g_vecHosts.erase(std::find(g_vecHosts.begin(), g_vecHosts.end(), this)); }

    static dsm::DataSourceManager& Dsm() { return g_pManager->Dsm(); }

    // What the host does inside its callback, for each notification.
    std::function<void(TW_UINT16 MSG)> React;

    bool IsOpen() const { return Dsm().IsSourceOpen(m_Identity.Id); }

    // Opens through the manager and registers the callback, which the manager forgets at each close.
    void Open()
    {
        Expect(Dsm().OpenSource(m_Identity.Id) == TWRC_SUCCESS,
               "the source refused to open: " + g_pManager->LastError());
        TW_CALLBACK2 callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Host::onCallback);
        callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
        Expect(Call(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS,
               "the callback was refused");
    }

    // Through the manager, or straight to the source's DS_Entry as a host without a manager would.
    TW_UINT16 Call(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData, bool bDirect = false)
    {
        if (bDirect)
            return Dsm().SourceEntry()(&m_Identity, DG, DAT, MSG, pData);
        return g_pManager->Call(m_Identity.Id, DG, DAT, MSG, pData);
    }

    TW_UINT16 Enable(bool bDialog)
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = bDialog ? 1 : 0;
        return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }
    TW_UINT16 Disable(bool bDirect = false)
    {
        TW_USERINTERFACE ui{};
        return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui, bDirect);
    }
    TW_UINT16 Close(bool bDirect = false)
    {
        if (!bDirect)
            return Dsm().CloseSource(m_Identity.Id);
        TW_IDENTITY source = *Dsm().OpenSourceIdentity(m_Identity.Id);
        const TW_UINT16 rc = Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source, true);
        // The manager learns of it by its own close, which finds no source object any more.
        Dsm().CloseSource(m_Identity.Id);
        return rc;
    }
    // The source's events, as a host without a loop of its own passes them: the source's own event
    // processing runs its Qt application, and its notifications come back through the callback.
    void ProcessEvent()
    {
        TW_EVENT event{};
        Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    }

    // A native transfer: "WIDTHxHEIGHT" of the image, or "" when it failed.
    std::string NativeImage()
    {
        TW_MEMREF hImage = nullptr;
        if (Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage) != TWRC_XFERDONE)
            return std::string();
        dsm::MemoryTable& memory = Dsm().Memory();
        const auto* pInfo = static_cast<const unsigned char*>(memory.Lock(hImage));
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (pInfo != nullptr)
        {
            std::memcpy(&width, pInfo + 4, 4);
            std::memcpy(&height, pInfo + 8, 4);
        }
        memory.Unlock(hImage);
        memory.Free(hImage);
        return std::to_string(width) + "x" + std::to_string(height);
    }
    // Ends the transfer: the images still pending, or -1 when it failed.
    int EndTransfer()
    {
        TW_PENDINGXFERS xfers{};
        if (Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers) != TWRC_SUCCESS)
            return -1;
        if (xfers.Count != 0)
            Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers);
        return xfers.Count;
    }

    static void Unload() { Dsm().UnloadSource(); }
    static bool Reload() { return Dsm().LoadSource(qvtest::BuiltDataSource()); }
    static bool IsLoaded() { return g_pManager->IsLoaded(); }

private:
    static TW_UINT16 onCallback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 MSG,
                                TW_MEMREF pData)
    {
        auto* pHost = static_cast<Host*>(pData);
        if (pHost->React)
            pHost->React(MSG);
        return TWRC_SUCCESS;
    }

    TW_IDENTITY m_Identity{};
};

void PassEventsToOpenSources()
{
    for (Host* pHost : g_vecHosts)
        if (pHost->IsOpen())
            pHost->ProcessEvent();
}

// Answers the flat-field question with Yes and the download's result with OK, as a user would.
class BoxAnswers : public qvtest::BoxWatcher
{
public:
    BoxAnswers()
    {
        OnShown = [](QDialog* pBox, int)
        {
            auto* pMessage = qobject_cast<QMessageBox*>(pBox);
            if (pMessage == nullptr)
                return;
            QAbstractButton* pButton = pMessage->button(QMessageBox::Yes);
            if (pButton == nullptr)
                pButton = pMessage->button(QMessageBox::Ok);
            if (pButton != nullptr)
                pButton->click();
        };
    }
};

// ---- The cases ----------------------------------------------------------------------------------

QWidget* ShownDialog()
{
    QWidget* pDialog = qvtest::FirstSourceDialog();
    return pDialog != nullptr && pDialog->isVisible() ? pDialog : nullptr;
}

void EnableWithTheDialog(Host& host, const std::string& what)
{
    Expect(host.Enable(true) == TWRC_SUCCESS, "the enabling with the dialog failed");
    Expect(RunUntil([] { return ShownDialog() != nullptr; }), "the dialog was not shown");
    Picture(ShownDialog(), what);
}

// Where the host ends the process inside its callback or timer: nowhere, in place of its answer, or
// right after it. The process's exit must then end the source as it stands, with the source's code,
// Qt's and the box's loop still on the stack below the host's.
enum class ExitAt
{
    None,
    Instead,
    After
};
ExitAt g_ExitAt = ExitAt::None;

void ExitHere(ExitAt at, const std::string& where)
{
    if (g_ExitAt != at)
        return;
    Say("exiting " + where);
    std::exit(qvtest::HostStatus());
}

// The source's Qt application goes once Qt's code has returned: from the host's GLib loop, or, where
// only the host's processEvents or MSG_PROCESSEVENT runs it, at the host's next call of the source.
void ExpectTheApplicationGone(const std::string& when)
{
    if (g_Pump != Pump::Glib)
    {
        RunRounds(20);
        return;
    }
    const bool bGone = RunUntil([] { return QCoreApplication::instance() == nullptr; });
    Say(std::string("the source's Qt application is ") + (bGone ? "gone" : "still there") + " " + when);
    Expect(bGone, "the source's Qt application is still there " + when);
}

void CloseFromCallback(Host& host, const std::string& trigger)
{
    bool bAnswered = false;
    host.React = [&](TW_UINT16 MSG)
    {
        if (MSG != MSG_CLOSEDSREQ)
            return;
        ExitHere(ExitAt::Instead, "from the close request's callback");
        const TW_UINT16 rcDisable = host.Disable();
        const TW_UINT16 rcClose = host.Close();
        Say("close request answered from the callback: disable " + std::to_string(rcDisable) + ", close " +
            std::to_string(rcClose));
        Expect(rcDisable == TWRC_SUCCESS && rcClose == TWRC_SUCCESS, "the disable or the close failed");
        ExitHere(ExitAt::After, "from the close request's callback");
        bAnswered = true;
    };
    EnableWithTheDialog(host, trigger);
    QWidget* pDialog = ShownDialog();
    if (trigger == "cancel")
        PressLater("pPushButton_Cancel");
    else if (trigger == "esc" && pDialog != nullptr)
        QCoreApplication::postEvent(pDialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    else if (pDialog != nullptr)
        QCoreApplication::postEvent(pDialog, new QCloseEvent());
    Expect(RunUntil([&] { return bAnswered; }), "no close request came");
    host.React = nullptr;
    Expect(!host.IsOpen(), "the source is still open");
    ExpectTheApplicationGone("after the close");
}

// What the host does inside its transfer-ready callback: takes the image, ends the transfer and
// disables the source, and with bClose closes it too. Sets bAnswered once done.
std::function<void(TW_UINT16 MSG)> AnswerXferReady(Host& host, bool bClose, bool& bAnswered)
{
    return [&host, bClose, &bAnswered](TW_UINT16 MSG)
    {
        if (MSG != MSG_XFERREADY)
            return;
        ExitHere(ExitAt::Instead, "from the transfer-ready callback");
        const std::string image = host.NativeImage();
        const int nPending = host.EndTransfer();
        const TW_UINT16 rcDisable = host.Disable();
        const TW_UINT16 rcClose = bClose ? host.Close() : TWRC_SUCCESS;
        Say("transfer-ready answered from the callback: image " + image + ", pending " +
            std::to_string(nPending) + ", disable " + std::to_string(rcDisable) +
            (bClose ? ", close " + std::to_string(rcClose) : std::string()));
        Expect(!image.empty() && nPending == 0 && rcDisable == TWRC_SUCCESS && rcClose == TWRC_SUCCESS,
               "the image, the end of the transfer, the disable or the close failed");
        ExitHere(ExitAt::After, "from the transfer-ready callback");
        bAnswered = true;
    };
}

void DisableFromXferReady(Host& host)
{
    bool bAnswered = false;
    host.React = AnswerXferReady(host, false, bAnswered);
    EnableWithTheDialog(host, "xferready");
    PressLater("pPushButton_Scan");
    Expect(RunUntil([&] { return bAnswered; }), "no transfer-ready came");
    host.React = nullptr;
    ExpectTheApplicationGone("after the disable");
}

// Without the dialog: the callback takes the image, ends the transfer, disables and closes the source
// inside the source's transfer-ready call, which no code of Qt's runs below.
void CloseFromXferReadyWithoutTheDialog(Host& host)
{
    if (!host.IsOpen())
        host.Open();
    bool bAnswered = false;
    host.React = AnswerXferReady(host, true, bAnswered);
    Expect(host.Enable(false) == TWRC_SUCCESS, "the enabling without the dialog failed");
    Expect(RunUntil([&] { return bAnswered; }), "no transfer-ready came");
    host.React = nullptr;
    Expect(!host.IsOpen(), "the source is still open");
}

struct TimerUnderBox
{
    Host* pHost = nullptr;
    bool bClose = false;
    bool bUnload = false;
    bool bDirect = false;
    bool bDone = false;
};

gboolean TearDownFromTimer(gpointer pData)
{
    auto* pTimer = static_cast<TimerUnderBox*>(pData);
    ExitHere(ExitAt::Instead, "from the GLib timer under the box");
    const TW_UINT16 rcDisable = pTimer->pHost->Disable(pTimer->bDirect);
    const int nVisible = VisibleWindows();
    Say("the host's GLib timer under the box: disable " + std::to_string(rcDisable) +
        ", visible windows afterwards " + std::to_string(nVisible));
    Expect(rcDisable == TWRC_SUCCESS && nVisible == 0, "the disable failed or left a window shown");
    if (pTimer->bClose)
    {
        const TW_UINT16 rcClose = pTimer->pHost->Close(pTimer->bDirect);
        Say("the host's GLib timer under the box: close " + std::to_string(rcClose));
        Expect(rcClose == TWRC_SUCCESS, "the close failed");
    }
    if (pTimer->bUnload)
    {
        // The box's loop returns into the source's code: the library holds itself loaded.
        pTimer->pHost->Unload();
        const bool bMapped = qvtest::IsLibraryLoaded(qvtest::BuiltDataSource());
        Say(std::string("the host's GLib timer under the box: unloaded, the source library is ") +
            (bMapped ? "still loaded" : "gone"));
        Expect(bMapped, "the source library went under its own box");
    }
    ExitHere(ExitAt::After, "from the GLib timer under the box");
    pTimer->bDone = true;
    return G_SOURCE_REMOVE;
}

void TimerUnderABox(Host& host, const std::string& box, const std::string& ending, const std::string& via)
{
    TimerUnderBox timer;
    timer.pHost = &host;
    timer.bClose = ending == "close" || ending == "unload";
    timer.bUnload = ending == "unload";
    timer.bDirect = via == "direct";
    qvtest::BoxWatcher watcher(qvtest::BoxWatcher::Boxes::Dialogs);
    watcher.OnShown = [&](QDialog* pBox, int nBox)
    {
        if (nBox != 0)
            return;
        Say("box shown: " + pBox->windowTitle().toStdString());
        Picture(pBox, box);
        // Fires inside the box's own loop, which runs GLib's default context.
        g_timeout_add(0, &TearDownFromTimer, &timer);
    };
    watcher.WatchEveryApplication();
    // The scan after the last run downloaded the sensor's flat-field image: without it, the dialog asks
    // again.
    std::error_code error;
    if (box == "question")
        std::filesystem::remove_all(AppFolderOfHost() + "sensors_ffc", error);
    EnableWithTheDialog(host, "before-" + box);
    if (box == "about")
        PressLater("pPushButton_About");
    Expect(RunUntil([&] { return timer.bDone; }), "the box never came, or its timer never fired");
    Expect(timer.bClose != host.IsOpen(),
           timer.bClose ? "the source is still open" : "the source was closed");
    ExpectTheApplicationGone("after the box");
}

// Takes the image that transfer-ready announced and ends its transfer, which must leave none pending:
// says "<what>: image WIDTHxHEIGHT, pending N", and `failure` where it went wrong.
void TakeTheImage(Host& host, const std::string& what, const std::string& failure)
{
    const std::string image = host.NativeImage();
    const int nPending = host.EndTransfer();
    Say(what + ": image " + image + ", pending " + std::to_string(nPending));
    Expect(!image.empty() && nPending == 0, failure);
}

// Loads the source where it was unloaded, opens it where it was closed, and takes one image through
// the dialog.
void ScanThroughTheDialog(Host& host)
{
    if (!host.IsLoaded())
        Expect(host.Reload(), "the source could not be loaded again");
    if (!host.IsOpen())
        host.Open();
    BoxAnswers answers;
    answers.WatchEveryApplication();
    bool bReady = false;
    host.React = [&](TW_UINT16 MSG) { bReady = bReady || MSG == MSG_XFERREADY; };
    EnableWithTheDialog(host, "again");
    Expect(RunUntil(
               []
               {
                   auto* pScan =
                       qvtest::FindInSourceDialog<QAbstractButton>(ShownDialog(), "pPushButton_Scan");
                   return pScan != nullptr && pScan->isEnabled();
               }),
           "Scan was never enabled");
    PressLater("pPushButton_Scan");
    Expect(RunUntil([&] { return bReady; }), "no transfer-ready came for the scan");
    host.React = nullptr;
    TakeTheImage(host, "scanned again", "the scan after the case failed");
    Expect(host.Disable() == TWRC_SUCCESS, "the disable after the scan failed");
}

// Leaves the source enabled (its sensor armed) and unloads the library: the unload ends the source,
// so the library and the SDK are gone; loaded again, the same application takes an image.
void UnloadWithTheSourceLeftOpen(Host& host)
{
    if (!host.IsOpen())
        host.Open();
    bool bReady = false;
    host.React = [&](TW_UINT16 MSG) { bReady = bReady || MSG == MSG_XFERREADY; };
    Expect(host.Enable(false) == TWRC_SUCCESS, "the enabling without the dialog failed");
    Expect(RunUntil([&] { return bReady; }), "no transfer-ready came");
    Say("left enabled, unloading");
    host.Unload();
    const bool bSourceGone = !qvtest::IsLibraryLoaded(qvtest::BuiltDataSource());
    const bool bSdkGone = !qvtest::IsLibraryLoaded(SdkLibraryOfHost());
    Say(std::string("unloaded: the source library is ") + (bSourceGone ? "gone" : "still loaded") +
        ", the SDK is " + (bSdkGone ? "gone" : "still loaded"));
    Expect(bSourceGone && bSdkGone, "the unload left the source behind");

    Expect(host.Reload(), "the source could not be loaded again");
    host.Open();
    bReady = false;
    Expect(host.Enable(false) == TWRC_SUCCESS, "the enabling after the reload failed");
    Expect(RunUntil([&] { return bReady; }), "no transfer-ready came after the reload");
    host.React = nullptr;
    TakeTheImage(host, "after the reload", "the image after the reload failed");
    Expect(host.Disable() == TWRC_SUCCESS && host.Close() == TWRC_SUCCESS,
           "the last disable or close failed");
    host.Unload();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The options, taken out wherever they stand after the name.
    bool bSecond = false;
    for (auto it = args.begin() + (args.empty() ? 0 : 1); it != args.end();)
    {
        if (*it == "exit-instead")
            g_ExitAt = ExitAt::Instead;
        else if (*it == "exit-after")
            g_ExitAt = ExitAt::After;
        else if (*it == "second-open")
            bSecond = true;
        else
        {
            ++it;
            continue;
        }
        it = args.erase(it);
    }
    const bool bClose = args.size() == 4 && args[2] == "close-from-callback";
    const bool bXfer = args.size() == 3 && args[2] == "disable-from-xferready";
    const bool bXferClose = args.size() == 3 && args[2] == "close-from-xferready";
    const bool bBox = args.size() == 6 && args[2] == "timer-under-box";
    const std::vector<std::string> pumps{"glib", "qt", "event"};
    const auto pump = args.size() >= 2 ? std::find(pumps.begin(), pumps.end(), args[1]) : pumps.end();
    if ((!bClose && !bXfer && !bXferClose && !bBox) || pump == pumps.end())
    {
        std::fprintf(
            stderr,
            "usage: %s <name> glib|qt|event close-from-callback <trigger> | disable-from-xferready | "
            "close-from-xferready | timer-under-box <box> <ending> <via> "
            "[exit-instead|exit-after] [second-open]\n",
            argv[0]);
        return 2;
    }
    g_strName = args[0];
    g_Pump = static_cast<Pump>(pump - pumps.begin());
#ifdef QV_SERIAL_OPENCV
    // The bridge's OpenCV hands its loops to TBB workers, which ThreadSanitizer cannot follow
    // (neither is built with it): run them on the calling thread, so the rest stays checked.
    cv::setNumThreads(1);
#endif

    g_pManager = std::make_unique<qvtest::ManagerWithBuiltSource>();
    Expect(g_pManager->IsLoaded(), "cannot load the source: " + g_pManager->LastError());
    g_pManager->Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);
    Host host;
    host.Open();
    // Its source object stays while the first application's closes and deletes its own, so the
    // process-wide services stay up through each case.
    std::unique_ptr<Host> pSecond;
    if (bSecond)
    {
        pSecond = std::make_unique<Host>("second application");
        pSecond->Open();
    }
    for (int nRun = 1; nRun <= 2; ++nRun)
    {
        Say("run " + std::to_string(nRun));
        if (bClose)
            CloseFromCallback(host, args[3]);
        else if (bXfer)
            DisableFromXferReady(host);
        else if (bXferClose)
            CloseFromXferReadyWithoutTheDialog(host);
        else
            TimerUnderABox(host, args[3], args[4], args[5]);
        ScanThroughTheDialog(host);
    }
    UnloadWithTheSourceLeftOpen(host);
    if (pSecond)
    {
        // Its source, left open, was ended by the unloads: loaded again, it opens as a new one.
        Expect(Host::Reload(), "the source could not be loaded again");
        pSecond->Open();
        Say("the second application opened again");
        Host::Unload();
    }
    Say("done");
    return qvtest::HostStatus();
}
