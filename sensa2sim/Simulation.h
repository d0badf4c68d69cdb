// The simulated sensors, their open handles and the scripted behaviour behind every exported call.
#pragma once

#include "sensa2sim/Call.h"
#include "sensa2sim/CallLog.h"
#include "sensa2sim/CallScript.h"
#include "sensa2sim/Scenario.h"
#include "sensa2sim/SignalCache.h"
#include "sdk/sensa2usb.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sensa2sim
{

// One process-wide object, built at the first call (scenario from $SENSA2_SIM_SCENARIO); it lives as
// long as SimulationLifetime says.
//
// Threads: any number of threads call at once (the application's thread, acquisition threads
// blocked in WaitForImage, event threads blocked in GetEvent). m_Mutex guards every member but
// m_CallLog (which has its own lock and is only taken after m_Mutex, never before); m_Changed is
// notified on every change a blocked call may wait for, and blocked calls re-check their handle
// after every wake-up. Closing, unplugging, disarming, TerminateLib and Reset all wake them.
// Work on large buffers (images, flat fields, files) runs without the lock; m_SignalCache has a
// lock of its own, never taken with m_Mutex held.
//
// Exposures are taken lazily: an armed handle holds the time of its exposure, and every call
// (and every blocked call when that time comes) first takes the exposures that are due. No
// thread of its own runs, so nothing is left running when the library is unloaded.
class Simulation
{
public:
    using Clock = std::chrono::steady_clock;
    // The scripted delay that holds a call until it is released.
    static constexpr std::uint32_t kHeld = SENSA2_INFINITE;

    // The simulation of the running call; only while the caller holds a SimulationLifetime (a Call).
    static Simulation& Instance();

    // The sensor a call concerns, for the call script; -1 when none.
    std::int32_t SensorOfHandle(SENSA2_HANDLE hDevice);
    std::int32_t SensorOfEntry(const char* pszEntry);

    // Runs one SDK call: its scripted delay and failure, then the operation; logs the call and
    // leaves a failure's text for the thread. No exception leaves it.
    template <typename Operation> int Run(Call& call, std::int32_t i32Sensor, Operation operation);
    // The same for a control function, which is never scripted.
    template <typename Operation> int RunControl(Call& call, Operation operation);
    // Logs a call that ran on its own (Sensa2_GetLastErrorText).
    int Finish(Call& call, int iResult);

    int InitLib(Call& call);
    int TerminateLib(Call& call);
    int SearchDevices(Call& call, Sensa2_DEVICE_ENTRY* pEntries, std::int32_t* pi32Count);
    int GetDeviceInfo(Call& call, const char* pszEntry, Sensa2_DEVICE_INFO* pInfo);
    int OpenDevice(Call& call, const char* pszEntry, SENSA2_HANDLE* phDevice);
    int CloseDevice(Call& call, SENSA2_HANDLE hDevice);
    int GetImageInfos(Call& call, SENSA2_HANDLE hDevice, char* pId, std::int32_t i32IdSize,
                      std::uint16_t* pu16Width, std::uint16_t* pu16Height);
    int GetSensorInfo(Call& call, SENSA2_HANDLE hDevice, Sensa2_SENSOR_INFO* pInfo);
    int GetParameters(Call& call, SENSA2_HANDLE hDevice, _tDeviceParameters* pParameters);
    int SetParameters(Call& call, SENSA2_HANDLE hDevice, const _tDeviceParameters* pParameters);
    int GetParametersExt(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Id, std::uint32_t* pu32Value);
    int SetParametersExt(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Id, std::uint32_t u32Value);
    int ArmDevice(Call& call, SENSA2_HANDLE hDevice);
    int DisarmDevice(Call& call, SENSA2_HANDLE hDevice);
    int WaitForImage(Call& call, SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs);
    int GetImageFileSize(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Size);
    int GetImageFile(Call& call, SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size,
                     std::int32_t i32Format, std::int32_t i32Options);
    int GetEvent(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Code, std::uint32_t u32TimeoutMs);
    int GetFfcSize(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Size);
    int DownloadFfc(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Location, void* pBuffer,
                    std::int32_t i32Size);
    int LoadCorrectionImageFile(Call& call, SENSA2_HANDLE hDevice, const char* pszPath);
    int LoadCorrectionImageBuffer(Call& call, SENSA2_HANDLE hDevice, const void* pBuffer,
                                  std::int32_t i32Size);
    int GetImageMaskCornerZone(Call& call, std::int32_t i32Width, std::int32_t i32Height,
                               std::uint16_t* pu16Mask, std::int32_t i32InsideValue);
    int Unsupported(Call& call);

    int Reset(Call& call, const char* pszScenarioPath);
    int SetPlugged(Call& call, std::int32_t i32Sensor, bool bPlugged);
    int Expose(Call& call, std::int32_t i32Sensor);
    int SetExposureDelay(Call& call, std::int32_t i32Sensor, std::int32_t i32DelayMs);
    int PushEvent(Call& call, std::int32_t i32Sensor, std::int32_t i32Code);
    int AddRule(Call& call, bool bFailure, const CallRule& rule);
    int WaitArmed(Call& call, std::int32_t i32Sensor, std::uint32_t u32TimeoutMs);
    int WaitBlocked(Call& call, const char* pszFunction, std::int32_t i32Count, std::uint32_t u32TimeoutMs);
    int ReleaseCalls();
    int OpenHandleCount();
    std::string CallLogText() const { return m_CallLog.Text(); }
    void ClearCallLog() { m_CallLog.Clear(); }

private:
    struct Exposure
    {
        std::uint16_t u16Width = 0;
        std::uint16_t u16Height = 0;
        std::uint32_t u32NoiseSeed = 0;
    };

    // One open handle. Shared with the calls blocked on it, which see bClosed once it is gone.
    struct Session
    {
        std::uint32_t u32Id = 0;
        std::size_t nSensor = 0;
        bool bClosed = false;
        std::string strClosedBy;
        bool bDisconnected = false;
        bool bArmed = false;
        std::optional<Clock::time_point> exposeAt; // armed with an automatic exposure
        bool bCaptured = false;                    // exposed, not yet collected by WaitForImage
        Exposure captured;
        std::optional<Exposure> image; // collected by the last successful WaitForImage
        std::deque<std::int32_t> events;
        bool bCorrectionLoaded = false;
    };

    struct SensorState
    {
        SensorSpec spec;
        bool bPlugged = false;
        _tDeviceParameters parameters{};
        std::uint32_t u32Exposures = 0;
        std::uint32_t u32Handle = 0; // 0: not open
    };

    // Counts a call as blocked for as long as it waits (Sensa2Sim_WaitBlocked); m_Mutex held.
    class BlockedScope;

    friend class SimulationLifetime;

    // A call whose scripted delay holds it: waits, counted as blocked, until the held calls are released
    // after u64Release, the count of releases read when its delay was taken.
    void Hold(const std::string& strFunction, std::uint64_t u64Release);

    Simulation();
    // Only once no call runs (SimulationLifetime); the lock orders what the last ones did under it
    // before the members go.
    ~Simulation();

    void Load(const char* pszScenarioPath);
    int LoadCorrection(Call& call, SENSA2_HANDLE hDevice, const std::uint8_t* pData, std::size_t nSize);
    void CloseAll(const std::string& strReason);
    void Close(Session& session, const std::string& strReason);
    void TakeDueExposures(Clock::time_point now);
    void Capture(Session& session);
    std::shared_ptr<Session> Lookup(Call& call, SENSA2_HANDLE hDevice, bool bNeedConnected = true);
    SensorState* FindEntry(const char* pszEntry);
    std::shared_ptr<Session> SessionOf(std::int32_t i32Sensor);
    bool ValidSensor(Call& call, std::int32_t i32Sensor);
    std::uint16_t CurrentWidth(const SensorState& sensor) const;
    std::uint16_t CurrentHeight(const SensorState& sensor) const;
    static std::string EntryOf(const SensorSpec& spec);
    static std::uint32_t AnatomySeed(const SensorSpec& spec);

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SensorState> m_vecSensors;
    std::map<std::uint32_t, std::shared_ptr<Session>> m_mapSessions;
    std::uint32_t m_u32NextHandle = 1; // never reused, never 0
    bool m_bInitialised = false;
    std::string m_strLoadError;
    std::int32_t m_i32Searches = 0;
    CallScript m_Script;
    std::uint64_t m_u64Releases = 0; // counts the releases of the held calls
    std::map<std::string, int> m_mapBlocked;
    CallLog m_CallLog;
    SignalCache m_SignalCache; // kept across Reset: a sensor's anatomy follows its identification
};

template <typename Operation> int Simulation::Run(Call& call, std::int32_t i32Sensor, Operation operation)
{
    int iResult = 0;
    try
    {
        std::uint32_t u32DelayMs = 0;
        std::uint64_t u64Release = 0;
        std::string strFailure;
        bool bFail = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            u32DelayMs = m_Script.TakeDelay(call.Function(), i32Sensor);
            u64Release = m_u64Releases;
        }
        if (u32DelayMs == kHeld)
            Hold(call.Function(), u64Release);
        else if (u32DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(u32DelayMs));
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            bFail = m_Script.TakeFailure(call.Function(), i32Sensor, strFailure);
        }
        iResult = bFail ? call.Fail(strFailure) : operation();
    }
    catch (const std::exception& e)
    {
        iResult = call.Fail(std::string("internal error: ") + e.what());
    }
    return Finish(call, iResult);
}

template <typename Operation> int Simulation::RunControl(Call& call, Operation operation)
{
    int iResult = 0;
    try
    {
        iResult = operation();
    }
    catch (const std::exception& e)
    {
        iResult = call.Fail(std::string("internal error: ") + e.what());
    }
    return Finish(call, iResult);
}

} // namespace sensa2sim
