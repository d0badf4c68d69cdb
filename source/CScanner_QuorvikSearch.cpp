// CScanner_Quorvik: the search, opening and configuration of the connected sensors.
#include "source/CScanner_Quorvik.h"

#include "logging/Log.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikDevice.h"
#include "source/QuorvikException.h"

#include <QThread>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace
{
// A search finds nothing: it is repeated, one second apart, up to this many searches in all.
constexpr int kSearchCount = 6;
// The search flags of every port kind the SDK knows.
constexpr std::uint32_t kSearchAllPorts = 0x1FF;
// Bytes of identification that make a sensor's serial number.
constexpr int kIdentificationSize = 4;
// The extended parameter that carries DoseOptimization.
constexpr int kParameterExtDoseOptimization = 6;

using logs::logger;
} // namespace

// Gives true only when at least one found sensor was opened and configured. It refuses while a
// scan thread runs and releases every open sensor first. It then searches and passes each entry to
// AddDevice. On any thrown failure it releases all sensors again, so false always leaves
// m_vecDevices empty.
bool CScanner_Quorvik::updateDevicesList()
{
    logger()->Info("Enter CScanner_Quorvik::updateDevicesList");
    // Releasing a sensor while its acquisition thread runs would pull the handle from under it; the
    // source cancels the scan on every way out of the enabled states, so this is a wrong sequence.
    if (AnyAcquisitionThreadRunning())
    {
        logger()->Error("CScanner_Quorvik::updateDevicesList an acquisition thread still runs: no search");
        logger()->Info("Leave CScanner_Quorvik::updateDevicesList bret={}", false);
        return false;
    }
    // Each search starts from an empty list, so enabling again does not append the sensors of an
    // earlier search a second time.
    CloseQuorvikDevices();

    bool bRet = true;
    try
    {
        if (gpDynamicLoadQuorvik == nullptr || !gpDynamicLoadQuorvik->IsLoaded())
            throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", false,
                                   "the SDK is not loaded");

        // One row of 260 bytes per entry. Zero-filled so that rows the SDK does not write read as
        // empty strings.
        char entries[kMaxDevices][260] = {};
        int nCount = 0;
        for (int nSearch = 1;; ++nSearch)
        {
            // nCount is in-out: the SDK reads it as the room given and overwrites it with the
            // count found, so it is reset before every search.
            nCount = kMaxDevices;
            if (gpDynamicLoadQuorvik->m_Sensa2_SearchDevices(entries, &nCount, kSearchAllPorts) != 1)
                throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", true,
                                       "calling Sensa2_SearchDevices");
            // With no sensor attached, searches 1 to 6 run with a one-second sleep after each of
            // the first five, about five seconds in all. The loop then leaves with nCount 0.
            if (nCount > 0 || nSearch == kSearchCount)
                break;
            QThread::sleep(1);
        }
        // Covers zero and any negative count. The user sees the message box, and the throw lands
        // in the catch below, which returns false.
        if (nCount <= 0)
        {
            DisplayMessageBoxCheckQtApp(_tErrorType::Error, GetTwainName() + " Twain: No sensor detected.");
            throw QuorvikException("CScanner_Quorvik::updateDevicesList error Sensa2_SearchDevices:", false,
                                   "No devices found");
        }
        logger()->Info("CScanner_Quorvik::updateDevicesList found {} Device(s)", nCount);
        // The SDK was given room for kMaxDevices entries; a larger count names entries it never wrote.
        if (nCount > kMaxDevices)
        {
            logger()->Warn("CScanner_Quorvik::updateDevicesList only the first {} devices are used",
                           kMaxDevices);
            nCount = kMaxDevices;
        }

        for (int i = 0; i < nCount; ++i)
        {
            // Forces a terminator into each row's last byte, so an entry written to the end of its
            // row is still read within it.
            entries[i][sizeof(entries[i]) - 1] = '\0';
            AddDevice(entries[i]);
        }

        // AddDevice skips a sensor that fails to open or configure without throwing, so all found
        // sensors may have been skipped.
        if (m_vecDevices.empty())
            throw QuorvikException("CScanner_Quorvik::updateDevicesList Error during device setting", false,
                                   "");
    }
    catch (const QuorvikException& error)
    {
        logger()->Error("CScanner_Quorvik::updateDevicesList: {} ", error.GetErrorText());
        // Also releases the sensors added before a failure in a later AddDevice, so no partial set
        // survives a failed search.
        CloseQuorvikDevices();
        bRet = false;
    }
    logger()->Info("Leave CScanner_Quorvik::updateDevicesList bret={}", bRet);
    return bRet;
}

// Opens and configures one search entry and appends it to m_vecDevices. A failing device-info read
// throws and ends the whole search. Every later failure only logs and leaves this sensor out of
// the list.
void CScanner_Quorvik::AddDevice(const char* pszEntry)
{
    // Its texts say updateDevicesList, the search it was split from, on purpose.
    DynamicLoadQuorvik& sdk = *gpDynamicLoadQuorvik;

    Sensa2_DEVICE_INFO info{};
    if (sdk.m_Sensa2_GetDeviceInfo(pszEntry, &info) != 1)
        throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", true,
                               "calling Sensa2_GetDeviceInfo");
    const std::string strName = GetSensa2DeviceName(info);

    void* hDevice = nullptr;
    // A call that reports success but gives no handle counts as a failure too.
    if (sdk.m_Sensa2_OpenDevice(pszEntry, &hDevice, 0) != 1 || hDevice == nullptr)
    {
        logger()->Error("CScanner_Quorvik::updateDevicesList Error calling Sensa2_OpenDevice: for Device {} ",
                        strName);
        return;
    }
    logger()->Info("CScanner_Quorvik::updateDevicesList Device open {} ", strName);

    char id[kIdentificationSize] = {};
    std::uint16_t u16Width = 0;
    std::uint16_t u16Height = 0;
    if (sdk.m_Sensa2_GetImageInfos(hDevice, id, kIdentificationSize, &u16Width, &u16Height) != 1)
    {
        logger()->Error(
            "CScanner_Quorvik::updateDevicesList Error calling Sensa2_GetImageInfos: for Device {} ",
            strName);
        // No device object owns the handle yet, so it is closed here directly. A failed close is
        // only logged.
        if (sdk.m_Sensa2_CloseDevice(hDevice) != 1)
            logger()->Error(
                "{}", QuorvikException("CScanner_Quorvik::updateDevicesList error: " + strName, true, "")
                          .GetErrorText());
        return;
    }

    // From here the object holds the handle. Each failure path below hands the object to
    // ReleaseDevice instead of closing the handle itself.
    auto pDevice =
        std::make_unique<QuorvikDevice>(hDevice, info, id, kIdentificationSize, u16Width, u16Height);
    pDevice->SetNotifications(m_pNotifications);
    pDevice->SetScan(m_pScan);

    // The sensor's own parameter file, else the default file, else what the sensor holds.
    _tDeviceParameters parameters{};
    if (!pDevice->LoadParameters(parameters))
    {
        std::uint32_t u32Dose = 0;
        // DoseOptimization is not in the main parameter block, so it is read separately as
        // extended parameter 6. Both reads must succeed before the values are used.
        if (sdk.m_Sensa2_GetParameters(hDevice, &parameters) != 1 ||
            sdk.m_Sensa2_GetParametersExt(hDevice, kParameterExtDoseOptimization, &u32Dose) != 1)
        {
            logger()->Error(
                "CScanner_Quorvik::updateDevicesList Error calling Sensa2_GetParameters: for Device {} ",
                strName);
            ReleaseDevice(std::move(pDevice), "CScanner_Quorvik::updateDevicesList");
            return;
        }
        parameters.DoseOptimization = static_cast<std::int32_t>(u32Dose);
    }

    // The source re-arms the sensors itself, after each transfer.
    parameters.AutoRearm = 0;
    // The main block is written first, then the dose value as its extended parameter. Either
    // failure leaves the sensor out.
    if (sdk.m_Sensa2_SetParameters(hDevice, &parameters) != 1)
    {
        logger()->Error("CScanner_Quorvik::updateDevicesList Error calling Sensa2_SetParameters or "
                        "m_Sensa2_SetParametersExt: for Device {} ",
                        strName);
        ReleaseDevice(std::move(pDevice), "CScanner_Quorvik::updateDevicesList");
        return;
    }
    if (sdk.m_Sensa2_SetParametersExt(hDevice, kParameterExtDoseOptimization,
                                      static_cast<std::uint32_t>(parameters.DoseOptimization)) != 1)
    {
        logger()->Error(
            "CScanner_Quorvik::updateDevicesList Error calling m_Sensa2_SetParametersExt: for Device {} ",
            strName);
        ReleaseDevice(std::move(pDevice), "CScanner_Quorvik::updateDevicesList");
        return;
    }

    logger()->Info(
        "CScanner_Quorvik::updateDevicesList Device opened and configured:{} eSensorType={} Width={} "
        "Height={}",
        strName, info.eSensorType, u16Width, u16Height);
    pDevice->SetParameters(parameters, false);
    // The reference is taken before the move: after push_back the unique_ptr is empty, but the
    // object it held stays at the same address inside the vector.
    QuorvikDevice& device = *pDevice;
    m_vecDevices.push_back(std::move(pDevice));
    // A sensor without its flat-field file stays usable: the dialog offers the download.
    if (device.CheckFfcExist())
        device.LoadFfc();
    // Started only once the sensor is configured and in the list.
    device.StartThreadXrayDetected();
}

// The frame that contains the largest sensor, anchored at 0,0. For example, sensors of 1000x1500
// and 1200x1400 give nRight 1200 and nBottom 1500. With no sensor, all four values stay 0.
void CScanner_Quorvik::GetImageMaxSize(int& nTop, int& nBottom, int& nLeft, int& nRight) const
{
    nTop = 0;
    nLeft = 0;
    nBottom = 0;
    nRight = 0;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        nRight = std::max(nRight, static_cast<int>(pDevice->GetWidth()));
        nBottom = std::max(nBottom, static_cast<int>(pDevice->GetHeight()));
    }
}

float CScanner_Quorvik::GetResolution() const
{
    // The first sensor's resolution stands for the whole set. Before any sensor is open it is the
    // native one.
    return m_vecDevices.empty() ? kSensorNativeResolutionDpi : m_vecDevices.front()->GetResolution();
}

float CScanner_Quorvik::GetResolutionOfNextImage() const
{
    const QuorvikDevice* pDevice = NextImageDevice();
    // Falls back to the set's resolution when no sensor holds a next image.
    return pDevice != nullptr ? pDevice->GetImageResolution() : GetResolution();
}

void CScanner_Quorvik::GetGuiParameters(std::vector<GuiDeviceParameters>& vecDeviceParameters) const
{
    // Cleared first, so the list holds exactly one entry per open sensor, in m_vecDevices order.
    vecDeviceParameters.clear();
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        vecDeviceParameters.emplace_back(pDevice.get());
}

void CScanner_Quorvik::DisplayMessageBoxCheckQtApp(_tErrorType eKind, const QString& strText)
{
    MessageBox::Show(eKind, strText);
}
