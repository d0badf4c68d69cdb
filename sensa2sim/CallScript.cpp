// Scripted failures and delays of the simulated SDK's functions.
#include "sensa2sim/CallScript.h"

#include <algorithm>
#include <iterator>

namespace sensa2sim
{
namespace
{
const char* const kSdkFunctions[] = {
    "Sensa2_InitLib",
    "Sensa2_TerminateLib",
    "Sensa2_SearchDevices",
    "Sensa2_GetDeviceInfo",
    "Sensa2_GetSensorType",
    "Sensa2_GetImageInfos",
    "Sensa2_OpenDevice",
    "Sensa2_CloseDevice",
    "Sensa2_GetSensorInfo",
    "Sensa2_SetSensorInfo",
    "Sensa2_GetStatus",
    "Sensa2_GetParameters",
    "Sensa2_SetParameters",
    "Sensa2_ArmDevice",
    "Sensa2_DisarmDevice",
    "Sensa2_WaitForImage",
    "Sensa2_GetImageFileSize",
    "Sensa2_GetContextualDatasSize",
    "Sensa2_GetImageFile",
    "Sensa2_GetLastError",
    "Sensa2_GetLastErrorText",
    "Sensa2_GetUsbNotification",
    "Sensa2_GetEvent",
    "Sensa2_GetFfcSize",
    "Sensa2_LoadCorrectionImageFile",
    "Sensa2_LoadCorrectionImageBuffer",
    "Sensa2_ApplyCorrectionToImage",
    "Sensa2_AutoTest",
    "Sensa2_DownloadFfc",
    "Sensa2_UploadFfc",
    "Sensa2_SetCustomerKeyLock",
    "Sensa2_WriteCustomerZone",
    "Sensa2_ReadCustomerZone",
    "Sensa2_ReadTemperature",
    "Sensa2_SetTemperatureAlert",
    "Sensa2_ReadFlashCount",
    "Sensa2_GetSoftwareVersion",
    "Sensa2_GetComponentVersion",
    "Sensa2_SetStatisticsParameters",
    "Sensa2_GetStatisticsParameters",
    "Sensa2_EnableStatistics",
    "Sensa2_GetStatistics",
    "Sensa2_CreateLogFile",
    "Sensa2_CloseLogFile",
    "Sensa2_ActivateLog",
    "Sensa2_SetParametersExt",
    "Sensa2_GetParametersExt",
    "Sensa2_FfcGeneratorInitialize",
    "Sensa2_FfcGeneratorTerminate",
    "Sensa2_FfcGeneratorArm",
    "Sensa2_FfcGeneratorGetImage",
    "Sensa2_FfcGeneratorClearImageList",
    "Sensa2_FfcGeneratorComputeFfc",
    "Sensa2_UpgradeDevice",
    "Sensa2_GetImageMaskCornerZone",
};
// Keeps the list in step with the count that CallScript.h gives; adding or removing a name without
// changing this count stops the build.
static_assert(std::size(kSdkFunctions) == 55, "the SDK has 55 functions");
} // namespace

// A linear search with an exact, case-sensitive match, so "sensa2_initlib" or a name with extra
// spaces is rejected.
bool CallScript::IsSdkFunction(const std::string& strFunction)
{
    return std::find(std::begin(kSdkFunctions), std::end(kSdkFunctions), strFunction) !=
           std::end(kSdkFunctions);
}

// Drops every pending failure and delay, including rules that would have applied to every call.
void CallScript::Clear()
{
    m_vecFailures.clear();
    m_vecDelays.clear();
}

// Rules are checked in the order they were added, and the first match wins. A rule matches when
// its name is equal and its sensor is -1 or equal to the call's sensor. For example, with a
// failure for sensor 0 added before one for any sensor, a call on sensor 1 takes the second rule,
// and a call on sensor 0 takes the first.
std::optional<CallRule> CallScript::Take(std::vector<CallRule>& vecRules, const std::string& strFunction,
                                         std::int32_t i32Sensor)
{
    for (auto it = vecRules.begin(); it != vecRules.end(); ++it)
    {
        if (it->strFunction != strFunction || (it->i32Sensor != -1 && it->i32Sensor != i32Sensor))
            continue;
        // The rule is copied before it can be erased, because erase frees the element that it
        // refers to.
        CallRule rule = *it;
        // Only a positive count goes down, and the rule is removed when it reaches 0: a count of 2
        // fails two calls. A count of 0 or below never changes, so that rule matches every later
        // call until Clear.
        if (it->i32Count > 0 && --it->i32Count == 0)
            vecRules.erase(it);
        // Returning at once after erase keeps the loop from stepping an iterator that erase has
        // made invalid.
        return rule;
    }
    return std::nullopt;
}

bool CallScript::TakeFailure(const std::string& strFunction, std::int32_t i32Sensor, std::string& strText)
{
    const std::optional<CallRule> rule = Take(m_vecFailures, strFunction, i32Sensor);
    if (!rule)
        return false;
    // The caller's text changes only when a rule matched; otherwise it keeps what it had.
    strText = rule->strText;
    return true;
}

std::uint32_t CallScript::TakeDelay(const std::string& strFunction, std::int32_t i32Sensor)
{
    const std::optional<CallRule> rule = Take(m_vecDelays, strFunction, i32Sensor);
    // When no delay rule matches, the delay is 0 ms.
    return rule ? rule->u32DelayMs : 0;
}

} // namespace sensa2sim
