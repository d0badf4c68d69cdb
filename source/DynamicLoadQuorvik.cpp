// The run-time binding of the sensor SDK "sensa2usb": the library and every entry point resolved by name.
#include "source/DynamicLoadQuorvik.h"

#include "logging/Log.h"
#include "platform/DynamicLibrary.h"
#include "platform/LocalPath.h"
#include "source/CAddWindowsLibraryPath.h"

#include <type_traits>

DynamicLoadQuorvik* gpDynamicLoadQuorvik = nullptr;

// Load and CleanInstances both walk this one list, so an entry point added as a member but not
// listed here is never resolved and never cleared; each name must match the library's exported
// symbol exactly.
template <typename F> void DynamicLoadQuorvik::ForEachEntryPoint(F&& f)
{
    f("Sensa2_InitLib", m_Sensa2_InitLib);
    f("Sensa2_TerminateLib", m_Sensa2_TerminateLib);
    f("Sensa2_SearchDevices", m_Sensa2_SearchDevices);
    f("Sensa2_GetDeviceInfo", m_Sensa2_GetDeviceInfo);
    f("Sensa2_GetSensorType", m_Sensa2_GetSensorType);
    f("Sensa2_GetImageInfos", m_Sensa2_GetImageInfos);
    f("Sensa2_OpenDevice", m_Sensa2_OpenDevice);
    f("Sensa2_CloseDevice", m_Sensa2_CloseDevice);
    f("Sensa2_GetSensorInfo", m_Sensa2_GetSensorInfo);
    f("Sensa2_SetSensorInfo", m_Sensa2_SetSensorInfo);
    f("Sensa2_GetStatus", m_Sensa2_GetStatus);
    f("Sensa2_GetParameters", m_Sensa2_GetParameters);
    f("Sensa2_SetParameters", m_Sensa2_SetParameters);
    f("Sensa2_ArmDevice", m_Sensa2_ArmDevice);
    f("Sensa2_DisarmDevice", m_Sensa2_DisarmDevice);
    f("Sensa2_WaitForImage", m_Sensa2_WaitForImage);
    f("Sensa2_GetImageFileSize", m_Sensa2_GetImageFileSize);
    f("Sensa2_GetContextualDatasSize", m_Sensa2_GetContextualDatasSize);
    f("Sensa2_GetImageFile", m_Sensa2_GetImageFile);
    f("Sensa2_GetLastError", m_Sensa2_GetLastError);
    f("Sensa2_GetLastErrorText", m_Sensa2_GetLastErrorText);
    f("Sensa2_GetUsbNotification", m_Sensa2_GetUsbNotification);
    f("Sensa2_GetEvent", m_Sensa2_GetEvent);
    f("Sensa2_GetFfcSize", m_Sensa2_GetFfcSize);
    f("Sensa2_LoadCorrectionImageFile", m_Sensa2_LoadCorrectionImageFile);
    f("Sensa2_LoadCorrectionImageBuffer", m_Sensa2_LoadCorrectionImageBuffer);
    f("Sensa2_ApplyCorrectionToImage", m_Sensa2_ApplyCorrectionToImage);
    f("Sensa2_AutoTest", m_Sensa2_AutoTest);
    f("Sensa2_DownloadFfc", m_Sensa2_DownloadFfc);
    f("Sensa2_UploadFfc", m_Sensa2_UploadFfc);
    f("Sensa2_SetCustomerKeyLock", m_Sensa2_SetCustomerKeyLock);
    f("Sensa2_WriteCustomerZone", m_Sensa2_WriteCustomerZone);
    f("Sensa2_ReadCustomerZone", m_Sensa2_ReadCustomerZone);
    f("Sensa2_ReadTemperature", m_Sensa2_ReadTemperature);
    f("Sensa2_SetTemperatureAlert", m_Sensa2_SetTemperatureAlert);
    f("Sensa2_ReadFlashCount", m_Sensa2_ReadFlashCount);
    f("Sensa2_GetSoftwareVersion", m_Sensa2_GetSoftwareVersion);
    f("Sensa2_GetComponentVersion", m_Sensa2_GetComponentVersion);
    f("Sensa2_SetStatisticsParameters", m_Sensa2_SetStatisticsParameters);
    f("Sensa2_GetStatisticsParameters", m_Sensa2_GetStatisticsParameters);
    f("Sensa2_EnableStatistics", m_Sensa2_EnableStatistics);
    f("Sensa2_GetStatistics", m_Sensa2_GetStatistics);
    f("Sensa2_CreateLogFile", m_Sensa2_CreateLogFile);
    f("Sensa2_CloseLogFile", m_Sensa2_CloseLogFile);
    f("Sensa2_ActivateLog", m_Sensa2_ActivateLog);
    f("Sensa2_SetParametersExt", m_Sensa2_SetParametersExt);
    f("Sensa2_GetParametersExt", m_Sensa2_GetParametersExt);
    f("Sensa2_FfcGeneratorInitialize", m_Sensa2_FfcGeneratorInitialize);
    f("Sensa2_FfcGeneratorTerminate", m_Sensa2_FfcGeneratorTerminate);
    f("Sensa2_FfcGeneratorArm", m_Sensa2_FfcGeneratorArm);
    f("Sensa2_FfcGeneratorGetImage", m_Sensa2_FfcGeneratorGetImage);
    f("Sensa2_FfcGeneratorClearImageList", m_Sensa2_FfcGeneratorClearImageList);
    f("Sensa2_FfcGeneratorComputeFfc", m_Sensa2_FfcGeneratorComputeFfc);
    f("Sensa2_UpgradeDevice", m_Sensa2_UpgradeDevice);
    f("Sensa2_GetImageMaskCornerZone", m_Sensa2_GetImageMaskCornerZone);
}

DynamicLoadQuorvik::~DynamicLoadQuorvik()
{
    // Unloads the library if it is still loaded, so deleting the binding releases the handle.
    Close();
}

bool DynamicLoadQuorvik::Load(const QString& folder)
{
    // Reloading first releases the old handle and nulls every entry point, so a failed load below
    // never leaves pointers into the previous library.
    if (IsLoaded())
        Close();

    // Keeps the SDK's folder as the library directory while its dependencies are loaded.
    const CAddWindowsLibraryPath libraryPath(folder);

    QString path = folder;
    // Backslashes become slashes, and a slash is added only when missing: C:\sdk gives
    // C:/sdk/libsensa2usb.so, and /opt/sdk/ gives /opt/sdk/libsensa2usb.so.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("libsensa2usb.so");
    const std::string localPath = platform::ToLocalPath(path);
    logs::logger()->Info("DynamicLoad{}::Load {}", GetDeviceTwainName(), localPath);

    // On failure the handle stays null, and every entry point is already null, either from its
    // default or from the Close above.
    m_pLibrary = platform::LoadLibraryByPath(localPath);
    if (m_pLibrary == nullptr)
    {
        logs::logger()->Error("DynamicLoad{}::Load m_pLibrary->load()", GetDeviceTwainName());
        // The loader's own reason follows the generic failure line.
        logs::logger()->Error("DynamicLoad{}::Load {}", GetDeviceTwainName(), platform::LastLibraryError());
        return false;
    }

    // Every name is resolved before any is tested, so the log names all that are missing.
    bool bAllResolved = true;
    ForEachEntryPoint(
        [this, &bAllResolved](const char* name, auto& member)
        {
            // The member arrives as a reference, so decltype yields a reference type; std::decay_t
            // strips it to the member's own function-pointer type for the cast from the untyped
            // symbol address.
            member =
                reinterpret_cast<std::decay_t<decltype(member)>>(platform::GetProcAddress(m_pLibrary, name));
            if (member == nullptr)
            {
                bAllResolved = false;
                logs::logger()->Error("DynamicLoad{}::Load missing {}", GetDeviceTwainName(), name);
            }
        });
    if (!bAllResolved)
    {
        logs::logger()->Error("DynamicLoad{}::Load m_pLibrary->resolve()", GetDeviceTwainName());
        // Close also unloads and nulls the entry points that did resolve, so the binding is either
        // complete or entirely empty, never partly resolved.
        Close();
        return false;
    }
    return true;
}

bool DynamicLoadQuorvik::Close()
{
    if (!IsLoaded())
        return true;
    // Until CleanInstances below, the entry points still hold addresses inside the freed library;
    // Close runs only while no source instance exists, so nothing calls them in between.
    platform::FreeLibrary(m_pLibrary);
    m_pLibrary = nullptr;
    CleanInstances();
    // Always true, whether or not a library was loaded.
    return true;
}

void DynamicLoadQuorvik::CleanInstances()
{
    // The generic lambda binds each member with its own type and assigns null, walking the same
    // list as Load.
    ForEachEntryPoint([](const char*, auto& member) { member = nullptr; });
}

const QString GetTwainName()
{
    QString word = QStringLiteral("quorvik");
    // The first letter is raised only when it is lower case: "quorvik" gives "Quorvik"; the arg
    // call inserts the word unchanged.
    if (word.at(0).isLower())
        word[0] = word.at(0).toUpper();
    return QStringLiteral("%1").arg(word);
}

const std::string GetDeviceTwainName()
{
    // The word is converted to the local 8-bit encoding and given the suffix: "Quorvik" becomes
    // "QuorvikDevice".
    return GetTwainName().toLocal8Bit().toStdString() + "Device";
}
