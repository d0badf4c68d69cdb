// The data source library's entry point, its list of source objects and the process-wide set-up.
#include "source/DS_Entry.h"

#include "logging/Log.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostLoop.h"
#include "platform/LocalPath.h"
#include "platform/ModuleExit.h"
#include "platform/ModulePath.h"
#include "settings/ReadSettingsFile.h"
#include "source/CTWAINDS_Quorvik.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/LeftOpenDevices.h"
#include "source/QuorvikDevice.h"
#include "source/QuorvikException.h"
#include "source/UiThread.h"
#include "source/UserInterfaceRegistry.h"
#include "twain/DSMInterface.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <iostream>
#include <memory>
#include <thread>
#include <vector>

// The two builds differ in the folder of the libraries they load and in the identity's version text.
#if defined(__LP64__)
#define QV_WORD_SIZE "64bit"
#define QV_LIBRARY_FOLDER "x64"
#else
#define QV_WORD_SIZE "32bit"
#define QV_LIBRARY_FOLDER "x32"
#endif

TW_IDENTITY CTWAINDS_Base::m_TheIdentity = {
    0, // the caller's Id is put in by every identity query
    {2, 4, TWLG_ENGLISH, TWCY_USA, "1.1.3.0 release " QV_WORD_SIZE},
    2,
    4,
    DF_DS2 | DG_CONTROL | DG_IMAGE,
    "Quorvik",
    "quorvik",
    "quorvik Twain",
};

// Never destroyed among the process's exit handlers: the unload handler, which the loader runs after
// them, still walks it. The unload handler frees it as its last act.
std::list<_DS_inst>& g_lstDS = *new std::list<_DS_inst>;

namespace
{
// Source objects that their application closed from inside a call of theirs (its callback answering
// a notification that the object sent): no longer listed, so no triplet reaches them, and deleted
// once no call of theirs is on the stack (CTWAINDS_Base::IsInCall). Lives as g_lstDS does.
std::vector<CTWAINDS_Base*>& g_vecClosing = *new std::vector<CTWAINDS_Base*>;

// How many calls of DS_Entry are on the stack.
int g_nEntryDepth = 0;

// What waits for code on the stack (a source closed from inside its own call, the source's own Qt
// application while Qt's code runs) is finished from the host's loop by finishFromHostLoop, which
// looks again after this pause while that code still runs (a box of the dialog, say).
constexpr unsigned int kTeardownRetryMs = 50;
// The pending call of the host's loop to finishFromHostLoop (0: none), and the thread that asked for
// it: the thread of the triplets and of the dialog, the only one that may finish.
unsigned int g_uFinishCall = 0;
std::thread::id g_FinishThread;

// The library's hold on itself (HoldLibraryWhileHostRuns): a counted reference of its own, null when
// none. A hold handed to the host's loop (g_uHandedHold, the loop's call that gives it back, and the
// reference it gives back) is the loop's until it is made, or until the next outermost DS_Entry takes
// it back.
void* g_pLibraryHold = nullptr;
unsigned int g_uHandedHold = 0;
void* g_pHandedHold = nullptr;

// No source object is left, listed or waiting to be deleted: the process-wide services are free.
bool noSourceLeft()
{
    return g_lstDS.empty() && g_vecClosing.empty();
}

// Which of the two ends of the library's life has begun: from then on nothing is set up again.
enum class Ending
{
    None,
    ProcessExit, // the exit handler has run: every source is gone, the SDK terminated
    Unload       // the unload handler has run: the instance list is freed
};
Ending g_Ending = Ending::None;

// How long the library's unloading waits for the threads of sensors left open, once the SDK was
// terminated: each is then at most finishing the SDK call it is in.
constexpr int kUnloadThreadEndBoundMs = 30000;

using logs::logger;

void onProcessExit();

bool isIdentity(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_UINT16 wanted)
{
    return DG == DG_CONTROL && DAT == DAT_IDENTITY && MSG == wanted;
}

// The caller's object; with several entries for one Id the last one wins.
CTWAINDS_Base* findSource(TW_UINT32 appId)
{
    CTWAINDS_Base* pDS = nullptr;
    for (const _DS_inst& inst : g_lstDS)
        if (inst.AppIdentity.Id == appId)
            pDS = inst.pDS;
    return pDS;
}

// The helpers below keep the entry point's name, DS_Entry, in their log texts on purpose.
// Brings up what every source object needs, in this order: folders, settings, the SDK. A failed
// step undoes what it made, so the next call tries the whole set-up again.
bool setUpProcess()
{
    logger()->Info("\nDS_Entry:  First time {} DS is opened",
                   QStringLiteral("%1twain").arg("quorvik").toStdString());
    if (!QuorvikDevice::CreateDefaultTwainAppFolders())
    {
        logger()->Error("{}::CreateDefaultTwainAppFolders", GetDeviceTwainName());
        return false;
    }
    ReadSettingsFile();

    // A binding kept by the last teardown (a thread of a sensor left open still runs in it) is used
    // again as it is: loading anew would replace what that thread still reads.
    if (gpDynamicLoadQuorvik == nullptr)
    {
        gpDynamicLoadQuorvik = new DynamicLoadQuorvik();
        const std::string sdkFolder =
            QuorvikDevice::GetTwainAppFolder("quorvik_sdk/" QV_LIBRARY_FOLDER, false);
        if (!gpDynamicLoadQuorvik->Load(platform::FromLocalPath(sdkFolder)))
        {
            ReleaseDsGlobals();
            logger()->Error("DS_Entry gpDynamicLoadQuorvik->LoadLibrary failed");
            return false;
        }
    }

    logger()->Info("DS_Entry => call Sensa2_InitLib");
    if (gpDynamicLoadQuorvik->m_Sensa2_InitLib(0) != 1)
    {
        // Built before the binding goes: it asks the SDK for its last error text.
        const QuorvikException error("DS_Entry: DS_Entry error calling Sensa2_InitLib", true, "");
        logger()->Error("{}", error.GetErrorText());
        ReleaseDsGlobals();
        return false;
    }
    // A host may end the process with sources still open. Exit handlers run in the reverse order of
    // their registration, and the SDK's static objects (made by the time its initialisation returns)
    // are destroyed among them: registered now, ours runs before those and stops our threads while
    // the SDK still works. An SDK that was unloaded and loaded again since the last registration
    // registered its objects anew, so each set-up registers once more. The handler belongs to this
    // library: unloading it runs the handler (which then finds nothing to do) and removes it.
    if (!platform::AtModuleExit(onProcessExit))
        logger()->Error("DS_Entry cannot register the exit handler");
    return true;
}

// A thread of a sensor left open that did not end even after the SDK was terminated still runs in
// the SDK's code and will return into this library's: neither may be unmapped under it, and the
// logger it writes to stays too. Deliberate, and logged once.
void keepLoadedForRunningThreads()
{
    static bool s_bLogged = false;
    if (!s_bLogged)
    {
        s_bLogged = true;
        logger()->Error("ds: DS_Entry {} sensor(s) left open still run a thread: the SDK library and "
                        "this library stay loaded",
                        LeftOpenDevices::Count());
    }
    // From inside the library's own unloading nothing can keep it any more.
    if (g_Ending == Ending::Unload)
        logger()->Error("ds: DS_Entry unloaded while a sensor's thread still runs");
    else if (!platform::PinLibrary(platform::ModulePathOf(reinterpret_cast<const void*>(&DS_Entry))))
        logger()->Error("ds: DS_Entry cannot keep this library loaded: {}", platform::LastLibraryError());
}

// Runs when the last source object is gone; the next object sets everything up again.
void tearDownProcess()
{
    logger()->Info("ds: DS_Entry => call Sensa2_TerminateLib");
    if (gpDynamicLoadQuorvik != nullptr && gpDynamicLoadQuorvik->m_Sensa2_TerminateLib() != 1)
    {
        const QuorvikException error("ds: DS_Entry error calling Sensa2_TerminateLib", true, "");
        std::cerr << error.GetErrorText() << std::endl;
    }
    // Terminating closes the handles that the SDK refused to close, so the event threads of the
    // sensors left open end now; the SDK and the logger go only once none of them runs. When the
    // library itself is being unloaded nothing can keep its code mapped any more, and a thread still
    // finishing an SDK call (a slow image read-out) would return into unmapped code: there the wait
    // is longer, since a short wait for the host is the lesser harm than its crash.
    const int boundMs =
        g_Ending == Ending::Unload ? kUnloadThreadEndBoundMs : QuorvikDevice::kThreadEndBoundMs;
    if (!LeftOpenDevices::DeleteEnded(QDeadlineTimer(boundMs)))
    {
        keepLoadedForRunningThreads();
        return;
    }
    logger()->Info("ds: DS_Entry Log::Destroy()");
    logs::Log::Destroy();
    ReleaseDsGlobals();
}

// A new, initialised source object for the application, listed; null when it failed to initialise.
CTWAINDS_Base* createSource(const TW_IDENTITY& app)
{
    auto pDS = std::make_unique<CTWAINDS_Quorvik>(app);
    if (pDS->Initialize() != TWRC_SUCCESS)
    {
        logger()->Error("\nds: DS_Entry => failed to initialize => delete DS");
        // The object goes before the binding: whatever it opened is closed through the SDK.
        pDS.reset();
        // Alone, it leaves no service for anyone: release the binding (the SDK is not terminated
        // and the logger stays), so the next call sets everything up again. Other objects keep both.
        if (noSourceLeft())
            ReleaseDsGlobals();
        return nullptr;
    }
    g_lstDS.push_back(_DS_inst{app, pDS.get()});
    return pDS.release();
}

void scheduleFinish(unsigned int delayMs);

// Keeps a closed object whose call is still on the stack for deleteClosedSources: the DS_Entry
// below it, or the host's loop when the call below is the dialog's (an action that the host's loop
// runs), deletes it once that call has returned. The close came nested, so the library holds itself
// loaded meanwhile (see entry).
void deferDeletion(CTWAINDS_Base* pDS)
{
    logger()->Warn("ds: DS_Entry the application closed the source from inside a call of the source: it is "
                   "deleted once that call has returned");
    g_vecClosing.push_back(pDS);
    scheduleFinish(0);
}

// Deletes the closed objects whose calls have all returned; true when one went.
bool deleteClosedSources()
{
    bool bDeleted = false;
    for (auto it = g_vecClosing.begin(); it != g_vecClosing.end();)
    {
        if ((*it)->IsInCall())
        {
            ++it;
            continue;
        }
        logger()->Info("\nds: DS_Entry => delete DS closed earlier");
        CTWAINDS_Base* pDS = *it;
        it = g_vecClosing.erase(it);
        delete pDS;
        bDeleted = true;
    }
    return bDeleted;
}

// Deletes the application's objects; with bOnlyUnopened only those still in dsState_Loaded, so
// that a refused open never takes an open source away from its application. An object whose call
// is still on the stack is unlisted now and deleted later (deferDeletion). True when one went.
bool deleteSources(TW_UINT32 appId, bool bOnlyUnopened)
{
    bool bDeleted = false;
    for (auto it = g_lstDS.begin(); it != g_lstDS.end();)
    {
        if (it->AppIdentity.Id != appId || (bOnlyUnopened && it->pDS->getCurrentState() != dsState_Loaded))
        {
            ++it;
            continue;
        }
        if (it->pDS->IsInCall())
        {
            deferDeletion(it->pDS);
        }
        else
        {
            logger()->Info("\nds: DS_Entry => delete DS");
            delete it->pDS;
            bDeleted = true;
        }
        it = g_lstDS.erase(it);
    }
    return bDeleted;
}

// Deletes every source object of every application, those closed from inside their own calls
// included, and tears the process-wide services down: the way out when the host exits without
// closing its sources, or unloads the library with sources left open. At an unload no code of this
// library is on the stack: a host unloads it between its calls, and where it called the source back
// from inside a call of the source (a notification's callback, a loop of the dialog), the library
// held itself loaded until that call had returned (see entry and HoldLibraryWhileHostRuns). So
// every object goes at once, whether its application closed it or not, and its sensors are closed.
void deleteAllSources(const char* pszWhy)
{
    // Sensors left open by an earlier teardown whose threads did not end get one more chance too.
    if (noSourceLeft() && LeftOpenDevices::Count() == 0)
        return;
    logger()->Warn("ds: {} with {} source(s) still open => delete them", pszWhy,
                   g_lstDS.size() + g_vecClosing.size());
    for (const _DS_inst& inst : g_lstDS)
        delete inst.pDS;
    g_lstDS.clear();
    for (CTWAINDS_Base* pDS : g_vecClosing)
        delete pDS;
    g_vecClosing.clear();
    tearDownProcess();
}

// Code of this library on the stack of the calling thread: a DS_Entry, or a triplet or an action of
// a source (a dialog handler that calls the source or runs a box's loop).
bool isCodeOfOursOnStack()
{
    if (g_nEntryDepth > 0)
        return true;
    for (const _DS_inst& inst : g_lstDS)
        if (inst.pDS->IsInCall())
            return true;
    for (const CTWAINDS_Base* pDS : g_vecClosing)
        if (pDS->IsInCall())
            return true;
    return false;
}

// Finishes what waited for code on the stack: the sources closed from inside their own calls whose
// calls have returned (with the last source the process's services go), then the source's own Qt
// application once Qt's code is off the stack. True when nothing waits any more.
bool finishDeferredTeardown()
{
    if (!g_vecClosing.empty() && deleteClosedSources() && noSourceLeft())
        tearDownProcess();
    const auto application = UserInterfaceRegistry::DeleteKeptApplication();
    return g_vecClosing.empty() && application != UserInterfaceRegistry::OwnQtApplication::Kept;
}

void holdLibrary(const char* pszWhy)
{
    if (g_pLibraryHold != nullptr)
        return;
    g_pLibraryHold =
        platform::ReferenceLoadedLibrary(platform::ModulePathOf(reinterpret_cast<const void*>(&DS_Entry)));
    if (g_pLibraryHold == nullptr)
    {
        static bool s_bTold = false;
        if (!s_bTold)
            logger()->Warn("ds: DS_Entry {}: cannot hold this library loaded: {}", pszWhy,
                           platform::LastLibraryError());
        s_bTold = true;
        return;
    }
    logger()->Info(
        "ds: DS_Entry {}: this library holds itself loaded until no code of its own is on the stack", pszWhy);
    // A host that runs GLib's loop gets the hold back from there; others at their next call.
    scheduleFinish(0);
}

// Takes back a hold handed to the host's loop whose call is not made yet: its reference is given
// back here. Only where another reference keeps the library loaded (the caller's, or a hold).
void takeBackHandedHold()
{
    if (g_uHandedHold == 0)
        return;
    if (platform::CancelHostLoopCall(g_uHandedHold))
        platform::FreeLibrary(g_pHandedHold);
    g_uHandedHold = 0;
    g_pHandedHold = nullptr;
}

// At the start of an outermost DS_Entry: whoever calls DS_Entry holds the library loaded itself, so
// the library's own holds can go without unmapping the code that gives them back.
void giveBackHolds()
{
    takeBackHandedHold();
    if (g_pLibraryHold == nullptr)
        return;
    platform::FreeLibrary(g_pLibraryHold);
    g_pLibraryHold = nullptr;
}

// From the host's loop, with no code of this library on the stack and nothing of the source left to
// tear down there: the loop itself gives the hold back (platform::FreeLibraryFromHostLoop), with no
// frame of this library below it, so that a host that unloaded the library meanwhile unloads it
// then. Only while the source has no Qt application of its own: until the hold is given back, or
// taken back by the next DS_Entry, no code of the source can run, so the loop's call cannot come
// from inside a loop or an event of the source's.
void handHoldToHostLoop()
{
    if (g_pLibraryHold == nullptr)
        return;
    takeBackHandedHold(); // the hold still keeps the library loaded
    g_uHandedHold = platform::FreeLibraryFromHostLoop(g_pLibraryHold);
    if (g_uHandedHold == 0)
        return; // the next DS_Entry gives it back
    g_pHandedHold = g_pLibraryHold;
    g_pLibraryHold = nullptr;
}

// The host's loop's call: finishes the deferred teardown, and once nothing is left and no code of
// the source is on the stack, hands the hold back to the loop. While something still waits (a box
// of the dialog runs, Qt's code holds up the Qt application, the source's own event processing runs
// the loop inside a DS_Entry) it looks again later. On another thread than the one that asked,
// nothing is touched: the next DS_Entry finishes.
void finishFromHostLoop()
{
    g_uFinishCall = 0;
    if (g_Ending != Ending::None || std::this_thread::get_id() != g_FinishThread)
        return;
    const bool bFinished = finishDeferredTeardown();
    if (bFinished && !isCodeOfOursOnStack())
    {
        // While the source's Qt application is in use, the dialog's next DS_Entry gives the hold back.
        if (UserInterfaceRegistry::DeleteKeptApplication() == UserInterfaceRegistry::OwnQtApplication::None)
            handHoldToHostLoop();
        return;
    }
    if (!bFinished || g_pLibraryHold != nullptr)
        scheduleFinish(kTeardownRetryMs);
}

// Asks the host's loop for finishFromHostLoop, unless a call is pending already.
void scheduleFinish(unsigned int delayMs)
{
    if (g_uFinishCall != 0 || g_Ending != Ending::None)
        return;
    g_FinishThread = std::this_thread::get_id();
    g_uFinishCall = platform::CallFromHostLoop(delayMs, &finishFromHostLoop);
}

// Registered as an exit handler of this library after each set-up. Runs among the process's exit handlers
// (or, when the library is unloaded first, as part of its unloading, after the unload handler).
void onProcessExit()
{
    if (g_Ending != Ending::None)
        return;
    g_Ending = Ending::ProcessExit;
    try
    {
        deleteAllSources("process exit");
    }
    catch (...)
    {
        std::cerr << "ds: process exit: unknown exception" << std::endl;
    }
}

// A triplet from another thread than the dialog's, while a dialog's Qt objects exist: refused before
// it touches the instance list or any object, since any of them may reach a widget. The caller's
// status query learns why from the record itself; nothing shared is written from this thread.
TW_UINT16 refuseForeignThread(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    logger()->Error("DS_Entry called from another thread than the dialog's: refused _DG={} _DAT={} _MSG={}",
                    DG, DAT, MSG);
    if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET && pData != nullptr)
    {
        auto* pStatus = static_cast<TW_STATUS*>(pData);
        pStatus->ConditionCode = TWCC_SEQERROR;
        pStatus->Data = 0;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

TW_UINT16 entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    if (UiThread::IsForeign())
        return refuseForeignThread(DG, DAT, MSG, pData);

    // Outermost: no code of the library is on the stack below this call, whose caller holds the
    // library loaded; what waited for such code is finished first. Nested (the application answers a
    // notification from its callback, or the host's code runs inside a loop of the dialog): the
    // manager may unload the library once this call has returned, with the calls below still to
    // return into it, so it holds itself loaded.
    const bool bOutermost = !isCodeOfOursOnStack();
    if (g_Ending == Ending::None)
    {
        if (bOutermost)
        {
            giveBackHolds();
            finishDeferredTeardown();
        }
        else
        {
            holdLibrary("a triplet nested in a call of the source");
        }
    }

    CTWAINDS_Base* pDS = pOrigin != nullptr ? findSource(pOrigin->Id) : nullptr;
    if (pDS == nullptr)
    {
        // The manager asks for the identity, and may close, without an object: answered here.
        if (isIdentity(DG, DAT, MSG, MSG_GET))
        {
            if (pData == nullptr)
                return TWRC_FAILURE;
            auto* pIdentity = static_cast<TW_IDENTITY*>(pData);
            CTWAINDS_Base::m_TheIdentity.Id = pIdentity->Id;
            *pIdentity = CTWAINDS_Base::m_TheIdentity;
            return TWRC_SUCCESS;
        }
        if (isIdentity(DG, DAT, MSG, MSG_CLOSEDS))
            return TWRC_SUCCESS;
        // Without the caller's identity there is no key for an object and nothing to give it.
        if (pOrigin == nullptr)
        {
            logger()->Error("DS_Entry pOrigin is NULL _DG={} _DAT={} _MSG={}", DG, DAT, MSG);
            return TWRC_FAILURE;
        }
        // A host's own exit handler that still talks to the source after ours has torn it down
        // gets no new set-up: the SDK may already be gone.
        if (g_Ending != Ending::None)
        {
            std::cerr << "DS_Entry: the process is ending: no source object is made" << std::endl;
            return TWRC_FAILURE;
        }
        if (noSourceLeft() && !setUpProcess())
            return TWRC_FAILURE;
        pDS = createSource(*pOrigin);
        if (pDS == nullptr)
            return TWRC_FAILURE;
    }

    struct EntryDepth
    {
        EntryDepth() { ++g_nEntryDepth; }
        ~EntryDepth() { --g_nEntryDepth; }
    };
    TW_UINT16 twrc = TWRC_FAILURE;
    {
        const EntryDepth depth;
        twrc = pDS->DS_Entry(pOrigin, DG, DAT, MSG, pData);
    }

    bool bDeleted = false;
    if (isIdentity(DG, DAT, MSG, MSG_OPENDS) && twrc != TWRC_SUCCESS)
        bDeleted = deleteSources(pOrigin->Id, true);
    else if (isIdentity(DG, DAT, MSG, MSG_CLOSEDS) && twrc == TWRC_SUCCESS)
        bDeleted = deleteSources(pOrigin->Id, false);
    // A source closed from inside this call (or an earlier one) goes once its calls have returned.
    if (!g_vecClosing.empty())
        bDeleted = deleteClosedSources() || bDeleted;
    if (bDeleted && noSourceLeft())
        tearDownProcess();
    // The Qt application that Qt's own code held up inside this call (the source's event processing).
    if (bOutermost && g_Ending == Ending::None)
        finishDeferredTeardown();
    return twrc;
}

// The library's unloading stands in for the process detach: a manager library that the source
// loaded itself goes with it. Sources that their applications never closed, and those closed from
// inside their own calls, go first (deleteAllSources): their threads run this library's code and
// must have ended before it is unmapped. The unload comes only once no code of the library is on
// the stack: while a call or a loop of the source runs, the library holds itself loaded, and the
// hold is given back at the next outermost DS_Entry or from the host's loop. So a host that closed
// the source from its callback and unloads the library later, with other sources left open, ends
// them here all the same. At process exit the exit handler has done that already, before the SDK's
// static objects went.
__attribute__((destructor)) void unloadDataSourceLibrary()
{
    const bool bExited = g_Ending == Ending::ProcessExit;
    g_Ending = Ending::Unload;
    try
    {
        if (!bExited)
        {
            // A call that the host's loop would make into unmapped code. (A hold handed to the loop
            // is not taken back: its call is this very unload.)
            platform::CancelHostLoopCall(g_uFinishCall);
            g_uFinishCall = 0;
            deleteAllSources("unloaded");
            if (UserInterfaceRegistry::DeleteKeptApplication() !=
                UserInterfaceRegistry::OwnQtApplication::None)
                std::cerr << "ds: unloaded while Qt's code runs the source's own Qt application: it is left"
                          << std::endl;
        }
    }
    catch (...)
    {
        std::cerr << "ds: unloading: unknown exception" << std::endl;
    }
    unLoadDSMLib();
    delete &g_lstDS;
    delete &g_vecClosing;
}
} // namespace

bool IsProcessExiting()
{
    return g_Ending == Ending::ProcessExit;
}

void HoldLibraryWhileHostRuns()
{
    if (g_Ending == Ending::None)
        holdLibrary("a loop of the dialog runs the host's events");
}

void FinishTeardownLater()
{
    scheduleFinish(0);
}

void ReleaseDsGlobals()
{
    if (gpDynamicLoadQuorvik == nullptr)
        return;
    // A sensor left open may still have a thread in the SDK: the binding stays for it.
    if (!LeftOpenDevices::DeleteEnded(QDeadlineTimer(0)))
        return;
    delete gpDynamicLoadQuorvik;
    gpDynamicLoadQuorvik = nullptr;
}

TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    // No exception may reach the manager: it would unwind through code that knows nothing of it.
    try
    {
        return entry(pOrigin, DG, DAT, MSG, pData);
    }
    catch (const std::exception& e)
    {
        std::cerr << "DS_Entry: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "DS_Entry: unknown exception" << std::endl;
    }
    return TWRC_FAILURE;
}
