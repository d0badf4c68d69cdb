// Our own small TWAIN Data Source Manager, for tests and tools.
#pragma once

#include "dsm/MemoryTable.h"
#include "twain/twain.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The manager's entry point as the source calls it back. Exported so that a test executable built
// with exported symbols can be reached through the stand-in manager library (libtwaindsm.so.2) that
// a source loads itself when it was given no entry point.
extern "C" __attribute__((visibility("default"))) TW_UINT16 QvDsm_Entry(TW_IDENTITY* pOrigin,
                                                                        TW_IDENTITY* pDest, TW_UINT32 DG,
                                                                        TW_UINT16 DAT, TW_UINT16 MSG,
                                                                        TW_MEMREF pData);

namespace dsm
{

// Loads one data source file, gives identities their Ids, hands the source its entry point and
// memory callbacks before it opens, forwards the application's triplets, and passes the source's
// notifications on: queued per application, or by calling the application's registered callback
// from inside the source's DAT_NULL call (NotificationDelivery).
//
// At most one manager exists at a time: the callbacks the source receives are plain C functions,
// so they reach the manager through a process-wide pointer to the live one.
//
// Threads: the application side (everything but the callbacks) is meant for one application
// thread. The callbacks may come from any thread; a source should call them only on the thread that
// calls its DS_Entry, and ForeignThreadCalls counts those that did not come from the thread that
// made the manager. The manager's tables are guarded by m_Mutex, the memory by its own. No lock is
// held while the manager calls into the source or into an application's callback, so a callback
// may call the manager, and through it the source, again; the manager's own callbacks never call
// into the source.
class DataSourceManager
{
public:
    // Hand: a manager of protocol 2, which hands DAT_ENTRYPOINT before MSG_OPENDS and marks the
    // applications' identities with DF_DSM2. Withhold: a manager of protocol 1, which does neither,
    // so the source uses its own memory and loads the manager library itself to notify.
    enum class EntryPointMode
    {
        Hand,
        Withhold
    };

    // How the source's notifications reach an application that registered a callback; one without
    // a callback always finds them in its queue.
    //  ByProtocol: as the public Linux manager does, an application of protocol 2.1 or older is
    //              called back synchronously, from inside the source's DAT_NULL call; a newer one
    //              finds them in its queue.
    //  Queue:      always queued.
    //  Callback:   always called back synchronously, whatever the application's protocol.
    enum class NotificationDelivery
    {
        ByProtocol,
        Queue,
        Callback
    };

    struct Notification
    {
        TW_UINT16 Message;  // MSG_XFERREADY, MSG_CLOSEDSREQ or MSG_CLOSEDSOK
        TW_UINT32 SourceId; // the Id of the source that sent it
    };

    // Throws std::logic_error when another manager exists.
    explicit DataSourceManager(EntryPointMode mode = EntryPointMode::Hand);
    // Unloads the source (without closing it), then stops answering the callbacks.
    ~DataSourceManager();
    DataSourceManager(const DataSourceManager&) = delete;
    DataSourceManager& operator=(const DataSourceManager&) = delete;

    // The live manager, or null.
    static DataSourceManager* Current();

    // Loads a data source file by its path (never searched for) and finds its DS_Entry. False, with
    // LastError, when a source is already loaded, the file cannot be loaded or has no DS_Entry.
    bool LoadSource(const std::string& path);
    // Unloads the source; applications that had it open are marked as having none.
    void UnloadSource();
    bool IsSourceLoaded() const;
    // The source's DS_Entry, for tests that call it with arguments the manager would not send.
    DSENTRYPROC SourceEntry() const;
    // Another exported symbol of the source (a test source's control functions), or null.
    void* SourceSymbol(const char* name) const;

    // Gives the identity its Id (written into app.Id) and keeps a copy, which is the origin of the
    // application's triplets. Sets DF_DSM2 in its SupportedGroups under Hand, clears it under Withhold.
    TW_UINT32 RegisterApplication(TW_IDENTITY& app);
    // False, with LastError, for an unknown Id or while the application has its source open.
    bool UnregisterApplication(TW_UINT32 appId);

    // Opens the source for the application: identity MSG_GET with a new Id for the source,
    // DAT_ENTRYPOINT MSG_SET (under Hand), then identity MSG_OPENDS. Returns the first return code
    // that is not TWRC_SUCCESS, or TWRC_SUCCESS; the source's identity goes into *pSource.
    TW_UINT16 OpenSource(TW_UINT32 appId, TW_IDENTITY* pSource = nullptr);
    // Identity MSG_CLOSEDS for the application's open source.
    TW_UINT16 CloseSource(TW_UINT32 appId);
    // Sends one triplet of the application to the source and returns the source's answer; a
    // successful identity MSG_OPENDS or MSG_CLOSEDS is recorded as by OpenSource and CloseSource
    // (closing also forgets the application's callback). TWRC_FAILURE, with LastError, when no
    // source is loaded or the application is unknown. DAT_CALLBACK and DAT_CALLBACK2 with
    // MSG_REGISTER_CALLBACK are the manager's own and never reach the source: they register the
    // application's callback while it has its source open (TWRC_FAILURE, with LastError, otherwise,
    // or for another message, no record or no procedure).
    TW_UINT16 Call(TW_UINT32 appId, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
    bool IsSourceOpen(TW_UINT32 appId) const;
    std::optional<TW_IDENTITY> OpenSourceIdentity(TW_UINT32 appId) const;

    // Chooses how notifications reach applications with a callback from now on (ByProtocol at first).
    void SetNotificationDelivery(NotificationDelivery delivery);
    // True when the application's notifications would call its callback now.
    bool CallsBack(TW_UINT32 appId) const;
    // Notifications delivered by calling an application's callback.
    std::size_t CallbacksMade() const;

    // The oldest notification queued for the application, removed from its queue.
    std::optional<Notification> TakeNotification(TW_UINT32 appId);
    // The application's queue, oldest first, left as it is.
    std::vector<Notification> PendingNotifications(TW_UINT32 appId) const;
    // Answers TWRC_FAILURE to that notification message from now on (or again TWRC_SUCCESS), without
    // queueing it.
    void RefuseNotification(TW_UINT16 MSG, bool refuse = true);
    std::size_t RefusedNotifications() const;
    // Calls of the source to the manager's entry point that it could not take: another triplet than
    // DG_CONTROL / DAT_NULL with a notification message, an unknown destination, or an origin that
    // is not the source the destination has open. Each also sets LastError.
    std::size_t RejectedCalls() const;
    // Callbacks (entry point or memory) that came from another thread than the manager's maker.
    std::size_t ForeignThreadCalls() const;

    // The record handed with DAT_ENTRYPOINT MSG_SET (Size and the five callbacks).
    static TW_ENTRYPOINT EntryPoint();
    // The memory behind the callbacks; the application frees and locks the handles it receives here.
    MemoryTable& Memory();
    std::string LastError() const;

    // Callbacks that came while no manager existed (a source that kept them after it was unloaded).
    static std::size_t OrphanCalls();

private:
    struct Application
    {
        TW_IDENTITY Identity{};
        bool bSourceOpen = false;
        TW_IDENTITY Source{};
        std::deque<Notification> Queue;
        DSMENTRYPROC Callback = nullptr; // registered while the source is open
        TW_UINTPTR RefCon = 0;           // handed back to the callback as its data pointer
    };

    // What the manager's entry point answers the source: a return code, or a callback of the
    // application to call (with copies of both identities) once every lock is released.
    struct Delivery
    {
        TW_UINT16 Rc = TWRC_FAILURE;
        DSMENTRYPROC Callback = nullptr;
        TW_IDENTITY Origin{};
        TW_IDENTITY Dest{};
        TW_UINT16 Message = MSG_NULL;
        TW_MEMREF RefCon = nullptr;
    };

    friend TW_UINT16(::QvDsm_Entry)(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16, TW_MEMREF);
    static TW_HANDLE memAllocate(TW_UINT32 size);
    static void memFree(TW_HANDLE handle);
    static TW_MEMREF memLock(TW_HANDLE handle);
    static void memUnlock(TW_HANDLE handle);
    // The size of a live block of the table, 0 for any other handle; handed to a source of ours
    // that asks for it when it is loaded.
    static std::uint64_t memBlockSize(TW_HANDLE handle);
    // Runs one memory callback on the current manager's table under the registry lock; without a
    // manager the call is counted as an orphan and answers the result type's empty value.
    template <typename Function> static auto onMemoryCallback(Function&& call);

    Delivery fromSource(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG);
    bool callsBack(const Application& app) const; // under m_Mutex
    // The application with that Id while a source is loaded; null (with m_LastError) otherwise. Under m_Mutex.
    Application* applicationWithSource(TW_UINT32 appId);
    TW_UINT16 registerCallback(TW_UINT32 appId, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
    void noteCallbackThread();
    TW_UINT16 reject(const std::string& text);
    void fail(const std::string& text);

    const EntryPointMode m_Mode;
    const std::thread::id m_OwnerThread;
    MemoryTable m_Memory;

    mutable std::mutex m_Mutex; // guards everything below
    void* m_pLibrary = nullptr;
    DSENTRYPROC m_DsEntry = nullptr;
    std::map<TW_UINT32, std::unique_ptr<Application>>
        m_Applications; // unique_ptr: the origin address stays put
    TW_UINT32 m_NextId = 1;
    std::set<TW_UINT16> m_Refused;
    std::size_t m_RefusedCount = 0;
    std::size_t m_RejectedCount = 0;
    std::size_t m_ForeignThreadCount = 0;
    NotificationDelivery m_Delivery = NotificationDelivery::ByProtocol;
    std::size_t m_CallbackCount = 0;
    std::string m_LastError;
};

} // namespace dsm
