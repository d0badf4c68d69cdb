// The run-time binding of the sensor SDK "sensa2usb": the library and every entry point resolved by name.
#pragma once

#include "source/Sensa2Types.h"

#include <QString>

#include <cstdint>
#include <string>

// Entry points that the data source calls, typed as the SDK takes them; each returns 1 for success
// (GetImageMaskCornerZone: any non-zero value).
using PSensa2_InitLib = int (*)(int flags);
using PSensa2_TerminateLib = int (*)();
using PSensa2_SearchDevices = int (*)(char entries[][260], int* count, std::uint32_t filter);
using PSensa2_GetDeviceInfo = int (*)(const char* entry, Sensa2_DEVICE_INFO* info);
using PSensa2_GetImageInfos = int (*)(void* handle, char* id, int idSize, std::uint16_t* width,
                                      std::uint16_t* height);
using PSensa2_OpenDevice = int (*)(const char* entry, void** handle, int flags);
using PSensa2_CloseDevice = int (*)(void* handle);
using PSensa2_GetSensorInfo = int (*)(void* handle, void* sensorInfo);
using PSensa2_GetParameters = int (*)(void* handle, _tDeviceParameters* parameters);
using PSensa2_SetParameters = int (*)(void* handle, const _tDeviceParameters* parameters);
using PSensa2_ArmDevice = int (*)(void* handle, int flags);
using PSensa2_DisarmDevice = int (*)(void* handle);
using PSensa2_WaitForImage = int (*)(void* handle, std::uint32_t timeout);
using PSensa2_GetImageFileSize = int (*)(void* handle, int* size);
using PSensa2_GetImageFile = int (*)(void* handle, void* buffer, int size, int option1, int option2);
using PSensa2_GetLastErrorText = int (*)(char* buffer, int size);
using PSensa2_GetEvent = int (*)(void* handle, int* code, std::uint32_t timeout);
using PSensa2_GetFfcSize = int (*)(void* handle, int* size);
using PSensa2_LoadCorrectionImageFile = int (*)(void* handle, const char* path);
using PSensa2_LoadCorrectionImageBuffer = int (*)(void* handle, const void* buffer, int size);
using PSensa2_DownloadFfc = int (*)(void* handle, tSensa2FfcLocation location, void* buffer, int size);
using PSensa2_SetParametersExt = int (*)(void* handle, int id, std::uint32_t value);
using PSensa2_GetParametersExt = int (*)(void* handle, int id, std::uint32_t* value);
using PSensa2_GetImageMaskCornerZone = int (*)(int width, int height, std::uint16_t* mask, int option);
// Entry points that are resolved (the library must offer them) but never called.
using PSensa2_Unused = int (*)();

// The one process-wide binding of the SDK. DS_Entry creates and loads it during the process-wide
// set-up and deletes it after the last source instance is gone; everything else calls the SDK
// through its entry-point members.
//
// Threads: Load, Close and the destructor run on the application's thread while no source instance
// exists; the entry points are then read without a lock from the application's thread and the
// sensors' acquisition and event threads, and stay unchanged while the library is loaded.
class DynamicLoadQuorvik
{
public:
    DynamicLoadQuorvik() = default;
    ~DynamicLoadQuorvik();

    DynamicLoadQuorvik(const DynamicLoadQuorvik&) = delete;
    DynamicLoadQuorvik& operator=(const DynamicLoadQuorvik&) = delete;

    // Loads "<folder>/libsensa2usb.so" and resolves every entry point; a library that lacks any of
    // them is unloaded again. A loaded library is closed first. True on success.
    bool Load(const QString& folder);
    // Unloads the library and clears every entry point; true when none was loaded.
    bool Close();
    bool IsLoaded() const { return m_pLibrary != nullptr; }

    PSensa2_InitLib m_Sensa2_InitLib = nullptr;
    PSensa2_TerminateLib m_Sensa2_TerminateLib = nullptr;
    PSensa2_SearchDevices m_Sensa2_SearchDevices = nullptr;
    PSensa2_GetDeviceInfo m_Sensa2_GetDeviceInfo = nullptr;
    PSensa2_Unused m_Sensa2_GetSensorType = nullptr;
    PSensa2_GetImageInfos m_Sensa2_GetImageInfos = nullptr;
    PSensa2_OpenDevice m_Sensa2_OpenDevice = nullptr;
    PSensa2_CloseDevice m_Sensa2_CloseDevice = nullptr;
    PSensa2_GetSensorInfo m_Sensa2_GetSensorInfo = nullptr;
    PSensa2_Unused m_Sensa2_SetSensorInfo = nullptr;
    PSensa2_Unused m_Sensa2_GetStatus = nullptr;
    PSensa2_GetParameters m_Sensa2_GetParameters = nullptr;
    PSensa2_SetParameters m_Sensa2_SetParameters = nullptr;
    PSensa2_ArmDevice m_Sensa2_ArmDevice = nullptr;
    PSensa2_DisarmDevice m_Sensa2_DisarmDevice = nullptr;
    PSensa2_WaitForImage m_Sensa2_WaitForImage = nullptr;
    PSensa2_GetImageFileSize m_Sensa2_GetImageFileSize = nullptr;
    PSensa2_Unused m_Sensa2_GetContextualDatasSize = nullptr;
    PSensa2_GetImageFile m_Sensa2_GetImageFile = nullptr;
    PSensa2_Unused m_Sensa2_GetLastError = nullptr;
    PSensa2_GetLastErrorText m_Sensa2_GetLastErrorText = nullptr;
    PSensa2_Unused m_Sensa2_GetUsbNotification = nullptr;
    PSensa2_GetEvent m_Sensa2_GetEvent = nullptr;
    PSensa2_GetFfcSize m_Sensa2_GetFfcSize = nullptr;
    PSensa2_LoadCorrectionImageFile m_Sensa2_LoadCorrectionImageFile = nullptr;
    PSensa2_LoadCorrectionImageBuffer m_Sensa2_LoadCorrectionImageBuffer = nullptr;
    PSensa2_Unused m_Sensa2_ApplyCorrectionToImage = nullptr;
    PSensa2_Unused m_Sensa2_AutoTest = nullptr;
    PSensa2_DownloadFfc m_Sensa2_DownloadFfc = nullptr;
    PSensa2_Unused m_Sensa2_UploadFfc = nullptr;
    PSensa2_Unused m_Sensa2_SetCustomerKeyLock = nullptr;
    PSensa2_Unused m_Sensa2_WriteCustomerZone = nullptr;
    PSensa2_Unused m_Sensa2_ReadCustomerZone = nullptr;
    PSensa2_Unused m_Sensa2_ReadTemperature = nullptr;
    PSensa2_Unused m_Sensa2_SetTemperatureAlert = nullptr;
    PSensa2_Unused m_Sensa2_ReadFlashCount = nullptr;
    PSensa2_Unused m_Sensa2_GetSoftwareVersion = nullptr;
    PSensa2_Unused m_Sensa2_GetComponentVersion = nullptr;
    PSensa2_Unused m_Sensa2_SetStatisticsParameters = nullptr;
    PSensa2_Unused m_Sensa2_GetStatisticsParameters = nullptr;
    PSensa2_Unused m_Sensa2_EnableStatistics = nullptr;
    PSensa2_Unused m_Sensa2_GetStatistics = nullptr;
    PSensa2_Unused m_Sensa2_CreateLogFile = nullptr;
    PSensa2_Unused m_Sensa2_CloseLogFile = nullptr;
    PSensa2_Unused m_Sensa2_ActivateLog = nullptr;
    PSensa2_SetParametersExt m_Sensa2_SetParametersExt = nullptr;
    PSensa2_GetParametersExt m_Sensa2_GetParametersExt = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorInitialize = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorTerminate = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorArm = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorGetImage = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorClearImageList = nullptr;
    PSensa2_Unused m_Sensa2_FfcGeneratorComputeFfc = nullptr;
    PSensa2_Unused m_Sensa2_UpgradeDevice = nullptr;
    PSensa2_GetImageMaskCornerZone m_Sensa2_GetImageMaskCornerZone = nullptr;

private:
    void CleanInstances();
    // Calls f(exported name, member) for every entry point, in one fixed order.
    template <typename F> void ForEachEntryPoint(F&& f);

    // The loaded library's handle (platform::LoadLibraryByPath), owned; null while none is loaded.
    void* m_pLibrary = nullptr;
};

// The process-wide binding; null outside the span between set-up and teardown of DS_Entry.
extern DynamicLoadQuorvik* gpDynamicLoadQuorvik;

// "Quorvik": the product word with its first letter in upper case, for message boxes and titles.
const QString GetTwainName();
// "QuorvikDevice": the first word of the sensor code's log texts.
const std::string GetDeviceTwainName();
