// Our own small TWAIN Data Source Manager, for tests and tools.
#include "dsm/DataSourceManager.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace dsm
{
namespace
{
// The live manager. Every callback holds this mutex for as long as it uses the manager, and the
// destructor takes it to withdraw the pointer, so no callback outlives the manager.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
DataSourceManager* gpCurrent = nullptr;
std::atomic<std::size_t> gOrphanCalls{0};

bool isNotification(TW_UINT16 MSG)
{
    return MSG == MSG_XFERREADY || MSG == MSG_CLOSEDSREQ || MSG == MSG_CLOSEDSOK;
}

std::string hex(unsigned value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}
} // namespace

DataSourceManager::DataSourceManager(EntryPointMode mode)
    : m_Mode(mode), m_OwnerThread(std::this_thread::get_id())
{
    std::lock_guard<std::mutex> lock(registryMutex());
    if (gpCurrent != nullptr)
        throw std::logic_error("only one DataSourceManager may exist at a time");
    gpCurrent = this;
}

DataSourceManager::~DataSourceManager()
{
    // The source may still free memory or notify while it is unloaded, so the callbacks keep
    // reaching this manager until it is gone.
    UnloadSource();
    std::lock_guard<std::mutex> lock(registryMutex());
    gpCurrent = nullptr;
}

DataSourceManager* DataSourceManager::Current()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    return gpCurrent;
}

bool DataSourceManager::LoadSource(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_pLibrary != nullptr)
    {
        m_LastError = "a data source is already loaded";
        return false;
    }
    if (path.empty())
    {
        m_LastError = "no data source path given";
        return false;
    }
    // dlopen searches the loader's path for a bare name; a data source is only ever taken by its path.
    const std::string full = path.find('/') == std::string::npos ? "./" + path : path;
    void* library = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        // The loader's text usually begins with the path itself; it is not said twice.
        const char* error = dlerror();
        std::string reason = error != nullptr ? error : "unknown reason";
        if (reason.rfind(full + ": ", 0) == 0)
            reason.erase(0, full.size() + 2);
        m_LastError = "cannot load " + path + ": " + reason;
        return false;
    }
    dlerror();
    auto entry = reinterpret_cast<DSENTRYPROC>(dlsym(library, "DS_Entry"));
    if (entry == nullptr)
    {
        dlclose(library);
        m_LastError = path + " has no DS_Entry";
        return false;
    }
    m_pLibrary = library;
    m_DsEntry = entry;
    // TWAIN gives a source no way to ask how large a block of the manager's memory is. A source of
    // ours asks for a query of its own (twain/CContainerBlock.h), so that it holds every read of an
    // application's container to the block; any other source has no such export and is left alone.
    using SetBlockSizeQuery = void (*)(std::uint64_t(*)(TW_HANDLE));
    if (auto setQuery = reinterpret_cast<SetBlockSizeQuery>(dlsym(library, "QvDs_SetBlockSizeQuery")))
        setQuery(&DataSourceManager::memBlockSize);
    return true;
}

void DataSourceManager::UnloadSource()
{
    void* library = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        library = m_pLibrary;
        m_pLibrary = nullptr;
        m_DsEntry = nullptr;
        for (auto& entry : m_Applications)
        {
            entry.second->bSourceOpen = false;
            entry.second->Callback = nullptr;
        }
    }
    // Outside the lock: the source's library destructors may still call back.
    if (library != nullptr)
        dlclose(library);
}

bool DataSourceManager::IsSourceLoaded() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_pLibrary != nullptr;
}

DSENTRYPROC DataSourceManager::SourceEntry() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DsEntry;
}

void* DataSourceManager::SourceSymbol(const char* name) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_pLibrary == nullptr || name == nullptr)
        return nullptr;
    return dlsym(m_pLibrary, name);
}

TW_UINT32 DataSourceManager::RegisterApplication(TW_IDENTITY& app)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The Id goes through a copy: the caller's record is packed and may sit at any even address.
    const TW_UINT32 appId = m_NextId++;
    app.Id = appId;
    if (m_Mode == EntryPointMode::Hand)
        app.SupportedGroups |= DF_DSM2;
    else
        app.SupportedGroups &= ~static_cast<TW_UINT32>(DF_DSM2);
    auto application = std::make_unique<Application>();
    application->Identity = app;
    m_Applications[appId] = std::move(application);
    return appId;
}

bool DataSourceManager::UnregisterApplication(TW_UINT32 appId)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end())
    {
        m_LastError = "no application has Id " + std::to_string(appId);
        return false;
    }
    if (it->second->bSourceOpen)
    {
        m_LastError = "application " + std::to_string(appId) + " still has its source open";
        return false;
    }
    m_Applications.erase(it);
    return true;
}

TW_UINT16 DataSourceManager::OpenSource(TW_UINT32 appId, TW_IDENTITY* pSource)
{
    TW_IDENTITY source{};
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Application* pApp = applicationWithSource(appId);
        if (pApp == nullptr)
            return TWRC_FAILURE;
        if (pApp->bSourceOpen)
        {
            m_LastError = "application " + std::to_string(appId) + " already has its source open";
            return TWRC_FAILURE;
        }
        source.Id = m_NextId++;
    }
    const TW_UINT32 sourceId = source.Id;
    TW_UINT16 rc = Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_GET, &source);
    if (rc != TWRC_SUCCESS)
    {
        fail("the source did not answer its identity (return code " + std::to_string(rc) + ")");
        return rc;
    }
    // The Id is the manager's to give, whatever the source wrote.
    source.Id = sourceId;
    if (m_Mode == EntryPointMode::Hand)
    {
        TW_ENTRYPOINT entryPoint = EntryPoint(); // a copy: the source gets no pointer into the manager
        rc = Call(appId, DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entryPoint);
        if (rc != TWRC_SUCCESS)
        {
            fail("the source refused DAT_ENTRYPOINT (return code " + std::to_string(rc) + ")");
            return rc;
        }
    }
    rc = Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
    if (rc != TWRC_SUCCESS)
        fail("the source refused to open (return code " + std::to_string(rc) + ")");
    if (pSource != nullptr)
        *pSource = source;
    return rc;
}

TW_UINT16 DataSourceManager::CloseSource(TW_UINT32 appId)
{
    TW_IDENTITY source{};
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Applications.find(appId);
        if (it == m_Applications.end() || !it->second->bSourceOpen)
        {
            m_LastError = "application " + std::to_string(appId) + " has no source open";
            return TWRC_FAILURE;
        }
        source = it->second->Source;
    }
    return Call(appId, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
}

TW_UINT16 DataSourceManager::Call(TW_UINT32 appId, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                  TW_MEMREF pData)
{
    if (DG == DG_CONTROL && (DAT == DAT_CALLBACK || DAT == DAT_CALLBACK2))
        return registerCallback(appId, DAT, MSG, pData);
    DSENTRYPROC entry = nullptr;
    TW_IDENTITY* pOrigin = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Application* pApp = applicationWithSource(appId);
        if (pApp == nullptr)
            return TWRC_FAILURE;
        entry = m_DsEntry;
        pOrigin = &pApp->Identity;
    }
    // No lock while the source runs: it calls back into the manager on this thread.
    const TW_UINT16 rc = entry(pOrigin, DG, DAT, MSG, pData);
    if (DG == DG_CONTROL && DAT == DAT_IDENTITY && rc == TWRC_SUCCESS && pData != nullptr &&
        (MSG == MSG_OPENDS || MSG == MSG_CLOSEDS))
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Applications.find(appId);
        if (it != m_Applications.end())
        {
            it->second->bSourceOpen = MSG == MSG_OPENDS;
            it->second->Source = *static_cast<TW_IDENTITY*>(pData);
            it->second->Callback = nullptr; // registered anew for each opening
        }
    }
    return rc;
}

DataSourceManager::Application* DataSourceManager::applicationWithSource(TW_UINT32 appId)
{
    if (m_DsEntry == nullptr)
    {
        m_LastError = "no data source is loaded";
        return nullptr;
    }
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end())
    {
        m_LastError = "no application has Id " + std::to_string(appId);
        return nullptr;
    }
    return it->second.get();
}

bool DataSourceManager::IsSourceOpen(TW_UINT32 appId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    return it != m_Applications.end() && it->second->bSourceOpen;
}

std::optional<TW_IDENTITY> DataSourceManager::OpenSourceIdentity(TW_UINT32 appId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end() || !it->second->bSourceOpen)
        return std::nullopt;
    return it->second->Source;
}

TW_UINT16 DataSourceManager::registerCallback(TW_UINT32 appId, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end())
    {
        m_LastError = "no application has Id " + std::to_string(appId);
        return TWRC_FAILURE;
    }
    if (MSG != MSG_REGISTER_CALLBACK)
    {
        m_LastError = "the manager takes only MSG_REGISTER_CALLBACK with DAT_CALLBACK, not MSG " + hex(MSG);
        return TWRC_FAILURE;
    }
    if (!it->second->bSourceOpen)
    {
        m_LastError = "application " + std::to_string(appId) + " has no source open to be called back for";
        return TWRC_FAILURE;
    }
    if (pData == nullptr)
    {
        m_LastError = "MSG_REGISTER_CALLBACK without a record";
        return TWRC_FAILURE;
    }
    // The records are packed: copied out rather than read in place.
    TW_MEMREF procedure = nullptr;
    TW_UINTPTR refCon = 0;
    if (DAT == DAT_CALLBACK)
    {
        TW_CALLBACK callback;
        std::memcpy(&callback, pData, sizeof callback);
        procedure = callback.CallBackProc;
        refCon = callback.RefCon;
    }
    else
    {
        TW_CALLBACK2 callback;
        std::memcpy(&callback, pData, sizeof callback);
        procedure = callback.CallBackProc;
        refCon = callback.RefCon;
    }
    if (procedure == nullptr)
    {
        m_LastError = "MSG_REGISTER_CALLBACK without a procedure";
        return TWRC_FAILURE;
    }
    it->second->Callback = reinterpret_cast<DSMENTRYPROC>(procedure);
    it->second->RefCon = refCon;
    return TWRC_SUCCESS;
}

void DataSourceManager::SetNotificationDelivery(NotificationDelivery delivery)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delivery = delivery;
}

bool DataSourceManager::CallsBack(TW_UINT32 appId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    return it != m_Applications.end() && callsBack(*it->second);
}

std::size_t DataSourceManager::CallbacksMade() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_CallbackCount;
}

bool DataSourceManager::callsBack(const Application& app) const
{
    if (app.Callback == nullptr || m_Delivery == NotificationDelivery::Queue)
        return false;
    if (m_Delivery == NotificationDelivery::Callback)
        return true;
    const TW_UINT16 major = app.Identity.ProtocolMajor;
    const TW_UINT16 minor = app.Identity.ProtocolMinor;
    return major < 2 || (major == 2 && minor <= 1);
}

std::optional<DataSourceManager::Notification> DataSourceManager::TakeNotification(TW_UINT32 appId)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end() || it->second->Queue.empty())
        return std::nullopt;
    Notification first = it->second->Queue.front();
    it->second->Queue.pop_front();
    return first;
}

std::vector<DataSourceManager::Notification> DataSourceManager::PendingNotifications(TW_UINT32 appId) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Applications.find(appId);
    if (it == m_Applications.end())
        return {};
    return {it->second->Queue.begin(), it->second->Queue.end()};
}

void DataSourceManager::RefuseNotification(TW_UINT16 MSG, bool refuse)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (refuse)
        m_Refused.insert(MSG);
    else
        m_Refused.erase(MSG);
}

std::size_t DataSourceManager::RefusedNotifications() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RefusedCount;
}

std::size_t DataSourceManager::RejectedCalls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RejectedCount;
}

std::size_t DataSourceManager::ForeignThreadCalls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ForeignThreadCount;
}

TW_ENTRYPOINT DataSourceManager::EntryPoint()
{
    TW_ENTRYPOINT entryPoint{};
    entryPoint.Size = sizeof(TW_ENTRYPOINT);
    entryPoint.DSM_Entry = &QvDsm_Entry;
    entryPoint.DSM_MemAllocate = &DataSourceManager::memAllocate;
    entryPoint.DSM_MemFree = &DataSourceManager::memFree;
    entryPoint.DSM_MemLock = &DataSourceManager::memLock;
    entryPoint.DSM_MemUnlock = &DataSourceManager::memUnlock;
    return entryPoint;
}

MemoryTable& DataSourceManager::Memory()
{
    return m_Memory;
}

std::string DataSourceManager::LastError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastError;
}

std::size_t DataSourceManager::OrphanCalls()
{
    return gOrphanCalls.load();
}

template <typename Function> auto DataSourceManager::onMemoryCallback(Function&& call)
{
    using Result = decltype(call(std::declval<MemoryTable&>()));
    std::lock_guard<std::mutex> lock(registryMutex());
    if (gpCurrent == nullptr)
    {
        ++gOrphanCalls;
        return Result();
    }
    gpCurrent->noteCallbackThread();
    return call(gpCurrent->m_Memory);
}

TW_HANDLE DataSourceManager::memAllocate(TW_UINT32 size)
{
    return onMemoryCallback([size](MemoryTable& memory) { return memory.Allocate(size); });
}

void DataSourceManager::memFree(TW_HANDLE handle)
{
    onMemoryCallback([handle](MemoryTable& memory) { memory.Free(handle); });
}

TW_MEMREF DataSourceManager::memLock(TW_HANDLE handle)
{
    return onMemoryCallback([handle](MemoryTable& memory) { return memory.Lock(handle); });
}

void DataSourceManager::memUnlock(TW_HANDLE handle)
{
    onMemoryCallback([handle](MemoryTable& memory) { memory.Unlock(handle); });
}

std::uint64_t DataSourceManager::memBlockSize(TW_HANDLE handle)
{
    return onMemoryCallback([handle](MemoryTable& memory) -> std::uint64_t
                            { return memory.BlockSize(handle).value_or(0); });
}

DataSourceManager::Delivery DataSourceManager::fromSource(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                          TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG)
{
    noteCallbackThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    Delivery delivery;
    const std::string triplet = "DG " + hex(DG) + " DAT " + hex(DAT) + " MSG " + hex(MSG);
    if (DG != DG_CONTROL || DAT != DAT_NULL || !isNotification(MSG))
    {
        delivery.Rc = reject("the manager takes only notifications from a source, not " + triplet);
        return delivery;
    }
    if (pOrigin == nullptr || pDest == nullptr)
    {
        delivery.Rc = reject("notification without origin or destination: " + triplet);
        return delivery;
    }
    // The records are packed: their fields may sit at any even address, so they are read by value.
    const TW_UINT32 destId = pDest->Id;
    const TW_UINT32 originId = pOrigin->Id;
    auto it = m_Applications.find(destId);
    if (it == m_Applications.end())
    {
        delivery.Rc =
            reject("notification for unknown application " + std::to_string(destId) + ": " + triplet);
        return delivery;
    }
    Application& app = *it->second;
    if (!app.bSourceOpen || app.Source.Id != originId)
    {
        delivery.Rc = reject("notification from source " + std::to_string(originId) + ", which application " +
                             std::to_string(destId) + " has not open: " + triplet);
        return delivery;
    }
    if (m_Refused.count(MSG) != 0)
    {
        ++m_RefusedCount;
        return delivery;
    }
    if (callsBack(app))
    {
        // Called by the entry point once the locks are released: the application may answer the
        // notification at once, calling the source again while its DAT_NULL call is on the stack.
        ++m_CallbackCount;
        delivery.Callback = app.Callback;
        delivery.Origin = app.Source;
        delivery.Dest = app.Identity;
        delivery.Message = MSG;
        delivery.RefCon = reinterpret_cast<TW_MEMREF>(app.RefCon);
        return delivery;
    }
    // Queued: the application takes it on its own turn, so the source is not re-entered from
    // inside its own call to the manager.
    app.Queue.push_back(Notification{MSG, originId});
    delivery.Rc = TWRC_SUCCESS;
    return delivery;
}

void DataSourceManager::noteCallbackThread()
{
    if (std::this_thread::get_id() == m_OwnerThread)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_ForeignThreadCount;
}

TW_UINT16 DataSourceManager::reject(const std::string& text)
{
    ++m_RejectedCount;
    m_LastError = text;
    return TWRC_FAILURE;
}

void DataSourceManager::fail(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LastError = text;
}

} // namespace dsm

extern "C" TW_UINT16 QvDsm_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                 TW_UINT16 MSG, TW_MEMREF pData)
{
    dsm::DataSourceManager::Delivery delivery;
    {
        std::lock_guard<std::mutex> lock(dsm::registryMutex());
        if (dsm::gpCurrent == nullptr)
        {
            ++dsm::gOrphanCalls;
            return TWRC_FAILURE;
        }
        delivery = dsm::gpCurrent->fromSource(pOrigin, pDest, DG, DAT, MSG);
    }
    if (delivery.Callback == nullptr)
        return delivery.Rc;
    // Outside every lock, touching nothing of the manager: the callback may call the manager and the
    // source again, and the source then allocates and notifies through these same callbacks. The
    // source hears what the application answered.
    return delivery.Callback(&delivery.Origin, &delivery.Dest, DG_CONTROL, DAT_NULL, delivery.Message,
                             delivery.RefCon);
}
