// The data source library's entry point, its list of source objects and the process-wide set-up.
#include "source/DS_Entry.h"

#include "logging/Log.h"
#include "platform/DynamicLibrary.h"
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
#include "twain/DSMInterface.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <iostream>
#include <memory>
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

// How many calls of DS_Entry are on the stack: a close deferred with none of them there (from an
// action of the dialog that the host's own event loop runs) is finished from that loop instead.
int g_nEntryDepth = 0;

// While an action of the dialog still runs, the deferred deletion looks again after this pause.
constexpr int kClosingRetryMs = 50;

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

void deleteClosedSourcesFromHostLoop();

// Keeps a closed object whose call is still on the stack for deleteClosedSources. The manager may
// unload the library as soon as the close returns, under the frames still running in it: from now
// on it stays loaded (deliberate, logged).
void deferDeletion(CTWAINDS_Base* pDS)
{
    logger()->Warn("ds: DS_Entry the application closed the source from inside a call of the source: it is "
                   "deleted once that call has returned, and this library stays loaded");
    g_vecClosing.push_back(pDS);
    static bool s_bPinned = false;
    if (!s_bPinned)
    {
        s_bPinned = platform::PinLibrary(platform::ModulePathOf(reinterpret_cast<const void*>(&DS_Entry)));
        if (!s_bPinned)
            logger()->Error("ds: DS_Entry cannot keep this library loaded: {}", platform::LastLibraryError());
    }
    // No DS_Entry below to finish it: the call on the stack is the dialog's, run by the host's loop.
    if (g_nEntryDepth == 0 && QCoreApplication::instance() != nullptr)
        QTimer::singleShot(0, QCoreApplication::instance(), &deleteClosedSourcesFromHostLoop);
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

// Deletes every source object of every application and tears the process-wide services down:
// the way out when the host exits or unloads the library without closing its sources.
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

// Finishes, from the host's own event loop, a close that an action of the dialog had on the stack;
// looks again a little later while such an action (a box, say) still runs.
void deleteClosedSourcesFromHostLoop()
{
    if (g_Ending != Ending::None || g_nEntryDepth > 0)
        return; // the teardown, or the DS_Entry under way, takes care of it
    if (deleteClosedSources() && noSourceLeft())
        tearDownProcess();
    if (!g_vecClosing.empty() && QCoreApplication::instance() != nullptr)
        QTimer::singleShot(kClosingRetryMs, QCoreApplication::instance(), &deleteClosedSourcesFromHostLoop);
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
    return twrc;
}

// The library's unloading stands in for the process detach: a manager library that the source
// loaded itself goes with it. Sources that their applications never closed go first: their
// threads run this library's code and must have ended before it is unmapped. At process exit the
// exit handler has done that already, before the SDK's static objects went.
__attribute__((destructor)) void unloadDataSourceLibrary()
{
    const bool bExited = g_Ending == Ending::ProcessExit;
    g_Ending = Ending::Unload;
    try
    {
        if (!bExited)
            deleteAllSources("unloaded");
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
