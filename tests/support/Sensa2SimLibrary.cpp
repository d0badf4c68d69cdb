// Test fixture: the simulated sensor SDK loaded by its full path.
#include "tests/support/Sensa2SimLibrary.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// The path is fixed when the tests are built, through QV_SENSA2USB_PATH. Without that macro it is
// empty, so the default constructor loads nothing and IsLoaded stays false.
std::string Sensa2SimLibrary::BuiltPath()
{
#ifdef QV_SENSA2USB_PATH
    return QV_SENSA2USB_PATH;
#else
    return std::string();
#endif
}

Sensa2SimLibrary::Sensa2SimLibrary(const std::string& strPath)
{
    // An empty path leaves m_pLibrary null and m_bComplete false, and every function pointer stays
    // null.
    if (strPath.empty())
        return;
    // RTLD_NOW resolves all of the library's own references at load, so a missing dependency fails
    // here rather than at a later call. RTLD_LOCAL keeps its symbols out of the global lookup of
    // later loads.
    m_pLibrary = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_pLibrary == nullptr)
        return;
    // This starts true, and each Resolve that finds no symbol clears it. After the list it is true
    // only if every name resolved; a missing name leaves just its own pointer null.
    m_bComplete = true;
    Resolve(InitLib, "Sensa2_InitLib");
    Resolve(TerminateLib, "Sensa2_TerminateLib");
    Resolve(SearchDevices, "Sensa2_SearchDevices");
    Resolve(GetDeviceInfo, "Sensa2_GetDeviceInfo");
    Resolve(OpenDevice, "Sensa2_OpenDevice");
    Resolve(CloseDevice, "Sensa2_CloseDevice");
    Resolve(GetImageInfos, "Sensa2_GetImageInfos");
    Resolve(GetSensorInfo, "Sensa2_GetSensorInfo");
    Resolve(GetParameters, "Sensa2_GetParameters");
    Resolve(SetParameters, "Sensa2_SetParameters");
    Resolve(GetParametersExt, "Sensa2_GetParametersExt");
    Resolve(SetParametersExt, "Sensa2_SetParametersExt");
    Resolve(ArmDevice, "Sensa2_ArmDevice");
    Resolve(DisarmDevice, "Sensa2_DisarmDevice");
    Resolve(WaitForImage, "Sensa2_WaitForImage");
    Resolve(GetImageFileSize, "Sensa2_GetImageFileSize");
    Resolve(GetImageFile, "Sensa2_GetImageFile");
    Resolve(GetEvent, "Sensa2_GetEvent");
    Resolve(GetFfcSize, "Sensa2_GetFfcSize");
    Resolve(DownloadFfc, "Sensa2_DownloadFfc");
    Resolve(LoadCorrectionImageFile, "Sensa2_LoadCorrectionImageFile");
    Resolve(LoadCorrectionImageBuffer, "Sensa2_LoadCorrectionImageBuffer");
    Resolve(GetLastErrorText, "Sensa2_GetLastErrorText");
    Resolve(GetImageMaskCornerZone, "Sensa2_GetImageMaskCornerZone");
    Resolve(Reset, "Sensa2Sim_Reset");
    Resolve(Plug, "Sensa2Sim_Plug");
    Resolve(Unplug, "Sensa2Sim_Unplug");
    Resolve(Expose, "Sensa2Sim_Expose");
    Resolve(SetExposureDelay, "Sensa2Sim_SetExposureDelay");
    Resolve(PushEvent, "Sensa2Sim_PushEvent");
    Resolve(FailCall, "Sensa2Sim_FailCall");
    Resolve(DelayCall, "Sensa2Sim_DelayCall");
    Resolve(ReleaseCalls, "Sensa2Sim_ReleaseCalls");
    Resolve(WaitArmed, "Sensa2Sim_WaitArmed");
    Resolve(WaitBlocked, "Sensa2Sim_WaitBlocked");
    Resolve(OpenHandleCount, "Sensa2Sim_OpenHandleCount");
    Resolve(GetCallLog, "Sensa2Sim_GetCallLog");
    Resolve(ClearCallLog, "Sensa2Sim_ClearCallLog");
}

// The scenario file is removed before its folder, because std::remove deletes a folder only when
// it is already empty.
Sensa2SimLibrary::~Sensa2SimLibrary()
{
    if (m_pLibrary != nullptr)
        dlclose(m_pLibrary);
    if (!m_strScenarioFolder.empty())
    {
        std::remove((m_strScenarioFolder + "/scenario.txt").c_str());
        std::remove(m_strScenarioFolder.c_str());
    }
}

// The void* that dlsym gives is cast to the member's own function-pointer type, so each call
// through the member uses the signature declared by the SDK headers.
template <typename Function> void Sensa2SimLibrary::Resolve(Function& function, const char* pszName)
{
    function = reinterpret_cast<Function>(Symbol(pszName));
    if (function == nullptr)
        m_bComplete = false;
}

void* Sensa2SimLibrary::Symbol(const char* pszName) const
{
    // Without a library this gives null instead of calling dlsym with a null handle.
    return m_pLibrary != nullptr ? dlsym(m_pLibrary, pszName) : nullptr;
}

std::string Sensa2SimLibrary::WriteScenario(const std::string& strText)
{
    // The folder is made once per object, on the first call. Later calls overwrite the same
    // scenario.txt (trunc) in it.
    if (m_strScenarioFolder.empty())
    {
        // In $TMPDIR: a child that runs as another user has a folder of its own there, which its parent
        // removes (SharedDataUsers::RunAs).
        std::error_code error;
        // The error_code overload does not throw; when no temporary folder can be found, /tmp is
        // used.
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        std::string strTemplate =
            ((error ? std::filesystem::path("/tmp") : folder) / "sensa2sim-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place in the string's buffer. On failure the member stays
        // empty, so the next call tries again.
        if (mkdtemp(strTemplate.data()) == nullptr)
            return std::string();
        m_strScenarioFolder = strTemplate;
    }
    const std::string strPath = m_strScenarioFolder + "/scenario.txt";
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file << strText;
    // The stream's state after the write decides: a file that could not be opened or written gives
    // "".
    return file ? strPath : std::string();
}

bool Sensa2SimLibrary::LoadScenario(const std::string& strText)
{
    if (Reset == nullptr)
        return false;
    const std::string strPath = WriteScenario(strText);
    // The simulation counts as reset only when Reset returns exactly 1.
    return !strPath.empty() && Reset(strPath.c_str()) == 1;
}

std::string Sensa2SimLibrary::CallLog() const
{
    if (GetCallLog == nullptr)
        return std::string();
    // A first call with no buffer gives the log's length. The buffer gets one more byte for the
    // terminator: a 10-character log gets 11 bytes.
    const int iLength = GetCallLog(nullptr, 0);
    std::vector<char> vecBuffer(static_cast<std::size_t>(iLength) + 1);
    GetCallLog(vecBuffer.data(), static_cast<std::int32_t>(vecBuffer.size()));
    return std::string(vecBuffer.data());
}

int Sensa2SimLibrary::CountCalls(const std::string& strFunction) const
{
    std::istringstream stream(CallLog());
    std::string strLine;
    int iCount = 0;
    while (std::getline(stream, strLine))
        if (strLine.compare(0, strFunction.size() + 1, strFunction + "(") == 0)
            ++iCount;
    return iCount;
}

bool Sensa2SimLibrary::WaitForCalls(const std::string& strFunction, int iCount) const
{
    // Each 5 ms poll reads the whole log again. An iCount of 0 or less returns true at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CountCalls(strFunction) < iCount)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string Sensa2SimLibrary::LastErrorText() const
{
    char szText[SENSA2_LAST_ERROR_TEXT_SIZE] = {};
    // The buffer starts zeroed. A missing function, or a call that does not return 1, gives "".
    if (GetLastErrorText == nullptr || GetLastErrorText(szText, sizeof(szText)) != 1)
        return std::string();
    return szText;
}
