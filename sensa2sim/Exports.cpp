// The exported C functions of libsensa2usb.so: the SDK's 55 and the simulation's controls.
#include "sensa2sim/Call.h"
#include "sensa2sim/LastError.h"
#include "sensa2sim/Simulation.h"
#include "sensa2sim/sensa2sim.h"
#include "sdk/sensa2usb.h"

#include <cstring>
#include <string>
#include <type_traits>

// Default visibility exports each function even when the library is built with hidden symbols, and
// extern "C" keeps the names unmangled, so a loader that looks up "Sensa2_InitLib" by name finds
// it.
#define SENSA2_EXPORT extern "C" __attribute__((visibility("default")))

// Each export has exactly the type its header names, so a binding built on the header matches.
#define SENSA2_CHECK_TYPE(name)                                                                              \
    static_assert(std::is_same_v<decltype(&name), t##name>, #name " has its header's type")

using sensa2sim::Call;
using sensa2sim::Simulation;

namespace
{
// Every export reaches the same Simulation through Instance, so all callers and threads share one
// set of sensors, handles and rules.
Simulation& Sim()
{
    return Simulation::Instance();
}

// The SDK calls that concern no sensor, that concern the sensor behind an entry, and behind a handle.
template <typename Operation> int Run(Call& call, Operation operation)
{
    // -1 is the sensor index for calls that concern no sensor.
    return Sim().Run(call, -1, operation);
}

template <typename Operation> int RunOnEntry(Call& call, const char* pszEntry, Operation operation)
{
    // The sensor index is worked out from the entry text before Run begins, and Run gets it along
    // with the operation.
    return Sim().Run(call, Sim().SensorOfEntry(pszEntry), operation);
}

template <typename Operation> int RunOnHandle(Call& call, SENSA2_HANDLE hDevice, Operation operation)
{
    // The sensor index comes from the handle, so these calls are tied to whichever sensor the
    // handle was opened on.
    return Sim().Run(call, Sim().SensorOfHandle(hDevice), operation);
}

// This overload is for per-sensor functions that the simulation does not carry out. The call still
// goes through the handle, so it is tied to that handle's sensor.
int Unsupported(Call& call, SENSA2_HANDLE hDevice)
{
    return RunOnHandle(call, hDevice, [&] { return Sim().Unsupported(call); });
}

// This overload is for library-wide functions that the simulation does not carry out; they go
// through Run with no sensor.
int Unsupported(Call& call)
{
    return Run(call, [&] { return Sim().Unsupported(call); });
}
} // namespace

// ---- The SDK -------------------------------------------------------------------------------------

SENSA2_EXPORT int Sensa2_InitLib(std::int32_t i32Flags)
{
    // The Call on the stack holds the simulation alive until the export returns, and it gathers
    // the log line that Run ends with.
    Call call("Sensa2_InitLib");
    // The flags are logged only; InitLib gets just the Call.
    call.Int("flags", i32Flags);
    return Run(call, [&] { return Sim().InitLib(call); });
}

SENSA2_EXPORT int Sensa2_TerminateLib()
{
    Call call("Sensa2_TerminateLib");
    return Run(call, [&] { return Sim().TerminateLib(call); });
}

SENSA2_EXPORT int Sensa2_SearchDevices(Sensa2_DEVICE_ENTRY* pEntries, std::int32_t* pi32Count,
                                       std::uint32_t u32Flags)
{
    Call call("Sensa2_SearchDevices");
    // The count is logged as the capacity on entry; -1 stands in the log for a null count pointer,
    // so that case can be told apart from a real capacity.
    call.Pointer("entries", pEntries)
        .Int("count", pi32Count != nullptr ? *pi32Count : -1)
        .Hex("flags", u32Flags);
    // The lambda captures by reference, so SearchDevices writes straight into the caller's entries
    // and count.
    return Run(call, [&] { return Sim().SearchDevices(call, pEntries, pi32Count); });
}

SENSA2_EXPORT int Sensa2_GetDeviceInfo(const char* pszEntry, Sensa2_DEVICE_INFO* pInfo)
{
    Call call("Sensa2_GetDeviceInfo");
    call.Text("entry", pszEntry);
    return RunOnEntry(call, pszEntry, [&] { return Sim().GetDeviceInfo(call, pszEntry, pInfo); });
}

SENSA2_EXPORT int Sensa2_GetSensorType(const char* pszEntry, tSensorType* peSensorType)
{
    Call call("Sensa2_GetSensorType");
    call.Text("entry", pszEntry);
    // The call is tied to the entry's sensor, but the result always comes from Unsupported, and
    // peSensorType is never written.
    return RunOnEntry(call, pszEntry, [&] { return Sim().Unsupported(call); });
}

SENSA2_EXPORT int Sensa2_GetImageInfos(SENSA2_HANDLE hDevice, char* pIdentification, std::int32_t i32IdSize,
                                       std::uint16_t* pu16Width, std::uint16_t* pu16Height)
{
    Call call("Sensa2_GetImageInfos");
    // Only the requested identification size is logged; the output buffers are handed on
    // untouched.
    call.Handle(hDevice).Int("idSize", i32IdSize);
    return RunOnHandle(
        call, hDevice,
        [&]
        { return Sim().GetImageInfos(call, hDevice, pIdentification, i32IdSize, pu16Width, pu16Height); });
}

SENSA2_EXPORT int Sensa2_OpenDevice(const char* pszEntry, SENSA2_HANDLE* phDevice, std::int32_t i32Mode)
{
    Call call("Sensa2_OpenDevice");
    call.Text("entry", pszEntry).Int("mode", i32Mode);
    // The entry is passed on as text, and OpenDevice writes the new handle through phDevice.
    return RunOnEntry(call, pszEntry, [&] { return Sim().OpenDevice(call, pszEntry, phDevice); });
}

SENSA2_EXPORT int Sensa2_CloseDevice(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_CloseDevice");
    call.Handle(hDevice);
    // The sensor index is looked up from the handle before CloseDevice runs.
    return RunOnHandle(call, hDevice, [&] { return Sim().CloseDevice(call, hDevice); });
}

SENSA2_EXPORT int Sensa2_GetSensorInfo(SENSA2_HANDLE hDevice, Sensa2_SENSOR_INFO* pInfo)
{
    Call call("Sensa2_GetSensorInfo");
    call.Handle(hDevice);
    return RunOnHandle(call, hDevice, [&] { return Sim().GetSensorInfo(call, hDevice, pInfo); });
}

SENSA2_EXPORT int Sensa2_SetSensorInfo(SENSA2_HANDLE hDevice, const Sensa2_SENSOR_INFO* pInfo)
{
    Call call("Sensa2_SetSensorInfo");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetStatus(SENSA2_HANDLE hDevice, std::int32_t* pi32Status)
{
    Call call("Sensa2_GetStatus");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetParameters(SENSA2_HANDLE hDevice, _tDeviceParameters* pParameters)
{
    Call call("Sensa2_GetParameters");
    call.Handle(hDevice);
    // The structure is exchanged whole, as the 72 bytes that _tDeviceParameters holds.
    return RunOnHandle(call, hDevice, [&] { return Sim().GetParameters(call, hDevice, pParameters); });
}

SENSA2_EXPORT int Sensa2_SetParameters(SENSA2_HANDLE hDevice, const _tDeviceParameters* pParameters)
{
    Call call("Sensa2_SetParameters");
    call.Handle(hDevice);
    return RunOnHandle(call, hDevice, [&] { return Sim().SetParameters(call, hDevice, pParameters); });
}

SENSA2_EXPORT int Sensa2_ArmDevice(SENSA2_HANDLE hDevice, std::int32_t i32Mode)
{
    Call call("Sensa2_ArmDevice");
    call.Handle(hDevice).Int("mode", i32Mode);
    return RunOnHandle(call, hDevice, [&] { return Sim().ArmDevice(call, hDevice); });
}

SENSA2_EXPORT int Sensa2_DisarmDevice(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_DisarmDevice");
    call.Handle(hDevice);
    return RunOnHandle(call, hDevice, [&] { return Sim().DisarmDevice(call, hDevice); });
}

SENSA2_EXPORT int Sensa2_WaitForImage(SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2_WaitForImage");
    // The timeout is logged in hexadecimal, so SENSA2_INFINITE reads 0xFFFFFFFF rather than
    // 4294967295.
    call.Handle(hDevice).Hex("timeout", u32TimeoutMs);
    // The timeout reaches WaitForImage unchanged, so a caller that waits forever passes
    // SENSA2_INFINITE straight through.
    return RunOnHandle(call, hDevice, [&] { return Sim().WaitForImage(call, hDevice, u32TimeoutMs); });
}

SENSA2_EXPORT int Sensa2_GetImageFileSize(SENSA2_HANDLE hDevice, std::int32_t* pi32Size)
{
    Call call("Sensa2_GetImageFileSize");
    call.Handle(hDevice);
    // The size is written through pi32Size by the operation; callers size the buffer for
    // GetImageFile from it.
    return RunOnHandle(call, hDevice, [&] { return Sim().GetImageFileSize(call, hDevice, pi32Size); });
}

SENSA2_EXPORT int Sensa2_GetContextualDatasSize(SENSA2_HANDLE hDevice, std::int32_t* pi32Size)
{
    Call call("Sensa2_GetContextualDatasSize");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetImageFile(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size,
                                      std::int32_t i32Format, std::int32_t i32Options)
{
    Call call("Sensa2_GetImageFile");
    // The log shows the buffer's null state, the size, and both trailing arguments, so a caller
    // that passes a nonzero format or options can be spotted in the log.
    call.Handle(hDevice)
        .Pointer("buffer", pBuffer)
        .Int("size", i32Size)
        .Int("format", i32Format)
        .Int("options", i32Options);
    return RunOnHandle(
        call, hDevice,
        [&] { return Sim().GetImageFile(call, hDevice, pBuffer, i32Size, i32Format, i32Options); });
}

SENSA2_EXPORT int Sensa2_GetLastError(std::int32_t* pi32Error)
{
    Call call("Sensa2_GetLastError");
    // There is no argument to log; the pointer is never read or written.
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_GetLastErrorText(char* pszBuffer, std::int32_t i32Size)
{
    // Never scripted and never changes the text it reports.
    Call call("Sensa2_GetLastErrorText");
    call.Pointer("buffer", pszBuffer).Int("size", i32Size);
    // Copy reports whether the buffer was filled; the text itself is whatever the calling thread's
    // last failure left.
    const bool bCopied = sensa2sim::LastError::Copy(pszBuffer, i32Size);
    // The length is logged only after a copy, because strlen needs a filled, NUL-ended buffer.
    if (bCopied)
        call.Out("length", static_cast<std::int64_t>(std::strlen(pszBuffer)));
    // The result is 1 only when the text was copied, and 0 otherwise.
    return Sim().Finish(call, bCopied ? 1 : 0);
}

SENSA2_EXPORT int Sensa2_GetUsbNotification(std::int32_t* pi32Notification, std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2_GetUsbNotification");
    call.Hex("timeout", u32TimeoutMs);
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_GetEvent(SENSA2_HANDLE hDevice, std::int32_t* pi32Code, std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2_GetEvent");
    call.Handle(hDevice).Hex("timeout", u32TimeoutMs);
    // The timeout is passed on as given, so GetEvent can block for that long on the handle's
    // sensor.
    return RunOnHandle(call, hDevice, [&] { return Sim().GetEvent(call, hDevice, pi32Code, u32TimeoutMs); });
}

SENSA2_EXPORT int Sensa2_GetFfcSize(SENSA2_HANDLE hDevice, std::int32_t* pi32Size)
{
    Call call("Sensa2_GetFfcSize");
    call.Handle(hDevice);
    // The size that GetFfcSize writes is what a caller uses to size the buffers of DownloadFfc and
    // LoadCorrectionImageBuffer.
    return RunOnHandle(call, hDevice, [&] { return Sim().GetFfcSize(call, hDevice, pi32Size); });
}

SENSA2_EXPORT int Sensa2_LoadCorrectionImageFile(SENSA2_HANDLE hDevice, const char* pszPath)
{
    Call call("Sensa2_LoadCorrectionImageFile");
    call.Handle(hDevice).Text("path", pszPath);
    // A null path is logged as null; it is passed on unchanged.
    return RunOnHandle(call, hDevice, [&] { return Sim().LoadCorrectionImageFile(call, hDevice, pszPath); });
}

SENSA2_EXPORT int Sensa2_LoadCorrectionImageBuffer(SENSA2_HANDLE hDevice, const void* pBuffer,
                                                   std::int32_t i32Size)
{
    Call call("Sensa2_LoadCorrectionImageBuffer");
    // The buffer is logged only as null or not, with its size; its contents never appear in the
    // log.
    call.Handle(hDevice).Pointer("buffer", pBuffer).Int("size", i32Size);
    return RunOnHandle(call, hDevice,
                       [&] { return Sim().LoadCorrectionImageBuffer(call, hDevice, pBuffer, i32Size); });
}

SENSA2_EXPORT int Sensa2_ApplyCorrectionToImage(SENSA2_HANDLE hDevice, void* pImage, std::int32_t i32Size)
{
    Call call("Sensa2_ApplyCorrectionToImage");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_AutoTest(SENSA2_HANDLE hDevice, std::int32_t* pi32Result)
{
    Call call("Sensa2_AutoTest");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_DownloadFfc(SENSA2_HANDLE hDevice, tSensa2FfcLocation eLocation, void* pBuffer,
                                     std::int32_t i32Size)
{
    Call call("Sensa2_DownloadFfc");
    // The enum is converted once; the same number is logged and reaches DownloadFfc, so a location
    // other than 0 or 1 still shows its value.
    const auto i32Location = static_cast<std::int32_t>(eLocation);
    call.Handle(hDevice).Int("location", i32Location).Pointer("buffer", pBuffer).Int("size", i32Size);
    return RunOnHandle(call, hDevice,
                       [&] { return Sim().DownloadFfc(call, hDevice, i32Location, pBuffer, i32Size); });
}

SENSA2_EXPORT int Sensa2_UploadFfc(SENSA2_HANDLE hDevice, tSensa2FfcLocation eLocation, const void* pBuffer,
                                   std::int32_t i32Size)
{
    Call call("Sensa2_UploadFfc");
    // Only the location is logged; the buffer and size never reach the simulation.
    call.Handle(hDevice).Int("location", static_cast<std::int32_t>(eLocation));
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_SetCustomerKeyLock(SENSA2_HANDLE hDevice, const char* pszKey)
{
    Call call("Sensa2_SetCustomerKeyLock");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_WriteCustomerZone(SENSA2_HANDLE hDevice, const void* pBuffer, std::int32_t i32Size)
{
    Call call("Sensa2_WriteCustomerZone");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_ReadCustomerZone(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size)
{
    Call call("Sensa2_ReadCustomerZone");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_ReadTemperature(SENSA2_HANDLE hDevice, std::int32_t* pi32TenthsCelsius)
{
    Call call("Sensa2_ReadTemperature");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_SetTemperatureAlert(SENSA2_HANDLE hDevice, std::int32_t i32TenthsCelsius)
{
    Call call("Sensa2_SetTemperatureAlert");
    call.Handle(hDevice).Int("tenthsCelsius", i32TenthsCelsius);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_ReadFlashCount(SENSA2_HANDLE hDevice, std::uint32_t* pu32Count)
{
    Call call("Sensa2_ReadFlashCount");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetSoftwareVersion(char* pszBuffer, std::int32_t i32Size)
{
    Call call("Sensa2_GetSoftwareVersion");
    // Only the buffer size is logged; nothing is written to pszBuffer.
    call.Int("size", i32Size);
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_GetComponentVersion(SENSA2_HANDLE hDevice, std::int32_t i32Component,
                                             char* pszBuffer, std::int32_t i32Size)
{
    Call call("Sensa2_GetComponentVersion");
    // The component number is logged; the buffer is never filled.
    call.Handle(hDevice).Int("component", i32Component);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_SetStatisticsParameters(SENSA2_HANDLE hDevice, const void* pParameters,
                                                 std::int32_t i32Size)
{
    Call call("Sensa2_SetStatisticsParameters");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetStatisticsParameters(SENSA2_HANDLE hDevice, void* pParameters,
                                                 std::int32_t i32Size)
{
    Call call("Sensa2_GetStatisticsParameters");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_EnableStatistics(SENSA2_HANDLE hDevice, std::int32_t i32Enable)
{
    Call call("Sensa2_EnableStatistics");
    call.Handle(hDevice).Int("enable", i32Enable);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetStatistics(SENSA2_HANDLE hDevice, void* pStatistics, std::int32_t i32Size)
{
    Call call("Sensa2_GetStatistics");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_CreateLogFile(const char* pszPath)
{
    Call call("Sensa2_CreateLogFile");
    // The path is only logged; no file is created.
    call.Text("path", pszPath);
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_CloseLogFile()
{
    Call call("Sensa2_CloseLogFile");
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_ActivateLog(std::int32_t i32Level)
{
    Call call("Sensa2_ActivateLog");
    call.Int("level", i32Level);
    return Unsupported(call);
}

SENSA2_EXPORT int Sensa2_SetParametersExt(SENSA2_HANDLE hDevice, std::int32_t i32Id, std::uint32_t u32Value)
{
    Call call("Sensa2_SetParametersExt");
    // The unsigned value goes through the 64-bit Int, so 0xFFFFFFFF logs as 4294967295, not -1.
    call.Handle(hDevice).Int("id", i32Id).Int("value", u32Value);
    // The identifier and value reach SetParametersExt unchanged; 6,
    // SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION, is the one the header names.
    return RunOnHandle(call, hDevice, [&] { return Sim().SetParametersExt(call, hDevice, i32Id, u32Value); });
}

SENSA2_EXPORT int Sensa2_GetParametersExt(SENSA2_HANDLE hDevice, std::int32_t i32Id, std::uint32_t* pu32Value)
{
    Call call("Sensa2_GetParametersExt");
    call.Handle(hDevice).Int("id", i32Id);
    // The value comes back through pu32Value, which the operation writes.
    return RunOnHandle(call, hDevice,
                       [&] { return Sim().GetParametersExt(call, hDevice, i32Id, pu32Value); });
}

SENSA2_EXPORT int Sensa2_FfcGeneratorInitialize(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_FfcGeneratorInitialize");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_FfcGeneratorTerminate(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_FfcGeneratorTerminate");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_FfcGeneratorArm(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_FfcGeneratorArm");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_FfcGeneratorGetImage(SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2_FfcGeneratorGetImage");
    call.Handle(hDevice).Hex("timeout", u32TimeoutMs);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_FfcGeneratorClearImageList(SENSA2_HANDLE hDevice)
{
    Call call("Sensa2_FfcGeneratorClearImageList");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_FfcGeneratorComputeFfc(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size)
{
    Call call("Sensa2_FfcGeneratorComputeFfc");
    call.Handle(hDevice);
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_UpgradeDevice(SENSA2_HANDLE hDevice, const char* pszFirmwarePath)
{
    Call call("Sensa2_UpgradeDevice");
    call.Handle(hDevice).Text("path", pszFirmwarePath);
    // The firmware path is logged, but the call ends in Unsupported.
    return Unsupported(call, hDevice);
}

SENSA2_EXPORT int Sensa2_GetImageMaskCornerZone(std::int32_t i32Width, std::int32_t i32Height,
                                                std::uint16_t* pu16Mask, std::int32_t i32InsideValue)
{
    Call call("Sensa2_GetImageMaskCornerZone");
    // The mask needs no sensor: only the sizes, the output pointer's null state and the inside
    // value are logged.
    call.Int("width", i32Width)
        .Int("height", i32Height)
        .Pointer("mask", pu16Mask)
        .Int("inside", i32InsideValue);
    // This goes through Run with no sensor, like the library-wide calls.
    return Run(call, [&]
               { return Sim().GetImageMaskCornerZone(call, i32Width, i32Height, pu16Mask, i32InsideValue); });
}

// Each export is compared with its pointer typedef in sdk/sensa2usb.h; a changed parameter or
// return type stops the build instead of breaking a binding at run time.
SENSA2_CHECK_TYPE(Sensa2_InitLib);
SENSA2_CHECK_TYPE(Sensa2_TerminateLib);
SENSA2_CHECK_TYPE(Sensa2_SearchDevices);
SENSA2_CHECK_TYPE(Sensa2_GetDeviceInfo);
SENSA2_CHECK_TYPE(Sensa2_GetSensorType);
SENSA2_CHECK_TYPE(Sensa2_GetImageInfos);
SENSA2_CHECK_TYPE(Sensa2_OpenDevice);
SENSA2_CHECK_TYPE(Sensa2_CloseDevice);
SENSA2_CHECK_TYPE(Sensa2_GetSensorInfo);
SENSA2_CHECK_TYPE(Sensa2_SetSensorInfo);
SENSA2_CHECK_TYPE(Sensa2_GetStatus);
SENSA2_CHECK_TYPE(Sensa2_GetParameters);
SENSA2_CHECK_TYPE(Sensa2_SetParameters);
SENSA2_CHECK_TYPE(Sensa2_ArmDevice);
SENSA2_CHECK_TYPE(Sensa2_DisarmDevice);
SENSA2_CHECK_TYPE(Sensa2_WaitForImage);
SENSA2_CHECK_TYPE(Sensa2_GetImageFileSize);
SENSA2_CHECK_TYPE(Sensa2_GetContextualDatasSize);
SENSA2_CHECK_TYPE(Sensa2_GetImageFile);
SENSA2_CHECK_TYPE(Sensa2_GetLastError);
SENSA2_CHECK_TYPE(Sensa2_GetLastErrorText);
SENSA2_CHECK_TYPE(Sensa2_GetUsbNotification);
SENSA2_CHECK_TYPE(Sensa2_GetEvent);
SENSA2_CHECK_TYPE(Sensa2_GetFfcSize);
SENSA2_CHECK_TYPE(Sensa2_LoadCorrectionImageFile);
SENSA2_CHECK_TYPE(Sensa2_LoadCorrectionImageBuffer);
SENSA2_CHECK_TYPE(Sensa2_ApplyCorrectionToImage);
SENSA2_CHECK_TYPE(Sensa2_AutoTest);
SENSA2_CHECK_TYPE(Sensa2_DownloadFfc);
SENSA2_CHECK_TYPE(Sensa2_UploadFfc);
SENSA2_CHECK_TYPE(Sensa2_SetCustomerKeyLock);
SENSA2_CHECK_TYPE(Sensa2_WriteCustomerZone);
SENSA2_CHECK_TYPE(Sensa2_ReadCustomerZone);
SENSA2_CHECK_TYPE(Sensa2_ReadTemperature);
SENSA2_CHECK_TYPE(Sensa2_SetTemperatureAlert);
SENSA2_CHECK_TYPE(Sensa2_ReadFlashCount);
SENSA2_CHECK_TYPE(Sensa2_GetSoftwareVersion);
SENSA2_CHECK_TYPE(Sensa2_GetComponentVersion);
SENSA2_CHECK_TYPE(Sensa2_SetStatisticsParameters);
SENSA2_CHECK_TYPE(Sensa2_GetStatisticsParameters);
SENSA2_CHECK_TYPE(Sensa2_EnableStatistics);
SENSA2_CHECK_TYPE(Sensa2_GetStatistics);
SENSA2_CHECK_TYPE(Sensa2_CreateLogFile);
SENSA2_CHECK_TYPE(Sensa2_CloseLogFile);
SENSA2_CHECK_TYPE(Sensa2_ActivateLog);
SENSA2_CHECK_TYPE(Sensa2_SetParametersExt);
SENSA2_CHECK_TYPE(Sensa2_GetParametersExt);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorInitialize);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorTerminate);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorArm);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorGetImage);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorClearImageList);
SENSA2_CHECK_TYPE(Sensa2_FfcGeneratorComputeFfc);
SENSA2_CHECK_TYPE(Sensa2_UpgradeDevice);
SENSA2_CHECK_TYPE(Sensa2_GetImageMaskCornerZone);

// ---- The simulation's controls ---------------------------------------------------------------------

SENSA2_EXPORT int Sensa2Sim_Reset(const char* pszScenarioPath)
{
    // The simulation's controls build a Call like the SDK functions, so they leave lines in the
    // same call log between the SDK calls they drive.
    Call call("Sensa2Sim_Reset");
    // A null scenario path is logged as null and reaches Reset as given.
    call.Text("scenario", pszScenarioPath);
    // Controls go through RunControl rather than Run, and no sensor index is looked up for them.
    return Sim().RunControl(call, [&] { return Sim().Reset(call, pszScenarioPath); });
}

SENSA2_EXPORT int Sensa2Sim_Plug(std::int32_t i32Sensor)
{
    Call call("Sensa2Sim_Plug");
    call.Int("sensor", i32Sensor);
    // Plug and Unplug share SetPlugged; only the flag differs.
    return Sim().RunControl(call, [&] { return Sim().SetPlugged(call, i32Sensor, true); });
}

SENSA2_EXPORT int Sensa2Sim_Unplug(std::int32_t i32Sensor)
{
    Call call("Sensa2Sim_Unplug");
    call.Int("sensor", i32Sensor);
    return Sim().RunControl(call, [&] { return Sim().SetPlugged(call, i32Sensor, false); });
}

SENSA2_EXPORT int Sensa2Sim_Expose(std::int32_t i32Sensor)
{
    Call call("Sensa2Sim_Expose");
    call.Int("sensor", i32Sensor);
    // Expose gets only the sensor index that the caller gave; no handle is looked up.
    return Sim().RunControl(call, [&] { return Sim().Expose(call, i32Sensor); });
}

SENSA2_EXPORT int Sensa2Sim_SetExposureDelay(std::int32_t i32Sensor, std::int32_t i32DelayMs)
{
    Call call("Sensa2Sim_SetExposureDelay");
    call.Int("sensor", i32Sensor).Int("ms", i32DelayMs);
    // The delay is a signed millisecond count and is passed on as given.
    return Sim().RunControl(call, [&] { return Sim().SetExposureDelay(call, i32Sensor, i32DelayMs); });
}

SENSA2_EXPORT int Sensa2Sim_PushEvent(std::int32_t i32Sensor, std::int32_t i32Code)
{
    Call call("Sensa2Sim_PushEvent");
    call.Int("sensor", i32Sensor).Int("code", i32Code);
    // The code is passed as given; the header's event codes are 1 to 3.
    return Sim().RunControl(call, [&] { return Sim().PushEvent(call, i32Sensor, i32Code); });
}

SENSA2_EXPORT int Sensa2Sim_FailCall(const char* pszFunction, std::int32_t i32Sensor, std::int32_t i32Count,
                                     const char* pszText)
{
    Call call("Sensa2Sim_FailCall");
    call.Text("function", pszFunction).Int("sensor", i32Sensor).Int("count", i32Count).Text("text", pszText);
    // The rule starts from CallRule's defaults and has each field set from the arguments; its
    // delay stays 0.
    sensa2sim::CallRule rule;
    // A null name becomes the empty string, which is not among the SDK's function names.
    rule.strFunction = pszFunction != nullptr ? pszFunction : "";
    rule.i32Sensor = i32Sensor;
    rule.i32Count = i32Count;
    // A null or empty text is replaced, so a scripted failure always has text. For example,
    // FailCall("Sensa2_OpenDevice", -1, 1, nullptr) gives "simulated failure of
    // Sensa2_OpenDevice".
    rule.strText =
        pszText != nullptr && *pszText != '\0' ? pszText : "simulated failure of " + rule.strFunction;
    // true selects the failure list and false the delay list; AddRule receives a copy of the rule
    // made on this stack.
    return Sim().RunControl(call, [&] { return Sim().AddRule(call, true, rule); });
}

SENSA2_EXPORT int Sensa2Sim_DelayCall(const char* pszFunction, std::int32_t i32Sensor, std::int32_t i32Count,
                                      std::uint32_t u32DelayMs)
{
    Call call("Sensa2Sim_DelayCall");
    // The unsigned delay is logged through Int, so every value from 0 to 4294967295 ms appears as
    // it is.
    call.Text("function", pszFunction).Int("sensor", i32Sensor).Int("count", i32Count).Int("ms", u32DelayMs);
    sensa2sim::CallRule rule;
    rule.strFunction = pszFunction != nullptr ? pszFunction : "";
    rule.i32Sensor = i32Sensor;
    rule.i32Count = i32Count;
    // The failure text stays empty, because a delay rule only waits.
    rule.u32DelayMs = u32DelayMs;
    return Sim().RunControl(call, [&] { return Sim().AddRule(call, false, rule); });
}

SENSA2_EXPORT int Sensa2Sim_ReleaseCalls()
{
    Call call("Sensa2Sim_ReleaseCalls");
    // ReleaseCalls takes no arguments, and the lambda does not pass the Call on.
    return Sim().RunControl(call, [&] { return Sim().ReleaseCalls(); });
}

// The waits and the readers only observe: they leave the call log alone.
SENSA2_EXPORT int Sensa2Sim_WaitArmed(std::int32_t i32Sensor, std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2Sim_WaitArmed");
    // The wait is called directly, not through RunControl, and its Call is never turned into a
    // line.
    const int iResult = Sim().WaitArmed(call, i32Sensor, u32TimeoutMs);
    // The failure text is stored as this thread's last error, so Sensa2_GetLastErrorText still
    // explains a failed wait.
    if (call.Failed())
        sensa2sim::LastError::Set(call.ErrorText());
    return iResult;
}

SENSA2_EXPORT int Sensa2Sim_WaitBlocked(const char* pszFunction, std::int32_t i32Count,
                                        std::uint32_t u32TimeoutMs)
{
    Call call("Sensa2Sim_WaitBlocked");
    // A null function name is passed to WaitBlocked as it is.
    const int iResult = Sim().WaitBlocked(call, pszFunction, i32Count, u32TimeoutMs);
    if (call.Failed())
        sensa2sim::LastError::Set(call.ErrorText());
    return iResult;
}

SENSA2_EXPORT int Sensa2Sim_OpenHandleCount()
{
    // With no Call to hold it, the lifetime guard is created here so the simulation stays alive
    // while the handles are counted.
    const sensa2sim::SimulationLifetime lifetime;
    return Sim().OpenHandleCount();
}

SENSA2_EXPORT int Sensa2Sim_GetCallLog(char* pszBuffer, std::int32_t i32Size)
{
    const sensa2sim::SimulationLifetime lifetime;
    // The log is copied into a local string first, so the buffer is filled from one consistent
    // snapshot.
    const std::string strText = Sim().CallLogText();
    // A null buffer or a size of 0 or less writes nothing, and the call just reports the length.
    if (pszBuffer != nullptr && i32Size > 0)
    {
        // At most size - 1 bytes are copied, leaving room for the NUL: a 100-character log in a
        // 64-byte buffer gives 63 characters.
        const std::size_t nLength = std::min(strText.size(), static_cast<std::size_t>(i32Size) - 1);
        std::memcpy(pszBuffer, strText.data(), nLength);
        pszBuffer[nLength] = '\0';
    }
    // The full length is returned whatever was copied, so a result of size or more means the text
    // was cut, and a second call with result + 1 bytes gets all of it.
    return static_cast<int>(strText.size());
}

SENSA2_EXPORT int Sensa2Sim_ClearCallLog()
{
    const sensa2sim::SimulationLifetime lifetime;
    // This empties the in-memory log; there is no failure path, so the result is always 1.
    Sim().ClearCallLog();
    return 1;
}

// The controls are checked the same way, against the typedefs in sensa2sim/sensa2sim.h.
SENSA2_CHECK_TYPE(Sensa2Sim_Reset);
SENSA2_CHECK_TYPE(Sensa2Sim_Plug);
SENSA2_CHECK_TYPE(Sensa2Sim_Unplug);
SENSA2_CHECK_TYPE(Sensa2Sim_Expose);
SENSA2_CHECK_TYPE(Sensa2Sim_SetExposureDelay);
SENSA2_CHECK_TYPE(Sensa2Sim_PushEvent);
SENSA2_CHECK_TYPE(Sensa2Sim_FailCall);
SENSA2_CHECK_TYPE(Sensa2Sim_DelayCall);
SENSA2_CHECK_TYPE(Sensa2Sim_ReleaseCalls);
SENSA2_CHECK_TYPE(Sensa2Sim_WaitArmed);
SENSA2_CHECK_TYPE(Sensa2Sim_WaitBlocked);
SENSA2_CHECK_TYPE(Sensa2Sim_OpenHandleCount);
SENSA2_CHECK_TYPE(Sensa2Sim_GetCallLog);
SENSA2_CHECK_TYPE(Sensa2Sim_ClearCallLog);
