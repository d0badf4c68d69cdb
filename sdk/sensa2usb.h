// The sensa2usb sensor SDK's interface: its records, codes, and the types of its C entry points.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function returns 1 for success (Sensa2_GetImageMaskCornerZone: any non-zero value) and
// otherwise leaves a text for Sensa2_GetLastErrorText on the calling thread.
constexpr int SENSA2_SUCCESS = 1;
constexpr int SENSA2_FAILURE = 0;

// Timeout of Sensa2_WaitForImage and Sensa2_GetEvent that never runs out.
constexpr std::uint32_t SENSA2_INFINITE = 0xFFFFFFFFu;

// Sensa2_SearchDevices flags: look on every kind of port the SDK knows.
constexpr std::uint32_t SENSA2_SEARCH_ALL = 0x1FFu;

// Identifier of the dose-optimisation value for Sensa2_GetParametersExt and Sensa2_SetParametersExt.
constexpr std::int32_t SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION = 6;

// Bytes of the identification that Sensa2_GetImageInfos gives; the serial number is made of them.
constexpr int SENSA2_IDENTIFICATION_SIZE = 4;

// Size of the buffer that Sensa2_GetLastErrorText fills in every caller.
constexpr int SENSA2_LAST_ERROR_TEXT_SIZE = 512;

// Codes that Sensa2_GetEvent gives.
constexpr std::int32_t SENSA2_EVENT_XRAY_DETECTED = 1;
constexpr std::int32_t SENSA2_EVENT_MAX_TEMPERATURE_ALERT = 2;
constexpr std::int32_t SENSA2_EVENT_TEMPERATURE_BELOW_MAX = 3;

// Sensor model; the value stands at byte 296 of Sensa2_DEVICE_INFO.
enum class tSensorType : std::int32_t
{
    Unknown = 0,
    Size2 = 5, // the larger sensor, 900 mm2
    Size1 = 6, // the smaller sensor, 600 mm2
};

// Which of the two flat-field images stored in the sensor's flash Sensa2_DownloadFfc reads.
enum class tSensa2FfcLocation : std::int32_t
{
    Location0 = 0,
    Location1 = 1,
};

// One sensor found by Sensa2_SearchDevices: a NUL-ended text that names it to the SDK.
constexpr std::size_t SENSA2_DEVICE_ENTRY_SIZE = 260;
typedef char Sensa2_DEVICE_ENTRY[SENSA2_DEVICE_ENTRY_SIZE];

struct Sensa2_DEVICE_INFO
{
    char szName[64];            // NUL-ended model name
    char szSerialNumber[32];    // the identification bytes as text, two hexadecimal digits each
    char szFirmwareVersion[32]; // NUL-ended
    char szEntry[128];          // the search entry, cut to fit
    std::uint8_t u8Identification[SENSA2_IDENTIFICATION_SIZE];
    std::uint16_t u16Width; // full-resolution image size in pixels
    std::uint16_t u16Height;
    std::uint8_t u8Reserved[32];
    tSensorType eSensorType; // byte 296
    std::uint32_t u32Reserved;
};
static_assert(sizeof(Sensa2_DEVICE_INFO) == 304, "device information is 304 bytes");
static_assert(offsetof(Sensa2_DEVICE_INFO, szName) == 0, "name at byte 0");
static_assert(offsetof(Sensa2_DEVICE_INFO, eSensorType) == 296, "sensor type at byte 296");

// What Sensa2_GetSensorInfo fills; callers reserve 96 bytes for it.
struct Sensa2_SENSOR_INFO
{
    char szModel[16];        // NUL-ended
    tSensorType eSensorType; // byte 16
    std::uint32_t u32FirmwareVersion;
    std::uint16_t u16Width;        // byte 24: current image width, with the binning applied
    std::uint16_t u16Height;       // byte 26
    std::uint16_t u16PixelPitchUm; // pixel pitch of the current image, micrometres
    std::uint16_t u16BitDepth;     // significant bits of each 16-bit sample
    std::uint8_t u8Reserved[64];
};
static_assert(sizeof(Sensa2_SENSOR_INFO) == 96, "sensor information is 96 bytes");
static_assert(offsetof(Sensa2_SENSOR_INFO, u16Width) == 24, "width at byte 24");
static_assert(offsetof(Sensa2_SENSOR_INFO, u16Height) == 26, "height at byte 26");

// A sensor's acquisition parameters, exchanged whole by Sensa2_GetParameters and Sensa2_SetParameters.
// DoseOptimization travels separately as the extended parameter 6.
struct _tDeviceParameters
{
    std::int32_t IntegrationMode;        // 0, 1 or 2
    std::int32_t IntegrationTime;        // milliseconds
    std::int32_t Binning;                // 0 none, 1 binning 2 x 2 (halves width and height)
    std::int32_t TriggerMode;            // 0 or 1
    std::int32_t XvisDetectionThreshold; // millivolts
    std::int32_t ChainOffsetSelection;   // 0 computed, 1 manual
    std::int32_t ManualChainOffset;      // millivolts, used when ChainOffsetSelection is 1
    std::int32_t AutoRearm;              // 0 or 1
    std::int32_t Gain;                   // 0 to 7
    std::int32_t Param9;
    std::int32_t Param10;
    std::int32_t Param11;
    std::int32_t Param12;
    std::int32_t Param13;
    std::int32_t Param14;
    std::int32_t Param15;
    std::int32_t Param16;
    std::int32_t DoseOptimization; // 0 low dose, 1 extended dose
};
static_assert(sizeof(_tDeviceParameters) == 72, "eighteen 32-bit fields without gaps");
static_assert(offsetof(_tDeviceParameters, DoseOptimization) == 68, "DoseOptimization is field 17");

// Handles are opaque: never null for an open sensor, never dereferenced by the caller.
typedef void* SENSA2_HANDLE;

// Entry points, in the order a binding resolves them. The pointer type of each function is its
// name with the prefix "t": tSensa2_InitLib for Sensa2_InitLib.
extern "C"
{
    typedef int (*tSensa2_InitLib)(std::int32_t i32Flags);
    typedef int (*tSensa2_TerminateLib)();
    // In: *pi32Count is the capacity of pEntries. Out: the number of entries filled.
    typedef int (*tSensa2_SearchDevices)(Sensa2_DEVICE_ENTRY* pEntries, std::int32_t* pi32Count,
                                         std::uint32_t u32Flags);
    typedef int (*tSensa2_GetDeviceInfo)(const char* pszEntry, Sensa2_DEVICE_INFO* pInfo);
    typedef int (*tSensa2_GetSensorType)(const char* pszEntry, tSensorType* peSensorType);
    typedef int (*tSensa2_GetImageInfos)(SENSA2_HANDLE hDevice, char* pIdentification, std::int32_t i32IdSize,
                                         std::uint16_t* pu16Width, std::uint16_t* pu16Height);
    typedef int (*tSensa2_OpenDevice)(const char* pszEntry, SENSA2_HANDLE* phDevice, std::int32_t i32Mode);
    typedef int (*tSensa2_CloseDevice)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_GetSensorInfo)(SENSA2_HANDLE hDevice, Sensa2_SENSOR_INFO* pInfo);
    typedef int (*tSensa2_SetSensorInfo)(SENSA2_HANDLE hDevice, const Sensa2_SENSOR_INFO* pInfo);
    typedef int (*tSensa2_GetStatus)(SENSA2_HANDLE hDevice, std::int32_t* pi32Status);
    typedef int (*tSensa2_GetParameters)(SENSA2_HANDLE hDevice, _tDeviceParameters* pParameters);
    typedef int (*tSensa2_SetParameters)(SENSA2_HANDLE hDevice, const _tDeviceParameters* pParameters);
    typedef int (*tSensa2_ArmDevice)(SENSA2_HANDLE hDevice, std::int32_t i32Mode);
    typedef int (*tSensa2_DisarmDevice)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_WaitForImage)(SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs);
    typedef int (*tSensa2_GetImageFileSize)(SENSA2_HANDLE hDevice, std::int32_t* pi32Size);
    typedef int (*tSensa2_GetContextualDatasSize)(SENSA2_HANDLE hDevice, std::int32_t* pi32Size);
    // Writes width x height 16-bit samples; the last two arguments are 0 (raw samples, no header).
    typedef int (*tSensa2_GetImageFile)(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size,
                                        std::int32_t i32Format, std::int32_t i32Options);
    typedef int (*tSensa2_GetLastError)(std::int32_t* pi32Error);
    typedef int (*tSensa2_GetLastErrorText)(char* pszBuffer, std::int32_t i32Size);
    typedef int (*tSensa2_GetUsbNotification)(std::int32_t* pi32Notification, std::uint32_t u32TimeoutMs);
    typedef int (*tSensa2_GetEvent)(SENSA2_HANDLE hDevice, std::int32_t* pi32Code,
                                    std::uint32_t u32TimeoutMs);
    typedef int (*tSensa2_GetFfcSize)(SENSA2_HANDLE hDevice, std::int32_t* pi32Size);
    typedef int (*tSensa2_LoadCorrectionImageFile)(SENSA2_HANDLE hDevice, const char* pszPath);
    typedef int (*tSensa2_LoadCorrectionImageBuffer)(SENSA2_HANDLE hDevice, const void* pBuffer,
                                                     std::int32_t i32Size);
    typedef int (*tSensa2_ApplyCorrectionToImage)(SENSA2_HANDLE hDevice, void* pImage, std::int32_t i32Size);
    typedef int (*tSensa2_AutoTest)(SENSA2_HANDLE hDevice, std::int32_t* pi32Result);
    typedef int (*tSensa2_DownloadFfc)(SENSA2_HANDLE hDevice, tSensa2FfcLocation eLocation, void* pBuffer,
                                       std::int32_t i32Size);
    typedef int (*tSensa2_UploadFfc)(SENSA2_HANDLE hDevice, tSensa2FfcLocation eLocation, const void* pBuffer,
                                     std::int32_t i32Size);
    typedef int (*tSensa2_SetCustomerKeyLock)(SENSA2_HANDLE hDevice, const char* pszKey);
    typedef int (*tSensa2_WriteCustomerZone)(SENSA2_HANDLE hDevice, const void* pBuffer,
                                             std::int32_t i32Size);
    typedef int (*tSensa2_ReadCustomerZone)(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size);
    typedef int (*tSensa2_ReadTemperature)(SENSA2_HANDLE hDevice, std::int32_t* pi32TenthsCelsius);
    typedef int (*tSensa2_SetTemperatureAlert)(SENSA2_HANDLE hDevice, std::int32_t i32TenthsCelsius);
    typedef int (*tSensa2_ReadFlashCount)(SENSA2_HANDLE hDevice, std::uint32_t* pu32Count);
    typedef int (*tSensa2_GetSoftwareVersion)(char* pszBuffer, std::int32_t i32Size);
    typedef int (*tSensa2_GetComponentVersion)(SENSA2_HANDLE hDevice, std::int32_t i32Component,
                                               char* pszBuffer, std::int32_t i32Size);
    typedef int (*tSensa2_SetStatisticsParameters)(SENSA2_HANDLE hDevice, const void* pParameters,
                                                   std::int32_t i32Size);
    typedef int (*tSensa2_GetStatisticsParameters)(SENSA2_HANDLE hDevice, void* pParameters,
                                                   std::int32_t i32Size);
    typedef int (*tSensa2_EnableStatistics)(SENSA2_HANDLE hDevice, std::int32_t i32Enable);
    typedef int (*tSensa2_GetStatistics)(SENSA2_HANDLE hDevice, void* pStatistics, std::int32_t i32Size);
    typedef int (*tSensa2_CreateLogFile)(const char* pszPath);
    typedef int (*tSensa2_CloseLogFile)();
    typedef int (*tSensa2_ActivateLog)(std::int32_t i32Level);
    typedef int (*tSensa2_SetParametersExt)(SENSA2_HANDLE hDevice, std::int32_t i32Id,
                                            std::uint32_t u32Value);
    typedef int (*tSensa2_GetParametersExt)(SENSA2_HANDLE hDevice, std::int32_t i32Id,
                                            std::uint32_t* pu32Value);
    typedef int (*tSensa2_FfcGeneratorInitialize)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_FfcGeneratorTerminate)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_FfcGeneratorArm)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_FfcGeneratorGetImage)(SENSA2_HANDLE hDevice, std::uint32_t u32TimeoutMs);
    typedef int (*tSensa2_FfcGeneratorClearImageList)(SENSA2_HANDLE hDevice);
    typedef int (*tSensa2_FfcGeneratorComputeFfc)(SENSA2_HANDLE hDevice, void* pBuffer, std::int32_t i32Size);
    typedef int (*tSensa2_UpgradeDevice)(SENSA2_HANDLE hDevice, const char* pszFirmwarePath);
    // Fills width x height samples: i32InsideValue for the active area, 0 in its cut corners.
    typedef int (*tSensa2_GetImageMaskCornerZone)(std::int32_t i32Width, std::int32_t i32Height,
                                                  std::uint16_t* pu16Mask, std::int32_t i32InsideValue);
}
