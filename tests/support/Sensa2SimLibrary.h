// Test fixture: the simulated sensor SDK loaded by its full path, with its SDK functions and controls.
#pragma once

#include "sensa2sim/sensa2sim.h"
#include "sdk/sensa2usb.h"

#include <string>

// Loads libsensa2usb.so with dlopen. Loading the path that the source under test loads gives the
// same library, so the controls steer the sensors the source sees. Not thread-safe itself; the
// functions it resolves are.
class Sensa2SimLibrary
{
public:
    // The library as the build leaves it in the SDK folder.
    static std::string BuiltPath();

    explicit Sensa2SimLibrary(const std::string& strPath = BuiltPath());
    ~Sensa2SimLibrary();
    Sensa2SimLibrary(const Sensa2SimLibrary&) = delete;
    Sensa2SimLibrary& operator=(const Sensa2SimLibrary&) = delete;

    // Every member below resolved.
    bool IsLoaded() const { return m_bComplete; }
    void* Symbol(const char* pszName) const;

    // Writes the text to the scenario file in a fresh folder in $TMPDIR (else /tmp), one for the
    // object, removed with it; gives the file's path, or "" when it could not be written.
    std::string WriteScenario(const std::string& strText);
    // Writes the scenario (WriteScenario) and resets the simulation to it.
    bool LoadScenario(const std::string& strText);
    std::string CallLog() const;
    // Lines of the call log that record a call of the function.
    int CountCalls(const std::string& strFunction) const;
    // Waits until the call log records at least iCount calls of the function, for at most 20 s: a
    // call is logged when it returns, so a thread of the source is then past it. False when the
    // time ran out.
    bool WaitForCalls(const std::string& strFunction, int iCount) const;
    // This thread's text of its last failed call.
    std::string LastErrorText() const;

    tSensa2_InitLib InitLib = nullptr;
    tSensa2_TerminateLib TerminateLib = nullptr;
    tSensa2_SearchDevices SearchDevices = nullptr;
    tSensa2_GetDeviceInfo GetDeviceInfo = nullptr;
    tSensa2_OpenDevice OpenDevice = nullptr;
    tSensa2_CloseDevice CloseDevice = nullptr;
    tSensa2_GetImageInfos GetImageInfos = nullptr;
    tSensa2_GetSensorInfo GetSensorInfo = nullptr;
    tSensa2_GetParameters GetParameters = nullptr;
    tSensa2_SetParameters SetParameters = nullptr;
    tSensa2_GetParametersExt GetParametersExt = nullptr;
    tSensa2_SetParametersExt SetParametersExt = nullptr;
    tSensa2_ArmDevice ArmDevice = nullptr;
    tSensa2_DisarmDevice DisarmDevice = nullptr;
    tSensa2_WaitForImage WaitForImage = nullptr;
    tSensa2_GetImageFileSize GetImageFileSize = nullptr;
    tSensa2_GetImageFile GetImageFile = nullptr;
    tSensa2_GetEvent GetEvent = nullptr;
    tSensa2_GetFfcSize GetFfcSize = nullptr;
    tSensa2_DownloadFfc DownloadFfc = nullptr;
    tSensa2_LoadCorrectionImageFile LoadCorrectionImageFile = nullptr;
    tSensa2_LoadCorrectionImageBuffer LoadCorrectionImageBuffer = nullptr;
    tSensa2_GetLastErrorText GetLastErrorText = nullptr;
    tSensa2_GetImageMaskCornerZone GetImageMaskCornerZone = nullptr;

    tSensa2Sim_Reset Reset = nullptr;
    tSensa2Sim_Plug Plug = nullptr;
    tSensa2Sim_Unplug Unplug = nullptr;
    tSensa2Sim_Expose Expose = nullptr;
    tSensa2Sim_SetExposureDelay SetExposureDelay = nullptr;
    tSensa2Sim_PushEvent PushEvent = nullptr;
    tSensa2Sim_FailCall FailCall = nullptr;
    tSensa2Sim_DelayCall DelayCall = nullptr;
    tSensa2Sim_ReleaseCalls ReleaseCalls = nullptr;
    tSensa2Sim_WaitArmed WaitArmed = nullptr;
    tSensa2Sim_WaitBlocked WaitBlocked = nullptr;
    tSensa2Sim_OpenHandleCount OpenHandleCount = nullptr;
    tSensa2Sim_GetCallLog GetCallLog = nullptr;
    tSensa2Sim_ClearCallLog ClearCallLog = nullptr;

private:
    template <typename Function> void Resolve(Function& function, const char* pszName);

    void* m_pLibrary = nullptr;
    bool m_bComplete = false;
    std::string m_strScenarioFolder;
};
