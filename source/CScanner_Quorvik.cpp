// CScanner_Quorvik: the sensor set of one source: search, configuration, arming, the acquisition wait and
// the preparation of the image for transfer.
#include "source/CScanner_Quorvik.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "settings/CSettings.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/LeftOpenDevices.h"
#include "source/QuorvikDevice.h"
#include "source/QuorvikException.h"
#include "twain/CTiffWriter.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <limits>

// Each build loads the libraries of its own word size.
#if defined(__LP64__)
#define QV_LIBRARY_FOLDER "x64"
#else
#define QV_LIBRARY_FOLDER "x32"
#endif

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
// The application's thread looks at an unfinished acquisition thread again after this pause.
constexpr unsigned long kThreadPollMs = 100;

std::string NameOf(const QuorvikDevice* pDevice)
{
    return GetSensa2DeviceName(pDevice->GetDeviceInfo());
}

const char* RotationName(int nRotation)
{
    switch (nRotation)
    {
    case 0:
        return "TWOR_ROT0";
    case 1:
        return "TWOR_ROT90";
    case 2:
        return "TWOR_ROT180";
    default:
        return "TWOR_ROT270";
    }
}

logs::Log* Log()
{
    return logs::Log::getInstance();
}
} // namespace

CScanner_Quorvik::CScanner_Quorvik()
    : QObject(nullptr),
      m_pSettings(std::make_unique<CSettings>(QString("%1%2").arg(
          platform::FromLocalPath(QuorvikDevice::GetTwainAppFolder("processing_parameters", true)),
          QStringLiteral("processing.ini"))))
{
    resetScanner();
}

CScanner_Quorvik::~CScanner_Quorvik()
{
    // Every way out of the enabled states cancels the scan first; should one have been missed, a
    // running acquisition thread must still end before its sensor object goes.
    if (AnyAcquisitionThreadRunning())
        CancelPendingAcquisition(false);
    CloseQuorvikDevices();
}

bool CScanner_Quorvik::resetScanner()
{
    Log()->Info("Enter CScanner_Quorvik::resetScanner");
    static_cast<SQuorvik&>(*this) = SQuorvik();
    CloseQuorvikDevices();
    const bool bRet = true;
    Log()->Info("Leave CScanner_Quorvik::resetScanner bret={}", bRet);
    return bRet;
}

void CScanner_Quorvik::ReleaseDevice(QuorvikDevice* pDevice)
{
    // A handle already closed (by a cancel whose disarm failed) is not closed again.
    void* hDevice = pDevice->GetHandle();
    bool bClosed = true;
    if (hDevice != nullptr)
    {
        bClosed = gpDynamicLoadQuorvik != nullptr && gpDynamicLoadQuorvik->m_Sensa2_CloseDevice(hDevice) == 1;
        if (!bClosed)
        {
            QuorvikException error("CScanner_Quorvik::CloseQuorvikDevices error: " + NameOf(pDevice), true,
                                   "");
            Log()->Error("{}", error.GetErrorText());
        }
    }
    // Closing ends the event thread's wait; without it nothing ends that thread before the SDK is
    // terminated, so there is nothing to wait for here.
    const QDeadlineTimer deadline(bClosed ? QuorvikDevice::kThreadEndBoundMs : 0);
    if (pDevice->WaitForThreadsEnd(deadline))
    {
        delete pDevice;
        return;
    }
    Log()->Error("CScanner_Quorvik::CloseQuorvikDevices device {} left open", NameOf(pDevice));
    LeftOpenDevices::Keep(pDevice);
}

void CScanner_Quorvik::CloseQuorvikDevices()
{
    for (QuorvikDevice* pDevice : m_vecDevices)
        ReleaseDevice(pDevice);
    m_vecDevices.clear();
    ForgetCurrentImage();
    // Sensors left open earlier whose threads have ended since go now.
    LeftOpenDevices::DeleteEnded(QDeadlineTimer(0));
}

void CScanner_Quorvik::ReleaseUnusableDevices()
{
    for (auto it = m_vecDevices.begin(); it != m_vecDevices.end();)
    {
        QuorvikDevice* pDevice = *it;
        if (pDevice->IsUsable() && !pDevice->IsAcquisitionThreadRunning())
        {
            ++it;
            continue;
        }
        // Its disarm failed (its handle closed, or refused closing), or its thread did not end in time:
        // no later scan can count on it. Released now; the next enabling searches again.
        Log()->Error("CScanner_Quorvik::ReleaseUnusableDevices device {} could not be stopped: released",
                     NameOf(pDevice));
        ReleaseDevice(pDevice);
        it = m_vecDevices.erase(it);
        ForgetCurrentImage();
    }
}

bool CScanner_Quorvik::AnyAcquisitionThreadRunning() const
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       [](const QuorvikDevice* pDevice) { return pDevice->IsAcquisitionThreadRunning(); });
}

bool CScanner_Quorvik::updateDevicesList()
{
    Log()->Info("Enter CScanner_Quorvik::updateDevicesList");
    // Releasing a sensor while its acquisition thread runs would pull the handle from under it; the
    // source cancels the scan on every way out of the enabled states, so this is a wrong sequence.
    if (AnyAcquisitionThreadRunning())
    {
        Log()->Error("CScanner_Quorvik::updateDevicesList an acquisition thread still runs: no search");
        Log()->Info("Leave CScanner_Quorvik::updateDevicesList bret={}", false);
        return false;
    }
    CloseQuorvikDevices();

    bool bRet = true;
    try
    {
        if (gpDynamicLoadQuorvik == nullptr || !gpDynamicLoadQuorvik->IsLoaded())
            throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", false,
                                   "the SDK is not loaded");

        char entries[kMaxDevices][260] = {};
        int nCount = 0;
        for (int nSearch = 1;; ++nSearch)
        {
            nCount = kMaxDevices;
            if (gpDynamicLoadQuorvik->m_Sensa2_SearchDevices(entries, &nCount, kSearchAllPorts) != 1)
                throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", true,
                                       "calling Sensa2_SearchDevices");
            if (nCount > 0 || nSearch == kSearchCount)
                break;
            QThread::sleep(1);
        }
        if (nCount <= 0)
        {
            DisplayMessageBoxCheckQtApp(_tErrorType::Error, GetTwainName() + " Twain: No sensor detected.");
            throw QuorvikException("CScanner_Quorvik::updateDevicesList error Sensa2_SearchDevices:", false,
                                   "No devices found");
        }
        Log()->Info("CScanner_Quorvik::updateDevicesList found {} Device(s)", nCount);
        // The SDK was given room for kMaxDevices entries; a larger count names entries it never wrote.
        if (nCount > kMaxDevices)
        {
            Log()->Warn("CScanner_Quorvik::updateDevicesList only the first {} devices are used",
                        kMaxDevices);
            nCount = kMaxDevices;
        }

        for (int i = 0; i < nCount; ++i)
        {
            entries[i][sizeof(entries[i]) - 1] = '\0';
            AddDevice(entries[i]);
        }

        if (m_vecDevices.empty())
            throw QuorvikException("CScanner_Quorvik::updateDevicesList Error during device setting", false,
                                   "");
    }
    catch (const QuorvikException& error)
    {
        Log()->Error("CScanner_Quorvik::updateDevicesList: {} ", error.GetErrorText());
        CloseQuorvikDevices();
        bRet = false;
    }
    Log()->Info("Leave CScanner_Quorvik::updateDevicesList bret={}", bRet);
    return bRet;
}

void CScanner_Quorvik::AddDevice(const char* pszEntry)
{
    DynamicLoadQuorvik& sdk = *gpDynamicLoadQuorvik;

    Sensa2_DEVICE_INFO info{};
    if (sdk.m_Sensa2_GetDeviceInfo(pszEntry, &info) != 1)
        throw QuorvikException("CScanner_Quorvik::updateDevicesList error:", true,
                               "calling Sensa2_GetDeviceInfo");
    const std::string strName = GetSensa2DeviceName(info);

    void* hDevice = nullptr;
    if (sdk.m_Sensa2_OpenDevice(pszEntry, &hDevice, 0) != 1 || hDevice == nullptr)
    {
        Log()->Error("CScanner_Quorvik::updateDevicesList Error calling Sensa2_OpenDevice: for Device {} ",
                     strName);
        return;
    }
    Log()->Info("CScanner_Quorvik::updateDevicesList Device open {} ", strName);

    char id[kIdentificationSize] = {};
    std::uint16_t u16Width = 0;
    std::uint16_t u16Height = 0;
    if (sdk.m_Sensa2_GetImageInfos(hDevice, id, kIdentificationSize, &u16Width, &u16Height) != 1)
    {
        Log()->Error("CScanner_Quorvik::updateDevicesList Error calling Sensa2_GetImageInfos: for Device {} ",
                     strName);
        if (sdk.m_Sensa2_CloseDevice(hDevice) != 1)
            Log()->Error("{}",
                         QuorvikException("CScanner_Quorvik::CloseQuorvikDevices error: " + strName, true, "")
                             .GetErrorText());
        return;
    }

    QuorvikDevice* pDevice = new QuorvikDevice(hDevice, info, id, kIdentificationSize, u16Width, u16Height);
    pDevice->SetNotifications(m_pNotifications);

    // The sensor's own parameter file, else the default file, else what the sensor holds.
    _tDeviceParameters parameters{};
    if (!pDevice->LoadParameters(parameters))
    {
        std::uint32_t u32Dose = 0;
        if (sdk.m_Sensa2_GetParameters(hDevice, &parameters) != 1 ||
            sdk.m_Sensa2_GetParametersExt(hDevice, kParameterExtDoseOptimization, &u32Dose) != 1)
        {
            Log()->Error(
                "CScanner_Quorvik::updateDevicesList Error calling Sensa2_GetParameters: for Device {} ",
                strName);
            ReleaseDevice(pDevice);
            return;
        }
        parameters.DoseOptimization = static_cast<std::int32_t>(u32Dose);
    }

    // The source re-arms the sensors itself, after each transfer.
    parameters.AutoRearm = 0;
    if (sdk.m_Sensa2_SetParameters(hDevice, &parameters) != 1)
    {
        Log()->Error("CScanner_Quorvik::updateDevicesList Error calling Sensa2_SetParameters or "
                     "m_Sensa2_SetParametersExt: for Device {} ",
                     strName);
        ReleaseDevice(pDevice);
        return;
    }
    if (sdk.m_Sensa2_SetParametersExt(hDevice, kParameterExtDoseOptimization,
                                      static_cast<std::uint32_t>(parameters.DoseOptimization)) != 1)
    {
        Log()->Error(
            "CScanner_Quorvik::updateDevicesList Error calling m_Sensa2_SetParametersExt: for Device {} ",
            strName);
        ReleaseDevice(pDevice);
        return;
    }

    Log()->Info("CScanner_Quorvik::updateDevicesList Device opened and configured:{} eSensorType={} Width={} "
                "Height={}",
                strName, info.eSensorType, u16Width, u16Height);
    pDevice->SetParameters(parameters, false);
    m_vecDevices.push_back(pDevice);
    // A sensor without its flat-field file stays usable: the dialog offers the download.
    if (pDevice->CheckFfcExist())
        pDevice->LoadFfc();
    pDevice->StartThreadXrayDetected();
}

bool CScanner_Quorvik::LoadProcessingLibrary()
{
    const std::string strFolder = QuorvikDevice::GetTwainAppFolder("processing/" QV_LIBRARY_FOLDER, false);
    return m_ImageProcessing.LoadProcessingLibrary(platform::FromLocalPath(strFolder));
}

void CScanner_Quorvik::GetImageMaxSize(int& nTop, int& nBottom, int& nLeft, int& nRight) const
{
    nTop = 0;
    nLeft = 0;
    nBottom = 0;
    nRight = 0;
    for (const QuorvikDevice* pDevice : m_vecDevices)
    {
        nRight = std::max(nRight, static_cast<int>(pDevice->GetWidth()));
        nBottom = std::max(nBottom, static_cast<int>(pDevice->GetHeight()));
    }
}

void CScanner_Quorvik::GetGuiParameters(std::vector<GuiDeviceParameters>& vecDeviceParameters) const
{
    vecDeviceParameters.clear();
    for (QuorvikDevice* pDevice : m_vecDevices)
        vecDeviceParameters.emplace_back(pDevice);
}

void CScanner_Quorvik::DisplayMessageBoxCheckQtApp(_tErrorType eKind, const QString& strText)
{
    MessageBox::Show(eKind, strText);
}

bool CScanner_Quorvik::armDevices()
{
    Log()->Info("Enter CScanner_Quorvik::armDevices");
    ForgetCurrentImage();
    m_strLastArmError.clear();
    bool bSuccess = true;
    try
    {
        // Sensors that could not be stopped have been released: with none left there is no scan.
        if (m_vecDevices.empty())
            throw QuorvikException("CScanner_Quorvik::armDevices error:", false, "no sensor to arm");
        for (QuorvikDevice* pDevice : m_vecDevices)
        {
            Log()->Info("CScanner_Quorvik::armDevices Sensa2_ArmDevice for device {}", NameOf(pDevice));
            if (!pDevice->Arm())
                throw QuorvikException("CScanner_Quorvik::armDevices error: " + NameOf(pDevice), true, "");
        }
    }
    catch (const QuorvikException& error)
    {
        m_strLastArmError = error.GetErrorText();
        std::cerr << m_strLastArmError << std::endl;
        Log()->Error("CScanner_Quorvik::armDevices: {}", m_strLastArmError);
        bSuccess = false;
        disarmDevices();
        Log()->Error("Leave CScanner_Quorvik::armDevices error");
    }
    Log()->Info("Leave CScanner_Quorvik::armDevices bSuccess={}", bSuccess);
    Log()->Flush();
    return bSuccess;
}

bool CScanner_Quorvik::disarmDevices()
{
    Log()->Info("Enter CScanner_Quorvik::disarmDevices");
    ForgetCurrentImage();
    bool bDisarmed = true;
    for (QuorvikDevice* pDevice : m_vecDevices)
    {
        Log()->Info("CScanner_Quorvik::disarmDevices Disarm for device {}", NameOf(pDevice));
        if (!pDevice->Disarm())
            bDisarmed = false;
    }
    Log()->Info("Leave CScanner_Quorvik::disarmDevices bDisarmed={}", bDisarmed);
    WaitUntilAcquisitionThreadsFinished();
    return bDisarmed;
}

void CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished()
{
    Log()->Info("Enter CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished");
    // One bound for all: the sensors were all asked to stop before the wait began.
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    for (const QuorvikDevice* pDevice : m_vecDevices)
    {
        while (pDevice->IsAcquisitionThreadRunning() && !deadline.hasExpired())
            QThread::msleep(
                static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, kThreadPollMs)));
    }
    ReleaseUnusableDevices();
    Log()->Info("Leave CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished");
    Log()->Flush();
}

bool CScanner_Quorvik::LaunchAllAcquisitionThreads()
{
    Log()->Info("Enter CScanner_Quorvik::LaunchAllAcquisitionThreads");
    ForgetCurrentImage();
    // A thread of the last scan still in its last lines may hold the image mutex that clearing the
    // image flag takes: every one has ended (bounded) before the flag is cleared.
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    const QuorvikDevice* pFailed = nullptr;
    for (QuorvikDevice* pDevice : m_vecDevices)
    {
        if (!pDevice->WaitForLastThread(deadline))
        {
            pFailed = pDevice;
            break;
        }
    }
    if (pFailed == nullptr)
    {
        QuorvikDevice::PrepareAcquisition();
        for (QuorvikDevice* pDevice : m_vecDevices)
        {
            if (!pDevice->LaunchAcquisitionThread())
            {
                pFailed = pDevice;
                break;
            }
        }
    }
    const bool bLaunched = pFailed == nullptr;
    if (!bLaunched)
    {
        // A sensor without its thread would never deliver, and the wait would end at once without an
        // image: the scan as a whole fails instead, and what was started is stopped.
        m_strLastArmError =
            QuorvikException("CScanner_Quorvik::LaunchAllAcquisitionThreads error: " + NameOf(pFailed), false,
                             "the acquisition thread could not be started")
                .GetErrorText();
        Log()->Error(
            "CScanner_Quorvik::LaunchAllAcquisitionThreads an acquisition thread could not be started");
        CancelPendingAcquisition(false);
    }
    Log()->Info("Leave CScanner_Quorvik::LaunchAllAcquisitionThreads bLaunched={}", bLaunched);
    return bLaunched;
}

bool CScanner_Quorvik::WaitForAllAcquisitionThreads(bool* pbCanceled, bool bGuiStartScan)
{
    Log()->Info("Enter CScanner_Quorvik::WaitForAllAcquisitionThreads bGuiStartScan={}", bGuiStartScan);
    bool bSuccess = false;
    // With no sensor nothing could ever finish.
    bool bFinished = m_vecDevices.empty();
    while (!bFinished)
    {
        for (QuorvikDevice* pDevice : m_vecDevices)
        {
            if (!pDevice->IsAcquisitionThreadRunning())
            {
                Log()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads one thread is finished for device:{}",
                    NameOf(pDevice));
                bFinished = true;
                break;
            }
            if (bGuiStartScan)
                m_pNotifications->ProcessAllEvents();
            // The poll's pause, cut short when this sensor's thread ends: the image is handed over
            // as soon as it is there, not up to a whole poll later.
            pDevice->wait(kThreadPollMs);
        }
        if (pbCanceled != nullptr && *pbCanceled)
            break;
    }
    Log()->Info("CScanner_Quorvik::WaitForAllAcquisitionThreads Waiting done");

    if (pbCanceled != nullptr && *pbCanceled)
    {
        // The cancel that set the flag has already cancelled the sensors.
        Log()->Info("CScanner_Quorvik::WaitForAllAcquisitionThreads => User cancels acquisition");
    }
    else
    {
        // The thread that ended first may be a loser's, while the winner's is still in its last lines;
        // its image is already marked, and its thread is waited for too, so that nothing of it still
        // runs when the sensors are armed again.
        const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
        std::vector<QuorvikDevice*> vecToCancel;
        for (QuorvikDevice* pDevice : m_vecDevices)
        {
            if (pDevice->IsImageAvailable())
            {
                bSuccess = true;
                Log()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads Image available for for device:{}",
                    NameOf(pDevice));
                if (pDevice->IsAcquisitionThreadRunning() &&
                    !pDevice->WaitForAcquisitionEnd(deadline, bGuiStartScan))
                    Log()->Error("CScanner_Quorvik::WaitForAllAcquisitionThreads the thread of device:{} "
                                 "still runs",
                                 NameOf(pDevice));
            }
            else
            {
                Log()->Info("CScanner_Quorvik::WaitForAllAcquisitionThreads CancelAcquisition for device:{}",
                            NameOf(pDevice));
                pDevice->RequestAcquisitionStop();
                vecToCancel.push_back(pDevice);
            }
        }
        for (QuorvikDevice* pDevice : vecToCancel)
            pDevice->WaitForAcquisitionEnd(deadline, bGuiStartScan);
        ReleaseUnusableDevices();
    }
    Log()->Info("Leave CScanner_Quorvik::WaitForAllAcquisitionThreads bSuccess={}", bSuccess);
    Log()->Flush();
    return bSuccess;
}

void CScanner_Quorvik::CancelPendingAcquisition(bool bProcessEvents)
{
    // Every sensor is asked to stop before any is waited for, so one bound covers them all.
    for (QuorvikDevice* pDevice : m_vecDevices)
        pDevice->RequestAcquisitionStop();
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    for (QuorvikDevice* pDevice : m_vecDevices)
        pDevice->WaitForAcquisitionEnd(deadline, bProcessEvents);
    ReleaseUnusableDevices();
}

bool CScanner_Quorvik::UpdateImageInfos(bool bGetImageInfo)
{
    Log()->Info("Enter CScanner_Quorvik::UpdateImageInfos bGetImageInfo={}", bGetImageInfo);
    bool bFound = false;
    bool bPrepared = true;
    for (std::size_t i = 0; i < m_vecDevices.size(); ++i)
    {
        QuorvikDevice* pDevice = m_vecDevices[i];
        if (!pDevice->IsImageAvailable())
            continue;
        Log()->Info("CScanner_Quorvik::UpdateImageInfos Image available for device:{}", NameOf(pDevice));
        if (m_nCurrentDevice != static_cast<int>(i))
        {
            // Another sensor's image: nothing is known yet about how it is prepared.
            ForgetCurrentImage();
            m_nCurrentDevice = static_cast<int>(i);
        }
        bFound = true;
        // The image's own size: the sensor's may have changed since it was taken.
        m_nRight = pDevice->GetImageWidth();
        m_nBottom = pDevice->GetImageHeight();
        Log()->Info("CScanner_Quorvik::UpdateImageInfos u16Width={} u16Height={}", m_nRight, m_nBottom);
        // A failed processing step still leaves an image to transfer; only pixels that cannot be
        // made to match the reported size make the preparation fail.
        bPrepared = preScanPrep(bGetImageInfo);
        Log()->Flush();
    }
    return bFound && bPrepared;
}

bool CScanner_Quorvik::preScanPrep(bool bGetImageInfo)
{
    Log()->Info("Enter CScanner_Quorvik::preScanPrep m_nRight={} m_nBottom={} bGetImageInfo={}", m_nRight,
                m_nBottom, bGetImageInfo);
    QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
    {
        Log()->Error("CScanner_Quorvik::preScanPrep no current device");
        return false;
    }
    bool bSuccess = true;
    if (!m_bRotationFixed)
    {
        m_nImageRotation = m_pSettings->getRotation();
        m_bRotationFixed = true;
    }
    const int nRotation = m_nImageRotation;
    const int nWidth = m_nRight;
    const int nHeight = m_nBottom;
    // The processing and the conversion work in place: a second run would process processed pixels
    // and shift the 8-bit result again.
    const bool bPreparePixels = !bGetImageInfo && !m_bPixelsPrepared;
    if (!bGetImageInfo && m_bPixelsPrepared)
        Log()->Info("CScanner_Quorvik::preScanPrep image already prepared");

    if (bPreparePixels)
    {
        const CSettings& settings = *m_pSettings;
        Log()->Info("CScanner_Quorvik::preScanPrep m_pSettings->getRotation()={} ({})", nRotation,
                    RotationName(nRotation));
        const bool bProcessed = pDevice->DoProcessing(
            &m_ImageProcessing, nWidth, nHeight, settings.getEnableHistoStretching(),
            settings.getEnableSharpnessEnhancement(), settings.getEnableContrastEnhancement(),
            settings.getEnableDisplayEnhancement(), settings.getEnableInvertImage(),
            settings.getEnableGammaCorrection(), settings.getEnableImageFlip(), nRotation != 0,
            settings.getHistoStretchLowerTreshold(), settings.getHistoStretchUpperTreshold(),
            settings.getSharpnessSizeOfMeanMaskBF(), settings.getSharpnessSizeOfMeanMaskHF(),
            settings.getSharpnessK(), settings.getSharpenessSigmaOfGaussianMaskBF(),
            settings.getSharpenessSigmaOfGaussianMaskHF(), settings.getContrast(), settings.getBrightness(),
            settings.getDisplayEnhancementCurve(), settings.getDisplayEnhancementTranslation(),
            settings.getDisplayEnhancementSaturation(), settings.getGamma(), settings.getFlip(),
            nRotation != 0 ? nRotation - 1 : 0);
        // A failed run (logged by the device) leaves the image as delivered: without a turn it is still
        // transferred, unprocessed. Only a turn the size follows needs the pixels turned (a stored value
        // outside 1..3 is none).
        if (!bProcessed && nRotation >= 1 && nRotation <= 3)
        {
            // The chain stopped before its rotation (a failed run leaves the buffer as it was), but
            // the application has the turned size already: turn the pixels alone. The other values
            // are neutral ones the bridge accepts, whatever made the first run fail.
            Log()->Warn("CScanner_Quorvik::preScanPrep processing failed: rotating the image alone");
            const bool bRotated = pDevice->DoProcessing(
                &m_ImageProcessing, nWidth, nHeight, false, false, false, false, false, false, false, true,
                0.0, 0.0, 30, 30, 4.0, 0.55, 0.8, 1.0, 0.0, 0.45, 0.65, 0.0, 1.0, 0, nRotation - 1);
            if (!bRotated)
            {
                Log()->Error("CScanner_Quorvik::preScanPrep the image cannot be rotated: no transfer");
                bSuccess = false;
            }
        }
    }

    switch (nRotation)
    {
    case 1:
        Log()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT90");
        std::swap(m_nRight, m_nBottom);
        break;
    case 2:
        Log()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT180");
        break;
    case 3:
        Log()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT270");
        std::swap(m_nRight, m_nBottom);
        break;
    default:
        Log()->Info("CScanner_Quorvik::preScanPrep no rotation");
        break;
    }

    if (bPreparePixels && bSuccess)
    {
        const auto u32Width = static_cast<std::uint32_t>(m_nRight);
        const auto u32Height = static_cast<std::uint32_t>(m_nBottom);
        if (m_nPixelDepth == 8)
        {
            Log()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 8bit) ConvertMono12ToMono8");
            pDevice->ConvertMono12ToMono8(u32Width, u32Height);
        }
        else if (m_nPixelDepth == 16)
        {
            if (m_bShift16bitMsb)
            {
                Log()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 16bit) Shift16bitMsb MSB align");
                pDevice->Shift16bitMsb(u32Width, u32Height);
            }
            else
            {
                Log()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 16bit) LSB align");
            }
        }
        m_bPixelsPrepared = true;
    }

    Log()->Info("Leave CScanner_Quorvik::preScanPrep m_nRight={} m_nBottom={} bSuccess={}", m_nRight,
                m_nBottom, bSuccess);
    return bSuccess;
}

void CScanner_Quorvik::ResetDevicesImageAvailable()
{
    for (QuorvikDevice* pDevice : m_vecDevices)
        pDevice->ResetImageAvailable();
    ForgetCurrentImage();
}

void CScanner_Quorvik::ForgetCurrentImage()
{
    m_nCurrentDevice = -1;
    m_bRotationFixed = false;
    m_nImageRotation = 0;
    m_bPixelsPrepared = false;
}

QuorvikDevice* CScanner_Quorvik::CurrentDevice() const
{
    if (m_nCurrentDevice < 0 || static_cast<std::size_t>(m_nCurrentDevice) >= m_vecDevices.size())
        return nullptr;
    return m_vecDevices[static_cast<std::size_t>(m_nCurrentDevice)];
}

DeviceImage CScanner_Quorvik::GetDeviceImage() const
{
    const QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
        return DeviceImage();
    DeviceImage image = pDevice->GetDeviceImage();
    // Prepared pixels are turned and reduced as the scan settings say; before that, and after a
    // turn that failed, they are as the sensor delivered them.
    if (image.m_pData != nullptr && m_bPixelsPrepared)
    {
        image.m_nWidth = static_cast<unsigned>(m_nRight);
        image.m_nHeight = static_cast<unsigned>(m_nBottom);
        image.m_nBitsPerPixel = m_nPixelDepth == 8 ? 8 : 16;
    }
    return image;
}

const char* CScanner_Quorvik::GetImage() const
{
    return GetDeviceImage().m_pData;
}

bool CScanner_Quorvik::GetImageInfo(TW_UINT16& u16Width, TW_UINT16& u16Height) const
{
    const QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
        return false;
    u16Width = pDevice->GetImageWidth();
    u16Height = pDevice->GetImageHeight();
    return true;
}

std::size_t CScanner_Quorvik::GetImageSize() const
{
    return GetDeviceImage().m_nBytes;
}

bool CScanner_Quorvik::IsDevicesImageAvailable() const
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       [](const QuorvikDevice* pDevice) { return pDevice->IsImageAvailable(); });
}

TW_INT16 CScanner_Quorvik::ConvertToTifRGB24(const std::string& strFileName, const std::uint16_t* pImage,
                                             unsigned long nWidth, unsigned long nHeight)
{
    if (pImage == nullptr)
        return 1;
    // Each row must fit the writer's 32-bit counts.
    if (nWidth == 0 || nHeight == 0 || nWidth > std::numeric_limits<std::uint32_t>::max() / 3 / nHeight)
        return 1;
    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * nHeight;
    std::vector<char> rgb(nPixels * 3);
    for (std::size_t i = 0; i < nPixels; ++i)
    {
        const char value = static_cast<char>(pImage[i] >> 4);
        rgb[3 * i] = value;
        rgb[3 * i + 1] = value;
        rgb[3 * i + 2] = value;
    }
    CTiffWriter writer(strFileName, static_cast<long>(nWidth), static_cast<long>(nHeight), 24, nWidth * 3);
    const bool bWritten =
        writer.writeImageHeader() && writer.WriteTIFFData(rgb.data(), rgb.size()) && writer.close();
    return bWritten ? 0 : 1;
}
