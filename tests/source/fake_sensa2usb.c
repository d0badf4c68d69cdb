/* A stand-in for the sensor SDK that exports every entry point the binding resolves, for the binding's
 * tests. Built twice: complete, and without Sensa2_UpgradeDevice. Only the last-error text does anything. */
#include <string.h>

#define FAKE_EXPORT __attribute__((visibility("default")))
#define FAKE_ENTRY(name)                                                                                     \
    FAKE_EXPORT int Sensa2_##name(void)                                                                      \
    {                                                                                                        \
        return 1;                                                                                            \
    }

static char gLastError[2048];
static int gUnterminated;

/* The text the next Sensa2_GetLastErrorText gives; with `unterminated` it fills the whole buffer with 'E'
 * and leaves no NUL, as a careless SDK might. */
FAKE_EXPORT void FakeSensa2_SetLastErrorText(const char* text, int unterminated)
{
    strncpy(gLastError, text, sizeof(gLastError) - 1);
    gUnterminated = unterminated;
}

FAKE_EXPORT int Sensa2_GetLastErrorText(char* buffer, int size)
{
    if (buffer == NULL || size <= 0)
        return 0;
    if (gUnterminated)
    {
        memset(buffer, 'E', (size_t)size);
        return 1;
    }
    /* Cut at the buffer's end, as the SDK does. */
    strncpy(buffer, gLastError, (size_t)size - 1);
    buffer[size - 1] = '\0';
    return 1;
}

FAKE_ENTRY(InitLib)
FAKE_ENTRY(TerminateLib)
FAKE_ENTRY(SearchDevices)
FAKE_ENTRY(GetDeviceInfo)
FAKE_ENTRY(GetSensorType)
FAKE_ENTRY(GetImageInfos)
FAKE_ENTRY(OpenDevice)
FAKE_ENTRY(CloseDevice)
FAKE_ENTRY(GetSensorInfo)
FAKE_ENTRY(SetSensorInfo)
FAKE_ENTRY(GetStatus)
FAKE_ENTRY(GetParameters)
FAKE_ENTRY(SetParameters)
FAKE_ENTRY(ArmDevice)
FAKE_ENTRY(DisarmDevice)
FAKE_ENTRY(WaitForImage)
FAKE_ENTRY(GetImageFileSize)
FAKE_ENTRY(GetContextualDatasSize)
FAKE_ENTRY(GetImageFile)
FAKE_ENTRY(GetLastError)
FAKE_ENTRY(GetUsbNotification)
FAKE_ENTRY(GetEvent)
FAKE_ENTRY(GetFfcSize)
FAKE_ENTRY(LoadCorrectionImageFile)
FAKE_ENTRY(LoadCorrectionImageBuffer)
FAKE_ENTRY(ApplyCorrectionToImage)
FAKE_ENTRY(AutoTest)
FAKE_ENTRY(DownloadFfc)
FAKE_ENTRY(UploadFfc)
FAKE_ENTRY(SetCustomerKeyLock)
FAKE_ENTRY(WriteCustomerZone)
FAKE_ENTRY(ReadCustomerZone)
FAKE_ENTRY(ReadTemperature)
FAKE_ENTRY(SetTemperatureAlert)
FAKE_ENTRY(ReadFlashCount)
FAKE_ENTRY(GetSoftwareVersion)
FAKE_ENTRY(GetComponentVersion)
FAKE_ENTRY(SetStatisticsParameters)
FAKE_ENTRY(GetStatisticsParameters)
FAKE_ENTRY(EnableStatistics)
FAKE_ENTRY(GetStatistics)
FAKE_ENTRY(CreateLogFile)
FAKE_ENTRY(CloseLogFile)
FAKE_ENTRY(ActivateLog)
FAKE_ENTRY(SetParametersExt)
FAKE_ENTRY(GetParametersExt)
FAKE_ENTRY(FfcGeneratorInitialize)
FAKE_ENTRY(FfcGeneratorTerminate)
FAKE_ENTRY(FfcGeneratorArm)
FAKE_ENTRY(FfcGeneratorGetImage)
FAKE_ENTRY(FfcGeneratorClearImageList)
FAKE_ENTRY(FfcGeneratorComputeFfc)
#ifndef FAKE_SENSA2_WITHOUT_UPGRADE_DEVICE
FAKE_ENTRY(UpgradeDevice)
#endif
FAKE_ENTRY(GetImageMaskCornerZone)
