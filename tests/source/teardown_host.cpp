// A host program for the teardown tests: drives the built source (through our manager and the
// simulated SDK) into one situation, then ends the way the test asks, without closing the source:
//   return   returns the status from main, the source still loaded and open
//   exit     calls exit(status) from below main, the same
//   dlclose  unloads the source (and says whether the source's library went with it), then loads it
//            again, takes one image through it and returns the status
// Usage: source_teardown_host <situation> <ending> <status>
// The test sets HOME and QUORVIK_COMMON_APPDATA (an installed application folder) and
// SENSA2_SIM_SCENARIO; with the dlclose ending, QV_HOST_RELOAD_SCENARIO names the scenario the
// simulated SDK is reset to before the image of the reloaded source.
// The situation image-fetch-outlives-exit also makes the host wait, among its last exit handlers, until the
// sensor's acquisition thread has ended (see WaitForAcquisitionThreadsAtExit).
// Standard output receives one line per step; "ending" comes right before the host ends, "unloading"
// and "unloaded" around the unload, so the test can time what follows them.
#include "sensa2sim/sensa2sim.h"
#include "tests/support/HostReport.h"
#include "tests/support/InstalledAppFolder.h"
#include "tests/support/ManagerWithBuiltSource.h"
#include "twain/twain.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>
#ifdef QV_SERIAL_OPENCV
#include <opencv2/core/utility.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

using qvtest::Say;

[[noreturn]] void Fail(const std::string& text)
{
    Say("host failed: " + text);
    std::fprintf(stderr, "host failed: %s\n", text.c_str());
    std::_Exit(90);
}

void Expect(bool bOk, const std::string& text)
{
    if (!bOk)
        Fail(text);
}

std::string SdkLibrary()
{
    Expect(std::getenv("QUORVIK_COMMON_APPDATA") != nullptr, "QUORVIK_COMMON_APPDATA is not set");
    return qvtest::SdkLibraryOfHost();
}

// Runs `use` with a control function of the simulated SDK that the source has loaded. The host holds
// the library only for that call, so that the source's own reference is the one that counts when it
// unloads it.
template <typename Function> int WithSimControl(const char* pszName, const std::function<int(Function)>& use)
{
    void* pLibrary = dlopen(SdkLibrary().c_str(), RTLD_NOW | RTLD_NOLOAD);
    Expect(pLibrary != nullptr, "the source has not loaded the simulated SDK");
    auto function = reinterpret_cast<Function>(dlsym(pLibrary, pszName));
    Expect(function != nullptr, std::string("no ") + pszName);
    const int result = use(function);
    dlclose(pLibrary);
    return result;
}

void WaitBlocked(const char* pszFunction)
{
    const int blocked = WithSimControl<tSensa2Sim_WaitBlocked>(
        "Sensa2Sim_WaitBlocked", [&](tSensa2Sim_WaitBlocked wait) { return wait(pszFunction, 1, 10000); });
    Expect(blocked == 1, std::string("no call of ") + pszFunction + " blocked in the SDK");
}

// Waits, at most 30 s, until a call of the function has finished in the SDK (its call log line).
void WaitFinished(const char* pszFunction)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<char> log(1 << 20);
        WithSimControl<tSensa2Sim_GetCallLog>(
            "Sensa2Sim_GetCallLog", [&](tSensa2Sim_GetCallLog get)
            { return get(log.data(), static_cast<std::int32_t>(log.size())); });
        if (std::strstr(log.data(), pszFunction) != nullptr)
            return;
        usleep(1000);
    }
    Fail(std::string("no call of ") + pszFunction + " finished");
}

// Threads of this process named `name` (Qt names a thread after its class).
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* pTasks = opendir("/proc/self/task");
    if (pTasks == nullptr)
        return 0;
    while (const dirent* pEntry = readdir(pTasks))
    {
        std::ifstream comm(std::string("/proc/self/task/") + pEntry->d_name + "/comm");
        std::string text;
        if (std::getline(comm, text) && text == name)
            ++count;
    }
    closedir(pTasks);
    return count;
}

// Registered before the source is loaded, so it runs after the exit handlers of the source and of the
// SDK, once their static objects are gone: a thread the source left inside an SDK call comes out of
// it now, and the host lets it finish (at most 30 s) before the process ends.
void WaitForAcquisitionThreadsAtExit()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ThreadsNamed("QuorvikDevice") > 0 && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    Say(ThreadsNamed("QuorvikDevice") > 0 ? "acquisition thread still runs" : "acquisition thread ended");
}

class Host
{
public:
    Host() : m_pManager(new qvtest::ManagerWithBuiltSource()) // see ~Host
    {
        Expect(m_pManager->IsLoaded(), "cannot load the source: " + m_pManager->LastError());
        m_App = m_pManager->AddApplication("teardown host");
    }
    // The manager is never deleted: deleting it would unload the source, and the host is to end with
    // the source loaded. It stays reachable through the manager's own registry.
    ~Host() = default;

    qvtest::ManagerWithBuiltSource& Manager() { return *m_pManager; }
    TW_UINT32 App() const { return m_App; }

    TW_UINT16 Call(TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData)
    {
        return m_pManager->Call(m_App, DG, DAT, MSG, pData);
    }

    void Open()
    {
        Expect(m_pManager->Dsm().OpenSource(m_App) == TWRC_SUCCESS, "open: " + m_pManager->LastError());
        Say("state 4");
    }

    TW_UINT16 Enable()
    {
        TW_USERINTERFACE ui{};
        ui.ShowUI = 0;
        return Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }

    void EnableToXferReady()
    {
        Expect(Enable() == TWRC_SUCCESS,
               "enable, condition " + std::to_string(m_pManager->ConditionCode(m_App)));
        Say("state 6");
    }

    void Reset()
    {
        TW_PENDINGXFERS xfers{};
        Expect(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers) == TWRC_SUCCESS, "reset");
        Say("state 5");
    }

    void Disable()
    {
        TW_USERINTERFACE ui{};
        Expect(Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS, "disable");
        Say("state 4 again");
    }

    // Enables without the dialog; the manager calls the host's callback from inside the source's
    // transfer-ready, and the callback drops the transfers, disables and closes the source there.
    void CloseFromTheTransferReadyCallback()
    {
        TW_CALLBACK2 callback{};
        callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&Host::closeFromCallback);
        callback.RefCon = reinterpret_cast<TW_UINTPTR>(this);
        Expect(Call(DG_CONTROL, DAT_CALLBACK2, MSG_REGISTER_CALLBACK, &callback) == TWRC_SUCCESS, "callback");
        m_pManager->Dsm().SetNotificationDelivery(dsm::DataSourceManager::NotificationDelivery::Callback);
        Expect(Enable() == TWRC_SUCCESS, "enable");
        Expect(m_bClosedFromCallback, "no close from the callback");
        Expect(!m_pManager->Dsm().IsSourceOpen(m_App), "still open after the close from the callback");
        Say("closed from the callback");
    }

    // One memory strip of the image: the transfer has begun and is not done.
    void BeginMemoryTransfer()
    {
        std::vector<unsigned char> strip(4096);
        TW_IMAGEMEMXFER xfer{};
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = static_cast<TW_UINT32>(strip.size());
        xfer.Memory.TheMem = strip.data();
        Expect(Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer) == TWRC_SUCCESS, "first memory strip");
        Say("state 7");
    }

    // A whole acquisition by native transfer: enabled, the image, the end of the transfers, disabled.
    void TakeImage()
    {
        EnableToXferReady();
        TW_MEMREF hImage = nullptr;
        Expect(Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &hImage) == TWRC_XFERDONE, "native transfer");
        dsm::MemoryTable& memory = m_pManager->Dsm().Memory();
        const auto* pInfo = static_cast<const unsigned char*>(memory.Lock(hImage));
        Expect(pInfo != nullptr, "no image block");
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::memcpy(&width, pInfo + 4, 4);
        std::memcpy(&height, pInfo + 8, 4);
        memory.Unlock(hImage);
        memory.Free(hImage);
        Say("image " + std::to_string(width) + "x" + std::to_string(height));
        // The transfer ends first; images still to come are then dropped.
        TW_PENDINGXFERS xfers{};
        Expect(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &xfers) == TWRC_SUCCESS,
               "end of the transfer");
        if (xfers.Count != 0)
            Expect(Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers) == TWRC_SUCCESS,
                   "reset after the image");
        Disable();
    }

    // Unloads the source with whatever it holds, loads it again for a new application and takes one
    // image through it; the SDK is reset to the reload scenario first, since the situation's script
    // (failures, a manual exposure) would otherwise still steer it.
    void UnloadAndGoOn()
    {
        Say("unloading");
        m_pManager->Dsm().UnloadSource();
        Say("unloaded");
        Say(qvtest::IsLibraryLoaded(qvtest::BuiltDataSource()) ? "the source's library is still loaded"
                                                               : "the source's library is gone");
        Expect(m_pManager->Dsm().LoadSource(qvtest::BuiltDataSource()), "reload: " + m_pManager->LastError());
        m_App = m_pManager->AddApplication("teardown host, again");
        Open();
        const char* pszReload = std::getenv("QV_HOST_RELOAD_SCENARIO");
        Expect(pszReload != nullptr, "QV_HOST_RELOAD_SCENARIO is not set");
        const int reset = WithSimControl<tSensa2Sim_Reset>("Sensa2Sim_Reset", [&](tSensa2Sim_Reset reset)
                                                           { return reset(pszReload); });
        Expect(reset == 1, "reset of the simulated SDK");
        TakeImage();
        Expect(m_pManager->Dsm().CloseSource(m_App) == TWRC_SUCCESS, "close after the image");
        m_pManager->Dsm().UnloadSource();
        Say("closed and unloaded");
    }

private:
    static TW_UINT16 closeFromCallback(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 MSG,
                                       TW_MEMREF pData)
    {
        auto* pHost = static_cast<Host*>(pData);
        if (MSG != MSG_XFERREADY || pHost->m_bClosedFromCallback)
            return TWRC_SUCCESS;
        TW_PENDINGXFERS xfers{};
        TW_USERINTERFACE ui{};
        pHost->m_bClosedFromCallback =
            pHost->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &xfers) == TWRC_SUCCESS &&
            pHost->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS &&
            pHost->m_pManager->Dsm().CloseSource(pHost->m_App) == TWRC_SUCCESS;
        return TWRC_SUCCESS;
    }

    qvtest::ManagerWithBuiltSource* m_pManager;
    TW_UINT32 m_App = 0;
    bool m_bClosedFromCallback = false;
};

// Each situation leaves the source as the test names it.
const std::map<std::string, std::function<void(Host&)>>& Situations()
{
    static const std::map<std::string, std::function<void(Host&)>> situations = {
        {"state3",
         [](Host& host)
         {
             TW_ENTRYPOINT entry = dsm::DataSourceManager::EntryPoint();
             Expect(host.Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry) == TWRC_SUCCESS, "entry point");
             Say("state 3");
         }},
        {"state4", [](Host& host) { host.Open(); }},
        // The application closed the source from its callback, inside the source's own call, and
        // opened it again: the source is left enabled with its sensor armed.
        {"closed-from-callback-then-state6",
         [](Host& host)
         {
             host.Open();
             host.CloseFromTheTransferReadyCallback();
             host.Open();
             host.EnableToXferReady();
         }},
        {"state5",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             host.Reset();
         }},
        {"state6",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
         }},
        {"state7",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             host.BeginMemoryTransfer();
         }},
        {"closed-then-status",
         [](Host& host)
         {
             host.Open();
             Expect(host.Manager().Dsm().CloseSource(host.App()) == TWRC_SUCCESS, "close");
             TW_STATUS status{};
             Expect(host.Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS, "status");
             Say("state 3 after the close");
         }},
        // The scenario refuses every Sensa2_CloseDevice: the sensor of the first enabling cannot be
        // closed when the second enabling releases it, and stays open with its event thread.
        {"sensor-left-open",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             host.Reset();
             host.Disable();
             host.Enable(); // the sensor is still open in the SDK: no sensor can be set up
             Say("sensor left open");
         }},
        {"event-thread-in-getevent",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             host.Reset();
             WaitBlocked("Sensa2_GetEvent");
             Say("event thread in Sensa2_GetEvent");
         }},
        // The scenario delays Sensa2_GetImageFile far beyond the source's bounded waits: the
        // acquisition thread is inside that call when the host ends, and still after the SDK's
        // static objects went.
        {"image-fetch-outlives-exit",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             WaitFinished("Sensa2_GetImageFileSize");
             Say("acquisition thread fetching the image");
         }},
        {"manual-exposure-pending",
         [](Host& host)
         {
             host.Open();
             host.EnableToXferReady();
             WaitBlocked("Sensa2_WaitForImage");
             Say("acquisition thread in Sensa2_WaitForImage");
         }},
    };
    return situations;
}

[[noreturn]] void ExitFromBelowMain(int status)
{
    Say("ending");
    std::exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || Situations().count(argv[1]) == 0)
    {
        std::fprintf(stderr, "usage: %s <situation> return|exit|dlclose <status>\n", argv[0]);
        return 91;
    }
    const std::string ending = argv[2];
    const int status = std::atoi(argv[3]);
#ifdef QV_SERIAL_OPENCV
    // The bridge's OpenCV hands its loops to TBB workers, which ThreadSanitizer cannot follow
    // (neither is built with it): run them on the calling thread, so the rest stays checked.
    cv::setNumThreads(1);
#endif

    if (std::string(argv[1]) == "image-fetch-outlives-exit")
        std::atexit(WaitForAcquisitionThreadsAtExit);
    // Lives to the end, with the source in it (see ~Host).
    static Host host;
    Situations().at(argv[1])(host);

    if (ending == "exit")
        ExitFromBelowMain(status);
    if (ending == "dlclose")
        host.UnloadAndGoOn();
    else if (ending != "return")
        Fail("unknown ending " + ending);
    Say("ending");
    return status;
}
