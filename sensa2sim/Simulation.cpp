// The simulated sensors, their open handles and the scripted behaviour behind every exported call.
#include "sensa2sim/Simulation.h"

#include "sensa2sim/FlatField.h"
#include "sensa2sim/LastError.h"
#include "sensa2sim/SyntheticImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sensa2sim
{
namespace
{
// A sensor straight from the factory; AutoRearm is on so that a caller who must switch it off
// is seen doing so. The spare fields differ from each other, so a field out of order shows.
_tDeviceParameters FactoryParameters()
{
    // Value-initialised, so any field not assigned below starts at zero. Load stores one copy per
    // sensor, which outlives closing and reopening its handle; only another Load replaces it.
    _tDeviceParameters p{};
    p.IntegrationMode = 0;
    p.IntegrationTime = 250;
    p.Binning = 0;
    p.TriggerMode = 0;
    p.XvisDetectionThreshold = 120;
    p.ChainOffsetSelection = 0;
    p.ManualChainOffset = 0;
    p.AutoRearm = 1;
    p.Gain = 3;
    p.Param9 = 109;
    p.Param10 = 110;
    p.Param11 = 111;
    p.Param12 = 112;
    p.Param13 = 113;
    p.Param14 = 114;
    p.Param15 = 115;
    p.Param16 = 116;
    // SetParameters puts this field back as it was, so after Load only SetParametersExt changes
    // it.
    p.DoseOptimization = 0;
    return p;
}

void CopyText(char* pszTarget, std::size_t nSize, const std::string& str)
{
    // Copies at most nSize - 1 characters and always writes the terminator, so a long text is cut:
    // "sensa2sim:" plus 8 hex digits is 18 characters, and a 10-byte field gets its first 9.
    // Expects nSize of at least 1.
    const std::size_t nLength = std::min(str.size(), nSize - 1);
    std::memcpy(pszTarget, str.data(), nLength);
    pszTarget[nLength] = '\0';
}

std::uint32_t HandleId(SENSA2_HANDLE hDevice)
{
    // Handles are session ids carried in the pointer's bits, as OpenDevice makes them.
    const auto value = reinterpret_cast<std::uintptr_t>(hDevice);
    // A value beyond 32 bits becomes 0 instead of being truncated, so a pointer such as
    // 0x100000005 is not taken for session 5.
    return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

std::optional<Simulation::Clock::time_point> Deadline(std::uint32_t u32TimeoutMs)
{
    // Waiting loops that get no deadline wait on the condition variable without a time limit.
    if (u32TimeoutMs == SENSA2_INFINITE)
        return std::nullopt;
    // With a timeout of 0 the deadline has passed by the time a waiting loop reads the clock
    // again, so that call checks once and returns without blocking.
    return Simulation::Clock::now() + std::chrono::milliseconds(u32TimeoutMs);
}

std::optional<Simulation::Clock::time_point> Earliest(std::optional<Simulation::Clock::time_point> a,
                                                      std::optional<Simulation::Clock::time_point> b)
{
    // An empty value means no bound, so the other one wins; with neither set the caller waits
    // until notified.
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}
} // namespace

// Counts, per function name in m_mapBlocked, the calls now blocked, which WaitBlocked waits on.
// Each user declares it after its lock, so the destructor runs while m_Mutex is still held.
class Simulation::BlockedScope
{
public:
    BlockedScope(Simulation& simulation, const std::string& strFunction)
        : m_Simulation(simulation), m_strFunction(strFunction)
    {
    }
    ~BlockedScope()
    {
        // A call that returned without ever waiting was never counted and leaves the count alone.
        if (m_bCounted)
            --m_Simulation.m_mapBlocked[m_strFunction];
    }
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

    // Called before each wait; counts the call once.
    void Blocking()
    {
        if (m_bCounted)
            return;
        m_bCounted = true;
        // operator[] starts an unseen name at 0, so its first blocked call makes it 1.
        ++m_Simulation.m_mapBlocked[m_strFunction];
        // Wakes WaitBlocked, which re-checks the count under the same lock.
        m_Simulation.m_Changed.notify_all();
    }
    // WaitForImage uses this to tell a sensor disarmed during the wait from one that was never
    // armed.
    bool Waited() const { return m_bCounted; }

private:
    Simulation& m_Simulation;
    std::string m_strFunction;
    bool m_bCounted = false;
};

Simulation::Simulation()
{
    // The scenario named by SENSA2_SIM_SCENARIO, or the default one, is in place before any call
    // reaches the object.
    Load(nullptr);
}

Simulation::~Simulation()
{
    // Taking the lock makes destruction wait for a thread inside a locked section to leave it.
    const std::lock_guard<std::mutex> lock(m_Mutex);
}

// m_Mutex held (or construction).
void Simulation::Load(const char* pszScenarioPath)
{
    // An explicit path wins, and an explicit empty path selects the default without reading the
    // variable; the variable is read only when pszScenarioPath is null.
    std::string strPath;
    if (pszScenarioPath != nullptr)
        strPath = pszScenarioPath;
    else if (const char* pszVariable = std::getenv("SENSA2_SIM_SCENARIO"))
        strPath = pszVariable;

    Scenario scenario;
    // Cleared first so an earlier load's error does not outlive a successful load; InitLib and
    // Reset fail while it is set.
    m_strLoadError.clear();
    if (strPath.empty())
        scenario = Scenario::Default();
    else if (!Scenario::LoadFile(strPath, scenario, m_strLoadError))
    {
        // Reset so that a half-parsed file leaves no sensors or rules behind.
        scenario = Scenario();
        // Its caller sees only that Sensa2_InitLib failed, and a data source's log is often off: the
        // person who wrote the file reads what is wrong where the program runs. One write, so that the
        // line stays whole beside the host's own.
        const std::string strLine = "sensa2sim: " + m_strLoadError + "\n";
        std::fwrite(strLine.data(), 1, strLine.size(), stderr);
    }

    // Sensors are rebuilt from the scenario, with its plugged state and factory parameters.
    // Sessions refer to sensors by index, which is why Reset closes every handle before calling
    // this.
    m_vecSensors.clear();
    for (const SensorSpec& spec : scenario.vecSensors)
    {
        SensorState sensor;
        sensor.spec = spec;
        sensor.bPlugged = spec.bPlugged;
        sensor.parameters = FactoryParameters();
        m_vecSensors.push_back(sensor);
    }
    // The script is replaced, not added to, so rules added by AddRule end with a reload.
    m_Script.Clear();
    for (const CallRule& rule : scenario.vecFailures)
        m_Script.AddFailure(rule);
    for (const CallRule& rule : scenario.vecDelays)
        m_Script.AddDelay(rule);
    // Restarts the search count, so i32AppearAtSearch counts from the first search after this
    // load.
    m_i32Searches = 0;
}

int Simulation::Finish(Call& call, int iResult)
{
    // Only a failed call sets the last error text here; every call, failed or not, adds one line
    // with its result to the call log.
    if (call.Failed())
        LastError::Set(call.ErrorText());
    m_CallLog.Append(call.Line(iResult));
    return iResult;
}

std::string Simulation::EntryOf(const SensorSpec& spec)
{
    // The entry string SearchDevices reports and FindEntry matches: an IdText of "0A1B2C3D" gives
    // "sensa2sim:0A1B2C3D".
    return "sensa2sim:" + spec.IdText();
}

std::uint32_t Simulation::AnatomySeed(const SensorSpec& spec)
{
    const auto& id = spec.identification;
    // The first four identification bytes, big-endian: bytes 12 34 56 78 (hex) give 0x12345678.
    // This seed is part of SignalCache's key and of each exposure's noise seed, so sensors whose
    // first four bytes match share a picture.
    return (std::uint32_t(id[0]) << 24) | (std::uint32_t(id[1]) << 16) | (std::uint32_t(id[2]) << 8) | id[3];
}

std::uint16_t Simulation::CurrentWidth(const SensorState& sensor) const
{
    // Only Binning 1 halves the size, and any other value gives full resolution. Halving is
    // integer division: 1500 becomes 750, and an odd 1501 also becomes 750.
    return sensor.parameters.Binning == 1 ? sensor.spec.u16Width / 2 : sensor.spec.u16Width;
}

std::uint16_t Simulation::CurrentHeight(const SensorState& sensor) const
{
    return sensor.parameters.Binning == 1 ? sensor.spec.u16Height / 2 : sensor.spec.u16Height;
}

std::int32_t Simulation::SensorOfHandle(SENSA2_HANDLE hDevice)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_mapSessions.find(HandleId(hDevice));
    // Gives -1 for an unknown handle and the sensor's index in m_vecSensors otherwise. It takes
    // m_Mutex itself, so the caller must not hold it.
    return it == m_mapSessions.end() ? -1 : static_cast<std::int32_t>(it->second->nSensor);
}

std::int32_t Simulation::SensorOfEntry(const char* pszEntry)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const SensorState* pSensor = FindEntry(pszEntry);
    // The pointer difference is the index, because FindEntry returns a pointer into m_vecSensors.
    return pSensor == nullptr ? -1 : static_cast<std::int32_t>(pSensor - m_vecSensors.data());
}

Simulation::SensorState* Simulation::FindEntry(const char* pszEntry)
{
    if (pszEntry == nullptr)
        return nullptr;
    // Compares the caller's text with each sensor's entry string; text that matches none gives
    // null.
    for (SensorState& sensor : m_vecSensors)
        if (EntryOf(sensor.spec) == pszEntry)
            return &sensor;
    return nullptr;
}

std::shared_ptr<Simulation::Session> Simulation::SessionOf(std::int32_t i32Sensor)
{
    // Expects an index already checked by ValidSensor and m_Mutex held; gives null when no session
    // is stored under the sensor's recorded handle.
    const std::uint32_t u32Handle = m_vecSensors[static_cast<std::size_t>(i32Sensor)].u32Handle;
    const auto it = m_mapSessions.find(u32Handle);
    return it == m_mapSessions.end() ? nullptr : it->second;
}

bool Simulation::ValidSensor(Call& call, std::int32_t i32Sensor)
{
    // Negative and past-the-end indices fail with the same text, which names the index as given.
    if (i32Sensor < 0 || static_cast<std::size_t>(i32Sensor) >= m_vecSensors.size())
    {
        call.Fail("no sensor " + std::to_string(i32Sensor) + " in the scenario");
        return false;
    }
    return true;
}

std::shared_ptr<Simulation::Session> Simulation::Lookup(Call& call, SENSA2_HANDLE hDevice,
                                                        bool bNeedConnected)
{
    // The checks run in a fixed order, and the call reports the first that applies: library not
    // initialised, unknown handle, then an unplugged device, but only when bNeedConnected is set.
    if (!m_bInitialised)
    {
        call.Fail("library not initialised");
        return nullptr;
    }
    const auto it = m_mapSessions.find(HandleId(hDevice));
    if (it == m_mapSessions.end())
    {
        call.Fail("invalid handle");
        return nullptr;
    }
    if (bNeedConnected && it->second->bDisconnected)
    {
        call.Fail("device disconnected");
        return nullptr;
    }
    // No timer drives exposures: each call that looks up a handle first takes every exposure whose
    // time has come, so it sees the state the clock implies.
    TakeDueExposures(Clock::now());
    return it->second;
}

void Simulation::TakeDueExposures(Clock::time_point now)
{
    for (auto& entry : m_mapSessions)
    {
        Session& session = *entry.second;
        // Only armed sessions with a planned time are due. A negative exposure delay leaves
        // exposeAt unset, so such a sensor waits for Expose.
        if (session.bArmed && session.exposeAt && now >= *session.exposeAt)
            Capture(session);
    }
}

// The sensor takes its one exposure: it is no longer armed, the image waits for WaitForImage,
// and the handle's event queue gets an X-ray-detected event.
void Simulation::Capture(Session& session)
{
    SensorState& sensor = m_vecSensors[session.nSensor];
    // Counted per sensor, not per handle, so each exposure of a sensor gets a new noise seed, even
    // across reopened handles.
    ++sensor.u32Exposures;
    session.bArmed = false;
    session.exposeAt.reset();
    session.bCaptured = true;
    // The size is the binned size at capture time; changing Binning later does not resize an image
    // already captured.
    session.captured.u16Width = CurrentWidth(sensor);
    session.captured.u16Height = CurrentHeight(sensor);
    // Hash is given the anatomy seed, this exposure's number and a fixed constant, so the noise
    // seed changes with the sensor and with how many exposures it has taken.
    session.captured.u32NoiseSeed =
        SyntheticImage::Hash(AnatomySeed(sensor.spec), sensor.u32Exposures, 0x1E4Au);
    // The event is queued even when nobody waits, so GetEvent can collect it later.
    session.events.push_back(SENSA2_EVENT_XRAY_DETECTED);
    // Wakes blocked calls on every handle; each re-checks its own session.
    m_Changed.notify_all();
}

void Simulation::Close(Session& session, const std::string& strReason)
{
    // The session is only marked; its owner removes it from m_mapSessions. A waiting call that
    // still holds the shared_ptr sees bClosed and fails with strClosedBy.
    session.bClosed = true;
    session.strClosedBy = strReason;
    session.bArmed = false;
    session.bCaptured = false;
    SensorState& sensor = m_vecSensors[session.nSensor];
    // Frees the sensor for OpenDevice only when this session is the one recorded on it.
    if (sensor.u32Handle == session.u32Id)
        sensor.u32Handle = 0;
    m_Changed.notify_all();
}

void Simulation::CloseAll(const std::string& strReason)
{
    // Each session is closed before the table is emptied, so waiting calls wake to a closed
    // session and report its reason.
    for (auto& entry : m_mapSessions)
        Close(*entry.second, strReason);
    m_mapSessions.clear();
    // A held call goes on too, and finds its handle gone.
    ++m_u64Releases;
    m_Changed.notify_all();
}

void Simulation::Hold(const std::string& strFunction, std::uint64_t u64Release)
{
    // Takes m_Mutex itself, so the caller must not hold it.
    std::unique_lock<std::mutex> lock(m_Mutex);
    BlockedScope blocked(*this, strFunction);
    // Counted before waiting, so WaitBlocked sees this call as blocked.
    blocked.Blocking();
    // Returns once ReleaseCalls or CloseAll moves the counter away from the value the caller
    // passed; if it already differs, it returns at once.
    m_Changed.wait(lock, [&] { return m_u64Releases != u64Release; });
}

int Simulation::InitLib(Call& call)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A scenario that failed to load keeps the library uninitialised, and the call's error text is
    // the load error.
    if (!m_strLoadError.empty())
        return call.Fail(m_strLoadError);
    // Calling it again while initialised also succeeds.
    m_bInitialised = true;
    return 1;
}

int Simulation::TerminateLib(Call& call)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Closing every handle ends waiting calls with "library terminated" and releases held calls.
    CloseAll("library terminated");
    // Later calls fail with "library not initialised" until the next InitLib.
    m_bInitialised = false;
    return 1;
}

int Simulation::SearchDevices(Call& call, Sensa2_DEVICE_ENTRY* pEntries, std::int32_t* pi32Count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bInitialised)
        return call.Fail("library not initialised");
    // On input *pi32Count is the capacity of pEntries. A count of 0 with a null buffer is allowed;
    // it still counts as a search and still plugs in a sensor due at it.
    if (pi32Count == nullptr || *pi32Count < 0 || (*pi32Count > 0 && pEntries == nullptr))
        return call.Fail("invalid entry buffer or count");
    // Counted before the loop, so the first search is number 1, and a sensor with 0 is never
    // plugged in by a search.
    ++m_i32Searches;
    std::int32_t i32Found = 0;
    for (SensorState& sensor : m_vecSensors)
    {
        // A sensor plugged in by a search stays plugged, whether or not it fits in the buffer.
        if (sensor.spec.i32AppearAtSearch == m_i32Searches)
            sensor.bPlugged = true;
        // Sensors beyond the capacity are left out: with three plugged and a capacity of 2, the
        // first two in scenario order are returned and the count becomes 2.
        if (sensor.bPlugged && i32Found < *pi32Count)
            CopyText(pEntries[i32Found++], SENSA2_DEVICE_ENTRY_SIZE, EntryOf(sensor.spec));
    }
    *pi32Count = i32Found;
    call.Out("count", i32Found);
    return 1;
}

int Simulation::GetDeviceInfo(Call& call, const char* pszEntry, Sensa2_DEVICE_INFO* pInfo)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bInitialised)
        return call.Fail("library not initialised");
    // Needs no open handle, only a plugged sensor.
    if (pInfo == nullptr)
        return call.Fail("null device information");
    const SensorState* pSensor = FindEntry(pszEntry);
    if (pSensor == nullptr)
        return call.Fail("unknown device entry");
    if (!pSensor->bPlugged)
        return call.Fail("device not connected");
    const SensorSpec& spec = pSensor->spec;
    // Zeroed first, so the bytes after each copied text are zero.
    std::memset(pInfo, 0, sizeof(*pInfo));
    CopyText(pInfo->szName, sizeof(pInfo->szName), spec.strName);
    CopyText(pInfo->szSerialNumber, sizeof(pInfo->szSerialNumber), spec.IdText());
    CopyText(pInfo->szFirmwareVersion, sizeof(pInfo->szFirmwareVersion), "2.4.1-sim");
    CopyText(pInfo->szEntry, sizeof(pInfo->szEntry), EntryOf(spec));
    std::copy(spec.identification.begin(), spec.identification.end(), pInfo->u8Identification);
    // Full resolution from the scenario, whereas GetSensorInfo and GetImageInfos report the binned
    // size.
    pInfo->u16Width = spec.u16Width;
    pInfo->u16Height = spec.u16Height;
    pInfo->eSensorType = spec.eType;
    return 1;
}

int Simulation::OpenDevice(Call& call, const char* pszEntry, SENSA2_HANDLE* phDevice)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bInitialised)
        return call.Fail("library not initialised");
    if (phDevice == nullptr)
        return call.Fail("null handle pointer");
    SensorState* pSensor = FindEntry(pszEntry);
    if (pSensor == nullptr)
        return call.Fail("unknown device entry");
    if (!pSensor->bPlugged)
        return call.Fail("device not connected");
    // One handle per sensor; it must be closed before the sensor can be opened again.
    if (pSensor->u32Handle != 0)
        return call.Fail("device already open");
    auto session = std::make_shared<Session>();
    // Ids come from a counter that only grows here, so the next open does not return a closed
    // handle's number.
    session->u32Id = m_u32NextHandle++;
    session->nSensor = static_cast<std::size_t>(pSensor - m_vecSensors.data());
    m_mapSessions[session->u32Id] = session;
    pSensor->u32Handle = session->u32Id;
    *phDevice = reinterpret_cast<SENSA2_HANDLE>(static_cast<std::uintptr_t>(session->u32Id));
    call.OutHandle(*phDevice);
    return 1;
}

int Simulation::CloseDevice(Call& call, SENSA2_HANDLE hDevice)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An unplugged sensor's handle is closed like any other, so its caller can let go of it.
    const std::shared_ptr<Session> session = Lookup(call, hDevice, false);
    if (!session)
        return 0;
    // Marking it closed before erasing lets a WaitForImage or GetEvent still holding this session
    // fail with "device closed".
    Close(*session, "device closed");
    m_mapSessions.erase(session->u32Id);
    return 1;
}

int Simulation::GetImageInfos(Call& call, SENSA2_HANDLE hDevice, char* pId, std::int32_t i32IdSize,
                              std::uint16_t* pu16Width, std::uint16_t* pu16Height)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    // The buffer must hold the whole identification; a shorter one fails rather than being partly
    // filled.
    if (pId == nullptr || i32IdSize < SENSA2_IDENTIFICATION_SIZE)
        return call.Fail("identification buffer too small");
    if (pu16Width == nullptr || pu16Height == nullptr)
        return call.Fail("null size pointer");
    const SensorState& sensor = m_vecSensors[session->nSensor];
    std::memcpy(pId, sensor.spec.identification.data(), SENSA2_IDENTIFICATION_SIZE);
    *pu16Width = CurrentWidth(sensor);
    *pu16Height = CurrentHeight(sensor);
    call.Out("width", *pu16Width).Out("height", *pu16Height);
    return 1;
}

int Simulation::GetSensorInfo(Call& call, SENSA2_HANDLE hDevice, Sensa2_SENSOR_INFO* pInfo)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pInfo == nullptr)
        return call.Fail("null sensor information");
    const SensorState& sensor = m_vecSensors[session->nSensor];
    std::memset(pInfo, 0, sizeof(*pInfo));
    // Any type other than Size1 and Size2 is named "Unknown".
    const std::string strModel = sensor.spec.eType == tSensorType::Size2   ? "Size2"
                                 : sensor.spec.eType == tSensorType::Size1 ? "Size1"
                                                                           : "Unknown";
    CopyText(pInfo->szModel, sizeof(pInfo->szModel), strModel);
    pInfo->eSensorType = sensor.spec.eType;
    pInfo->u32FirmwareVersion = 0x00020401;
    pInfo->u16Width = CurrentWidth(sensor);
    pInfo->u16Height = CurrentHeight(sensor);
    // With Binning 1 the pitch doubles as the size halves: 14 becomes 28.
    pInfo->u16PixelPitchUm = sensor.parameters.Binning == 1 ? 28 : 14;
    pInfo->u16BitDepth = 12;
    call.Out("width", pInfo->u16Width).Out("height", pInfo->u16Height);
    return 1;
}

int Simulation::GetParameters(Call& call, SENSA2_HANDLE hDevice, _tDeviceParameters* pParameters)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pParameters == nullptr)
        return call.Fail("null parameters");
    *pParameters = m_vecSensors[session->nSensor].parameters;
    return 1;
}

int Simulation::SetParameters(Call& call, SENSA2_HANDLE hDevice, const _tDeviceParameters* pParameters)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pParameters == nullptr)
        return call.Fail("null parameters");
    _tDeviceParameters& stored = m_vecSensors[session->nSensor].parameters;
    // The dose optimisation is only reached through the extended parameter.
    const std::int32_t i32Dose = stored.DoseOptimization;
    // The whole structure is replaced, spare fields included, and only DoseOptimization is put
    // back. A new Binning applies to later captures and size queries.
    stored = *pParameters;
    stored.DoseOptimization = i32Dose;
    // Only these three fields go into the call log.
    call.Out("Binning", stored.Binning).Out("AutoRearm", stored.AutoRearm).Out("Gain", stored.Gain);
    return 1;
}

int Simulation::GetParametersExt(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Id,
                                 std::uint32_t* pu32Value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    // The dose optimisation is the only extended id; any other fails and leaves *pu32Value
    // untouched.
    if (i32Id != SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION)
        return call.Fail("unknown extended parameter " + std::to_string(i32Id));
    if (pu32Value == nullptr)
        return call.Fail("null value");
    *pu32Value = static_cast<std::uint32_t>(m_vecSensors[session->nSensor].parameters.DoseOptimization);
    call.Out("value", *pu32Value);
    return 1;
}

int Simulation::SetParametersExt(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Id,
                                 std::uint32_t u32Value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (i32Id != SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION)
        return call.Fail("unknown extended parameter " + std::to_string(i32Id));
    // Stored in the signed field; GetParametersExt converts it back to unsigned.
    m_vecSensors[session->nSensor].parameters.DoseOptimization = static_cast<std::int32_t>(u32Value);
    return 1;
}

int Simulation::ArmDevice(Call& call, SENSA2_HANDLE hDevice)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    // Arming again drops an exposure nobody collected: the next image is a new one.
    session->bCaptured = false;
    // Arming an armed session plans its exposure again, counted from now.
    session->bArmed = true;
    session->exposeAt.reset();
    const std::int32_t i32Delay = m_vecSensors[session->nSensor].spec.i32ExposureDelayMs;
    // The delay decides when the capture happens. 0 captures inside this call, and a negative
    // delay leaves it to Expose. A positive delay plans it ahead: with 200 ms, armed at t, the
    // exposure is taken by the first lookup or wake-up at t + 200 ms or later.
    if (i32Delay == 0)
        Capture(*session);
    else if (i32Delay > 0)
        session->exposeAt = Clock::now() + std::chrono::milliseconds(i32Delay);
    // Wakes WaitArmed, among others.
    m_Changed.notify_all();
    return 1;
}

int Simulation::DisarmDevice(Call& call, SENSA2_HANDLE hDevice)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Disarming a sensor that is gone, or not armed, succeeds: afterwards it is not armed either way.
    const std::shared_ptr<Session> session = Lookup(call, hDevice, false);
    if (!session)
        return 0;
    // Logs whether the session was armed, so the call log shows a disarm that cancelled an
    // acquisition.
    call.Out("wasArmed", session->bArmed);
    session->bArmed = false;
    // Clearing the capture as well means a WaitForImage blocked on this handle wakes to an unarmed
    // session with nothing captured and fails as cancelled.
    session->bCaptured = false;
    session->exposeAt.reset();
    m_Changed.notify_all();
    return 1;
}

int Simulation::WaitForImage(Call& call, SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    // Computed once, before the loop, so wake-ups do not extend the timeout.
    const auto deadline = Deadline(u32TimeoutMs);
    BlockedScope blocked(*this, call.Function());
    while (true)
    {
        const Clock::time_point now = Clock::now();
        TakeDueExposures(now);
        // A closed session is reported before a disconnected one, so a handle closed after an
        // unplug reports the close.
        if (session->bClosed)
            return call.Fail("waiting for an image ended: " + session->strClosedBy);
        if (session->bDisconnected)
            return call.Fail("device disconnected");
        // Checked before the armed flag, because Capture clears bArmed and a captured image must
        // still be returned.
        if (session->bCaptured)
        {
            session->bCaptured = false;
            // Moves the exposure into the slot that GetImageFileSize and GetImageFile read; it
            // stays there until the next successful WaitForImage.
            session->image = session->captured;
            call.Out("width", session->image->u16Width).Out("height", session->image->u16Height);
            return 1;
        }
        // Without any wait this is a call on an unarmed sensor; after waiting, the session was
        // disarmed while this call was blocked.
        if (!session->bArmed)
            return call.Fail(blocked.Waited() ? "acquisition cancelled: device disarmed"
                                              : "device not armed");
        // Checked after the image, so an image ready when time runs out is still returned.
        if (deadline && now >= *deadline)
            return call.Fail("timeout waiting for an image");
        // Counted as blocked only just before the first real wait.
        blocked.Blocking();
        // Wakes at the planned exposure time even without a notification, so TakeDueExposures at
        // the top of the loop takes the exposure on time.
        const auto wake = Earliest(session->exposeAt, deadline);
        if (wake)
            m_Changed.wait_until(lock, *wake);
        else
            m_Changed.wait(lock);
    }
}

int Simulation::GetImageFileSize(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pi32Size == nullptr)
        return call.Fail("null size pointer");
    // Nothing is there until a WaitForImage succeeds on this handle. Two bytes per sample: 1500 x
    // 2000 gives 6000000, and binned 750 x 1000 gives 1500000.
    if (!session->image)
        return call.Fail("no image available");
    *pi32Size = std::int32_t(session->image->u16Width) * session->image->u16Height * 2;
    call.Out("size", *pi32Size);
    return 1;
}

int Simulation::GetImageFile(Call& call, SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size,
                             std::int32_t i32Format, std::int32_t i32Options)
{
    // The image and seed are copied under the lock, which is released before drawing, so other
    // calls are not held up while the picture is produced.
    Exposure image;
    std::uint32_t u32AnatomySeed = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::shared_ptr<Session> session = Lookup(call, hDevice);
        if (!session)
            return 0;
        if (!session->image)
            return call.Fail("no image available");
        image = *session->image;
        u32AnatomySeed = AnatomySeed(m_vecSensors[session->nSensor].spec);
    }
    // Checked after the handle, so a bad handle is reported before a bad format.
    if (i32Format != 0 || i32Options != 0)
        return call.Fail("only raw images (format 0, options 0) are available");
    // The same byte count as GetImageFileSize.
    const std::size_t nBytes = std::size_t(image.u16Width) * image.u16Height * 2;
    if (pBuffer == nullptr || i32Size < 0 || static_cast<std::size_t>(i32Size) < nBytes)
        return call.Fail("image buffer too small: the image needs " + std::to_string(nBytes) + " bytes");

    // The sensor's drawn signal plus this exposure's noise, row by row into the caller's buffer,
    // which need not be aligned for 16-bit samples.
    const std::shared_ptr<const SignalCache::Signal> signal =
        m_SignalCache.Get(u32AnatomySeed, image.u16Width, image.u16Height);
    // Each row is built in this vector and copied byte by byte into the caller's buffer.
    std::vector<std::uint16_t> vecRow(image.u16Width);
    auto* pTarget = static_cast<unsigned char*>(pBuffer);
    for (int y = 0; y < image.u16Height; ++y)
    {
        // Every read of one exposure gives AddNoise the same noise seed and row number.
        SyntheticImage::AddNoise(signal->data() + std::size_t(y) * image.u16Width, y, image.u16Width,
                                 image.u16Height, image.u32NoiseSeed, vecRow.data());
        // Rows are packed without padding: row y starts y x width x 2 bytes into the buffer.
        std::memcpy(pTarget + std::size_t(y) * image.u16Width * 2, vecRow.data(), vecRow.size() * 2);
    }
    return 1;
}

int Simulation::GetEvent(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Code,
                         std::uint32_t u32TimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pi32Code == nullptr)
        return call.Fail("null code pointer");
    // As in WaitForImage, the deadline is fixed once, and a timeout of 0 checks once.
    const auto deadline = Deadline(u32TimeoutMs);
    BlockedScope blocked(*this, call.Function());
    while (true)
    {
        const Clock::time_point now = Clock::now();
        TakeDueExposures(now);
        if (session->bClosed)
            return call.Fail("waiting for an event ended: " + session->strClosedBy);
        if (session->bDisconnected)
            return call.Fail("device disconnected");
        // Events come out in the order they were queued, one per call.
        if (!session->events.empty())
        {
            *pi32Code = session->events.front();
            session->events.pop_front();
            call.Out("code", *pi32Code);
            return 1;
        }
        if (deadline && now >= *deadline)
            return call.Fail("timeout waiting for an event");
        blocked.Blocking();
        // Also wakes at the exposure time, because the capture queues the X-ray-detected event
        // this call may be waiting for.
        const auto wake = Earliest(session->exposeAt, deadline);
        if (wake)
            m_Changed.wait_until(lock, *wake);
        else
            m_Changed.wait(lock);
    }
}

int Simulation::GetFfcSize(Call& call, SENSA2_HANDLE hDevice, std::int32_t* pi32Size)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    if (pi32Size == nullptr)
        return call.Fail("null size pointer");
    // The flat-field size follows the full resolution, whatever Binning is.
    const SensorSpec& spec = m_vecSensors[session->nSensor].spec;
    *pi32Size = static_cast<std::int32_t>(FlatField::Size(spec.u16Width, spec.u16Height));
    call.Out("size", *pi32Size);
    return 1;
}

int Simulation::DownloadFfc(Call& call, SENSA2_HANDLE hDevice, std::int32_t i32Location, void* pBuffer,
                            std::int32_t i32Size)
{
    SensorSpec spec;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::shared_ptr<Session> session = Lookup(call, hDevice);
        if (!session)
            return 0;
        // Copied so the flat field is built without the lock.
        spec = m_vecSensors[session->nSensor].spec;
    }
    // Checked after the handle lookup; only locations 0 and 1 are accepted.
    if (i32Location != 0 && i32Location != 1)
        return call.Fail("invalid flat-field location " + std::to_string(i32Location));
    const std::size_t nBytes = FlatField::Size(spec.u16Width, spec.u16Height);
    if (pBuffer == nullptr || i32Size < 0 || static_cast<std::size_t>(i32Size) < nBytes)
        return call.Fail("flat-field buffer too small: the image needs " + std::to_string(nBytes) + " bytes");
    const std::vector<std::uint8_t> vecData =
        FlatField::Build(spec.identification, i32Location, spec.u16Width, spec.u16Height);
    std::memcpy(pBuffer, vecData.data(), vecData.size());
    return 1;
}

// Both ways of loading end here: the image must be this sensor's, whole.
int Simulation::LoadCorrection(Call& call, SENSA2_HANDLE hDevice, const std::uint8_t* pData,
                               std::size_t nSize)
{
    SensorSpec spec;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const std::shared_ptr<Session> session = Lookup(call, hDevice);
        if (!session)
            return 0;
        // Copied so that FlatField::Check runs without the lock.
        spec = m_vecSensors[session->nSensor].spec;
    }
    std::string strError;
    // Check is given this sensor's identification and full size; a file it refuses fails the call
    // with Check's text.
    if (!FlatField::Check(pData, nSize, spec.identification, spec.u16Width, spec.u16Height, strError))
        return call.Fail(strError);
    // The lock was released during the check, so the handle is looked up again: a close or unplug
    // in between fails the call here instead of marking a dead session.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::shared_ptr<Session> session = Lookup(call, hDevice);
    if (!session)
        return 0;
    // Only this flag records the correction; GetImageFile does not consult it.
    session->bCorrectionLoaded = true;
    return 1;
}

int Simulation::LoadCorrectionImageFile(Call& call, SENSA2_HANDLE hDevice, const char* pszPath)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Handle errors are reported before path and file errors; LoadCorrection looks the handle
        // up again.
        if (!Lookup(call, hDevice))
            return 0;
    }
    if (pszPath == nullptr)
        return call.Fail("null path");
    // Opened at the end, so tellg gives the file's size.
    std::ifstream file(pszPath, std::ios::binary | std::ios::ate);
    if (!file)
        return call.Fail(std::string("cannot open correction file ") + pszPath);
    const std::streamoff nSize = file.tellg();
    // A file over 64 MiB is refused before any buffer is allocated.
    if (nSize < 0 || nSize > std::streamoff(64) * 1024 * 1024)
        return call.Fail(std::string("cannot read correction file ") + pszPath);
    std::vector<std::uint8_t> vecData(static_cast<std::size_t>(nSize));
    // Back to the start to read the whole file.
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(vecData.data()), nSize))
        return call.Fail(std::string("cannot read correction file ") + pszPath);
    return LoadCorrection(call, hDevice, vecData.data(), vecData.size());
}

int Simulation::LoadCorrectionImageBuffer(Call& call, SENSA2_HANDLE hDevice, const void* pBuffer,
                                          std::int32_t i32Size)
{
    // Checked before the handle, so a null buffer is reported even with an invalid handle. A size
    // of 0 goes on to FlatField::Check.
    if (pBuffer == nullptr || i32Size < 0)
        return call.Fail("null correction buffer");
    return LoadCorrection(call, hDevice, static_cast<const std::uint8_t*>(pBuffer), std::size_t(i32Size));
}

int Simulation::GetImageMaskCornerZone(Call& call, std::int32_t i32Width, std::int32_t i32Height,
                                       std::uint16_t* pu16Mask, std::int32_t i32InsideValue)
{
    // Needs no sensor: the corners are the same on every model, in proportion to its size.
    if (i32Width <= 0 || i32Height <= 0 || pu16Mask == nullptr)
        return call.Fail("invalid mask size or buffer");
    // 0 is refused as the inside value.
    if (i32InsideValue < 1 || i32InsideValue > 0xFFFF)
        return call.Fail("mask value must be 1 to 65535");
    // No lock and no initialisation check are needed: the mask depends only on the arguments.
    SyntheticImage::FillMask(pu16Mask, i32Width, i32Height, static_cast<std::uint16_t>(i32InsideValue));
    return 1;
}

int Simulation::Unsupported(Call& call)
{
    // The failure text names the called function.
    return call.Fail(call.Function() + " is not supported by the simulated sensor");
}

int Simulation::Reset(Call& call, const char* pszScenarioPath)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Handles are closed before the scenario is replaced, since sessions refer to sensors by
    // index; waiting calls end with "simulation reset".
    CloseAll("simulation reset");
    Load(pszScenarioPath);
    // The call log starts over, while blocked counts and the initialised state are kept.
    m_CallLog.Clear();
    // A failed load leaves an empty scenario behind.
    if (!m_strLoadError.empty())
        return call.Fail(m_strLoadError);
    call.Out("sensors", static_cast<std::int64_t>(m_vecSensors.size()));
    return 1;
}

int Simulation::SetPlugged(Call& call, std::int32_t i32Sensor, bool bPlugged)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!ValidSensor(call, i32Sensor))
        return 0;
    SensorState& sensor = m_vecSensors[static_cast<std::size_t>(i32Sensor)];
    // Plugging back in only sets this flag. A session marked disconnected stays so, and since the
    // sensor still records its handle, OpenDevice fails until that handle is closed.
    sensor.bPlugged = bPlugged;
    if (!bPlugged)
    {
        // The handle stays in the table until it is closed, but the device behind it is gone.
        if (const std::shared_ptr<Session> session = SessionOf(i32Sensor))
        {
            session->bDisconnected = true;
            session->bArmed = false;
            session->bCaptured = false;
            session->exposeAt.reset();
        }
        // Wakes calls blocked on the handle, which then fail with "device disconnected".
        m_Changed.notify_all();
    }
    return 1;
}

int Simulation::Expose(Call& call, std::int32_t i32Sensor)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!ValidSensor(call, i32Sensor))
        return 0;
    // A planned exposure that is due is taken first, which disarms the session, so this call then
    // fails instead of taking a second exposure.
    TakeDueExposures(Clock::now());
    const std::shared_ptr<Session> session = SessionOf(i32Sensor);
    // Needs an open, connected and armed handle; the exposure delay plays no part.
    if (!session || session->bDisconnected || !session->bArmed)
        return call.Fail("sensor " + std::to_string(i32Sensor) + " is not armed");
    Capture(*session);
    return 1;
}

int Simulation::SetExposureDelay(Call& call, std::int32_t i32Sensor, std::int32_t i32DelayMs)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!ValidSensor(call, i32Sensor))
        return 0;
    m_vecSensors[static_cast<std::size_t>(i32Sensor)].spec.i32ExposureDelayMs =
        i32DelayMs < 0 ? -1 : i32DelayMs;
    return 1;
}

int Simulation::PushEvent(Call& call, std::int32_t i32Sensor, std::int32_t i32Code)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!ValidSensor(call, i32Sensor))
        return 0;
    // Due exposures are taken first, so their events are queued ahead of the pushed one.
    TakeDueExposures(Clock::now());
    const std::shared_ptr<Session> session = SessionOf(i32Sensor);
    if (!session || session->bDisconnected)
        return call.Fail("sensor " + std::to_string(i32Sensor) + " has no open handle");
    // Any code is accepted, and blocked GetEvent calls are woken.
    session->events.push_back(i32Code);
    m_Changed.notify_all();
    return 1;
}

int Simulation::AddRule(Call& call, bool bFailure, const CallRule& rule)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!CallScript::IsSdkFunction(rule.strFunction) || rule.strFunction == "Sensa2_GetLastErrorText")
        return call.Fail("cannot script " + rule.strFunction);
    // A sensor of -1 skips the index check; any other value must be a sensor index.
    if (rule.i32Sensor != -1 && !ValidSensor(call, rule.i32Sensor))
        return 0;
    // Counts of 0 and below -1 are refused.
    if (rule.i32Count == 0 || rule.i32Count < -1)
        return call.Fail("count must be -1 or above 0");
    if (bFailure)
        m_Script.AddFailure(rule);
    else
        m_Script.AddDelay(rule);
    return 1;
}

int Simulation::WaitArmed(Call& call, std::int32_t i32Sensor, std::uint32_t u32TimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Needs neither an initialised library nor an open handle before waiting.
    if (!ValidSensor(call, i32Sensor))
        return 0;
    const auto deadline = Deadline(u32TimeoutMs);
    while (true)
    {
        const Clock::time_point now = Clock::now();
        TakeDueExposures(now);
        // The scenario may have been replaced meanwhile.
        if (static_cast<std::size_t>(i32Sensor) >= m_vecSensors.size())
            return call.Fail("no sensor " + std::to_string(i32Sensor) + " in the scenario");
        // A sensor without an open handle keeps this call waiting until a handle on it is armed or
        // the deadline passes.
        const std::shared_ptr<Session> session = SessionOf(i32Sensor);
        if (session && session->bArmed)
            return 1;
        if (deadline && now >= *deadline)
            return call.Fail("sensor " + std::to_string(i32Sensor) + " was not armed in time");
        const auto wake = Earliest(session ? session->exposeAt : std::nullopt, deadline);
        if (wake)
            m_Changed.wait_until(lock, *wake);
        else
            m_Changed.wait(lock);
    }
}

int Simulation::WaitBlocked(Call& call, const char* pszFunction, std::int32_t i32Count,
                            std::uint32_t u32TimeoutMs)
{
    if (pszFunction == nullptr)
        return call.Fail("null function name");
    const std::string strFunction = pszFunction;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // operator[] creates an entry at 0 for a name never blocked; a count of 0 or below is reached
    // at once.
    auto reached = [&] { return m_mapBlocked[strFunction] >= i32Count; };
    const auto deadline = Deadline(u32TimeoutMs);
    // With SENSA2_INFINITE this waits without limit. Otherwise wait_until gives the predicate's
    // result, so a count reached exactly at the deadline still returns 1.
    if (deadline ? m_Changed.wait_until(lock, *deadline, reached) : (m_Changed.wait(lock, reached), true))
        return 1;
    return call.Fail(std::to_string(i32Count) + " calls of " + strFunction + " were not blocked in time");
}

int Simulation::ReleaseCalls()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Every Hold that started from the previous counter value returns; WaitForImage and GetEvent
    // callers only wake and re-check.
    ++m_u64Releases;
    m_Changed.notify_all();
    return 1;
}

int Simulation::OpenHandleCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Includes handles whose sensor was unplugged, because they stay in the table until closed.
    return static_cast<int>(m_mapSessions.size());
}

} // namespace sensa2sim
