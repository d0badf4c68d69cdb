// CScanner_Quorvik: construction, the release of the sensors, arming and the acquisition threads.
#include "source/CScanner_Quorvik.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "settings/CSettings.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/LeftOpenDevices.h"
#include "source/QuorvikDevice.h"
#include "source/QuorvikException.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <utility>

namespace
{
// The application's thread looks at an unfinished acquisition thread again after this pause.
constexpr unsigned long kThreadPollMs = 100;

std::string NameOf(const QuorvikDevice& device)
{
    return GetSensa2DeviceName(device.GetDeviceInfo());
}

// A sensor takes part in the scans of this enabling until it fails.
bool TakesPart(const QuorvikDevice& device)
{
    return device.IsUsable() && !device.HasFailed();
}

using logs::logger;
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
    if (AnyAcquisitionThreadRunning() || IsDevicesImageAvailable())
        CancelPendingAcquisition(false, kApplicationEnded);
    CloseQuorvikDevices();
}

bool CScanner_Quorvik::resetScanner()
{
    logger()->Info("Enter CScanner_Quorvik::resetScanner");
    static_cast<SQuorvik&>(*this) = SQuorvik();
    CloseQuorvikDevices();
    const bool bRet = true;
    logger()->Info("Leave CScanner_Quorvik::resetScanner bret={}", bRet);
    return bRet;
}

void CScanner_Quorvik::ReleaseDevice(std::unique_ptr<QuorvikDevice> pDevice, const char* pszCaller)
{
    // An exposure that no acquisition thread reads out goes with the handle: said, never silently.
    pDevice->TellUnreadExposureLost();
    // A handle already closed (by a cancel whose disarm failed) is not closed again.
    void* hDevice = pDevice->GetHandle();
    bool bClosed = true;
    if (hDevice != nullptr)
    {
        bClosed = gpDynamicLoadQuorvik != nullptr && gpDynamicLoadQuorvik->m_Sensa2_CloseDevice(hDevice) == 1;
        if (!bClosed)
        {
            QuorvikException error(std::string(pszCaller) + " error: " + NameOf(*pDevice), true, "");
            logger()->Error("{}", error.GetErrorText());
        }
    }
    // Closing ends the event thread's wait; without it nothing ends that thread before the SDK is
    // terminated, so there is nothing to wait for here.
    const QDeadlineTimer deadline(bClosed ? QuorvikDevice::kThreadEndBoundMs : 0);
    if (pDevice->WaitForThreadsEnd(deadline))
        return; // its threads have ended: the object goes here
    logger()->Error("{} device {} left open", pszCaller, NameOf(*pDevice));
    LeftOpenDevices::Keep(std::move(pDevice));
}

void CScanner_Quorvik::CloseQuorvikDevices()
{
    for (std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        ReleaseDevice(std::move(pDevice), "CScanner_Quorvik::CloseQuorvikDevices");
    m_vecDevices.clear();
    ForgetCurrentImage();
    // Sensors left open earlier whose threads have ended since go now.
    LeftOpenDevices::DeleteEnded(QDeadlineTimer(0));
}

void CScanner_Quorvik::ReleaseUnusableDevices(bool bSpareExposures)
{
    for (auto it = m_vecDevices.begin(); it != m_vecDevices.end();)
    {
        const QuorvikDevice& device = **it;
        // A sensor that reads an exposure out is busy, not stuck: its thread ends with the read-out.
        const bool bSpared = bSpareExposures && device.IsUsable() && device.HasExposureTaken();
        if (bSpared || (device.IsUsable() && !device.IsAcquisitionThreadRunning()))
        {
            ++it;
            continue;
        }
        // Its disarm failed (its handle closed, or refused closing), or its thread did not end in time:
        // no later scan can count on it. Released now; the next enabling searches again.
        logger()->Error("CScanner_Quorvik::ReleaseUnusableDevices device {} could not be stopped: released",
                        NameOf(device));
        ReleaseDevice(std::move(*it), "CScanner_Quorvik::ReleaseUnusableDevices");
        it = m_vecDevices.erase(it);
        ForgetCurrentImage();
    }
}

bool CScanner_Quorvik::AnyAcquisitionThreadRunning() const
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       [](const std::unique_ptr<QuorvikDevice>& pDevice)
                       { return pDevice->IsAcquisitionThreadRunning(); });
}

bool CScanner_Quorvik::HasIdleSensor() const
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       [](const std::unique_ptr<QuorvikDevice>& pDevice)
                       {
                           return TakesPart(*pDevice) && !pDevice->IsArmed() &&
                                  !pDevice->IsAcquisitionThreadRunning() && !pDevice->IsImageAvailable();
                       });
}

bool CScanner_Quorvik::armDevices()
{
    logger()->Info("Enter CScanner_Quorvik::armDevices");
    ForgetCurrentImage();
    m_strLastArmError.clear();
    // Sensors that could not be stopped have been released, and a sensor that failed in this enabling
    // (unplugged, its read-out failed) is left out: the scan goes on with the others. So does a sensor
    // that refuses to be armed, for this scan only (the refusal may pass).
    std::vector<std::string> vecRefused;
    const auto refuse = [&vecRefused](const QuorvikException& error)
    {
        vecRefused.push_back(error.GetErrorText());
        std::cerr << vecRefused.back() << std::endl;
        logger()->Error("CScanner_Quorvik::armDevices: {}", vecRefused.back());
    };
    bool bArmed = false;
    bool bTried = false;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (!TakesPart(*pDevice))
        {
            // Its failure may have left it armed in the SDK (its disarm failed too): disarmed now it
            // stays out; still armed, it may still be exposed, and that exposure is the patient's: its
            // acquisition thread is launched with the scan (LaunchAllAcquisitionThreads), so that the
            // image is read out and served like any other. One exposed already, while no scan ran,
            // is not disarmed, which would drop that image: its thread reads it out.
            if (pDevice->IsUsable() && pDevice->IsArmed() && pDevice->HasXrayUnread())
                logger()->Warn("CScanner_Quorvik::armDevices device {} failed earlier and was exposed since: "
                               "its image is read out with this scan",
                               NameOf(*pDevice));
            else if (pDevice->IsUsable() && pDevice->IsArmed() && !pDevice->Disarm())
                logger()->Warn(
                    "CScanner_Quorvik::armDevices device {} failed earlier and cannot be disarmed: "
                    "not armed again, but it may still be exposed, so its image is still "
                    "waited for",
                    NameOf(*pDevice));
            else
                logger()->Info("CScanner_Quorvik::armDevices device {} failed earlier: left out",
                               NameOf(*pDevice));
            continue;
        }
        bTried = true;
        // Still armed and exposed while no thread ran (a stop's disarm failed as its X-ray came before
        // the launch): arming it again would drop that image in the SDK. It stays armed as it is, and
        // its thread, launched with this scan, reads the image out.
        if (pDevice->IsArmed() && pDevice->HasXrayUnread())
        {
            logger()->Warn("CScanner_Quorvik::armDevices device {} was exposed while no scan ran: not armed "
                           "again, its image is read out with this scan",
                           pDevice->GetNameAndSerialNumber());
            bArmed = true;
            continue;
        }
        // A read-out of the last scan is the patient's exposure: it ends before the sensor is armed
        // again (the scan being over, its image is dropped with a warning).
        if (pDevice->IsReadingOut())
            pDevice->WaitForLastThread(QDeadlineTimer(QuorvikDevice::kReadOutBoundMs));
        logger()->Info("CScanner_Quorvik::armDevices Sensa2_ArmDevice for device {}", NameOf(*pDevice));
        if (pDevice->Arm())
            bArmed = true;
        else
            refuse(QuorvikException("CScanner_Quorvik::armDevices error: " + NameOf(*pDevice), true, ""));
    }
    if (!bTried)
        refuse(QuorvikException("CScanner_Quorvik::armDevices error:", false, "no sensor to arm"));
    if (bArmed)
    {
        // The scan goes on without the refused sensors; the dialog shows their errors once it is over.
        for (const std::string& strRefused : vecRefused)
            m_pNotifications->NotifyAcquisitionFailed(strRefused);
    }
    else
    {
        m_strLastArmError = vecRefused.back();
        disarmDevices();
        logger()->Error("Leave CScanner_Quorvik::armDevices error");
    }
    logger()->Info("Leave CScanner_Quorvik::armDevices bSuccess={}", bArmed);
    logger()->Flush();
    return bArmed;
}

bool CScanner_Quorvik::disarmDevices()
{
    logger()->Info("Enter CScanner_Quorvik::disarmDevices");
    ForgetCurrentImage();
    bool bDisarmed = true;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        logger()->Info("CScanner_Quorvik::disarmDevices Disarm for device {}", NameOf(*pDevice));
        if (!pDevice->Disarm())
            bDisarmed = false;
    }
    logger()->Info("Leave CScanner_Quorvik::disarmDevices bDisarmed={}", bDisarmed);
    WaitUntilAcquisitionThreadsFinished();
    return bDisarmed;
}

void CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished()
{
    logger()->Info("Enter CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished");
    // One bound for all: the sensors were all asked to stop before the wait began.
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        while (pDevice->IsAcquisitionThreadRunning() && !deadline.hasExpired())
            QThread::msleep(
                static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, kThreadPollMs)));
    }
    ReleaseUnusableDevices(true);
    logger()->Info("Leave CScanner_Quorvik::WaitUntilAcquisitionThreadsFinished");
    logger()->Flush();
}

bool CScanner_Quorvik::LaunchAllAcquisitionThreads()
{
    logger()->Info("Enter CScanner_Quorvik::LaunchAllAcquisitionThreads");
    ForgetCurrentImage();
    // A thread of the last scan still in its last lines may be taking the scan's lock: every one has
    // ended (bounded) before the scan is opened again.
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    const QuorvikDevice* pFailed = nullptr;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (!pDevice->WaitForLastThread(deadline))
        {
            pFailed = pDevice.get();
            break;
        }
    }
    if (pFailed == nullptr)
    {
        m_pScan->Open();
        for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
            pDevice->ForgetLostExposure();
        // The sensors that armDevices armed: one that failed or refused is not part of this scan.
        for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        {
            if (!pDevice->IsArmed())
                continue;
            if (!pDevice->LaunchAcquisitionThread())
            {
                pFailed = pDevice.get();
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
            QuorvikException("CScanner_Quorvik::LaunchAllAcquisitionThreads error: " + NameOf(*pFailed),
                             false, "the acquisition thread could not be started")
                .GetErrorText();
        logger()->Error(
            "CScanner_Quorvik::LaunchAllAcquisitionThreads an acquisition thread could not be started");
        CancelPendingAcquisition(false, "because the scan could not be started");
    }
    logger()->Info("Leave CScanner_Quorvik::LaunchAllAcquisitionThreads bLaunched={}", bLaunched);
    return bLaunched;
}

bool CScanner_Quorvik::WaitForAllAcquisitionThreads(bool* pbCanceled, bool bGuiStartScan)
{
    logger()->Info("Enter CScanner_Quorvik::WaitForAllAcquisitionThreads bGuiStartScan={}", bGuiStartScan);
    bool bSuccess = false;
    const auto canceled = [pbCanceled] { return pbCanceled != nullptr && *pbCanceled; };
    // The sensors whose thread has ended without an image, each told once. Such a sensor (unplugged,
    // its SDK wait failed) ends nothing: another one may still be exposed, and its image is the scan's.
    std::vector<const QuorvikDevice*> vecEnded;
    while (true)
    {
        bool bImage = false;
        bool bWaiting = false;
        bool bReadingOut = false;
        for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        {
            // The flag goes up before the thread ends: the winner is known at once, and waited for below.
            if (pDevice->IsImageAvailable())
            {
                logger()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads one thread is finished for device:{}",
                    NameOf(*pDevice));
                bImage = true;
                break;
            }
            if (pDevice->IsAcquisitionThreadRunning())
            {
                bWaiting = true;
                bReadingOut = bReadingOut || pDevice->IsReadingOut();
            }
            else if (std::find(vecEnded.begin(), vecEnded.end(), pDevice.get()) == vecEnded.end())
            {
                vecEnded.push_back(pDevice.get());
                logger()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads one thread is finished for device:{} "
                    "without an image",
                    NameOf(*pDevice));
            }
        }
        // With no sensor, or none left waiting, nothing could ever deliver. A cancel ends the wait for
        // an exposure, but a sensor reading out holds the patient's exposure: its image is waited for.
        if (bImage || !bWaiting || (canceled() && !bReadingOut))
            break;
        // By index: the dialog's events may cancel the scan, which can release a sensor from the list.
        const bool bCanceledBefore = canceled();
        for (std::size_t i = 0; i < m_vecDevices.size(); ++i)
        {
            if (!m_vecDevices[i]->IsAcquisitionThreadRunning())
                continue;
            if (bGuiStartScan)
            {
                m_pNotifications->ProcessAllEvents();
                // A cancel handled just now is looked at before any pause.
                if (i >= m_vecDevices.size() || canceled() != bCanceledBefore)
                    break;
            }
            // The poll's pause, cut short when this sensor's thread ends: the image is handed over
            // as soon as it is there, not up to a whole poll later.
            m_vecDevices[i]->wait(kThreadPollMs);
            if (m_vecDevices[i]->IsImageAvailable())
                break;
        }
    }
    logger()->Info("CScanner_Quorvik::WaitForAllAcquisitionThreads Waiting done");

    // Looked at again: the image may have come after the last look, and a cancel never drops it.
    const bool bImageHeld = IsDevicesImageAvailable();
    if (canceled() && !bImageHeld)
    {
        // The cancel that set the flag has already cancelled the sensors.
        logger()->Info("CScanner_Quorvik::WaitForAllAcquisitionThreads => User cancels acquisition");
    }
    else
    {
        if (canceled())
            logger()->Info(
                "CScanner_Quorvik::WaitForAllAcquisitionThreads => User cancels acquisition after the "
                "exposure: its image is kept");
        // The thread of a sensor that holds an image may still be in its last lines: it is waited for
        // too, so that nothing of it still runs when the sensors are armed again. A sensor still
        // waiting for its exposure has lost: it is stopped. One that reads an image out was exposed:
        // it goes on, unwaited for, and its image serves the next transfer.
        const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
        std::vector<QuorvikDevice*> vecToCancel;
        for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        {
            if (pDevice->IsImageAvailable())
            {
                bSuccess = true;
                logger()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads Image available for for device:{}",
                    NameOf(*pDevice));
                if (pDevice->IsAcquisitionThreadRunning() &&
                    !pDevice->WaitForAcquisitionEnd(deadline, bGuiStartScan))
                    logger()->Error("CScanner_Quorvik::WaitForAllAcquisitionThreads the thread of device:{} "
                                    "still runs",
                                    NameOf(*pDevice));
            }
            else if (pDevice->IsReadingOut())
            {
                logger()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads device:{} was exposed too: its "
                    "read-out goes on for the next transfer",
                    NameOf(*pDevice));
            }
            else
            {
                // Also one whose thread ended without an image: it may still be armed in the SDK.
                logger()->Info(
                    "CScanner_Quorvik::WaitForAllAcquisitionThreads CancelAcquisition for device:{}",
                    NameOf(*pDevice));
                pDevice->RequestAcquisitionStop();
                vecToCancel.push_back(pDevice.get());
            }
        }
        for (QuorvikDevice* pDevice : vecToCancel)
            pDevice->WaitUntilStoppedOrExposed(deadline, bGuiStartScan);
        ReleaseUnusableDevices(true);
    }
    logger()->Info("Leave CScanner_Quorvik::WaitForAllAcquisitionThreads bSuccess={}", bSuccess);
    logger()->Flush();
    return bSuccess;
}

void CScanner_Quorvik::CancelAcquisitionAwaitingExposure(bool bProcessEvents)
{
    logger()->Info("Enter CScanner_Quorvik::CancelAcquisitionAwaitingExposure");
    std::vector<QuorvikDevice*> vecStopped;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (pDevice->HasExposureTaken())
        {
            logger()->Info(
                "CScanner_Quorvik::CancelAcquisitionAwaitingExposure device {} was exposed: its image "
                "is kept",
                NameOf(*pDevice));
            continue;
        }
        // Also a sensor whose thread has failed: it may still be armed in the SDK.
        pDevice->RequestAcquisitionStop();
        vecStopped.push_back(pDevice.get());
    }
    // An exposure that came right before its disarm makes the thread read out all the same: that
    // read-out goes on, unwaited for, and its image is kept.
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    for (QuorvikDevice* pDevice : vecStopped)
        pDevice->WaitUntilStoppedOrExposed(deadline, bProcessEvents);
    logger()->Info("Leave CScanner_Quorvik::CancelAcquisitionAwaitingExposure");
}

void CScanner_Quorvik::CancelPendingAcquisition(bool bProcessEvents, const char* pszReason)
{
    CloseScan(pszReason);
    // Every sensor is asked to stop before any is waited for, so one bound covers them all.
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
        pDevice->RequestAcquisitionStop();
    const QDeadlineTimer deadline(QuorvikDevice::kThreadEndBoundMs);
    // By index: the dialog's events, processed in the waits, may cancel the scan too.
    for (std::size_t i = 0; i < m_vecDevices.size(); ++i)
        m_vecDevices[i]->WaitForAcquisitionEnd(deadline, bProcessEvents);
    // A read-out that outlasts the wait is given up with its sensor, which is released below.
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (pDevice->IsReadingOut())
            pDevice->TellImageDropped(pszReason);
    }
    ReleaseUnusableDevices(false);
}

void CScanner_Quorvik::EndScan(bool bProcessEvents)
{
    logger()->Info("Enter CScanner_Quorvik::EndScan");
    CloseScan(kNoTransferLeft);
    // A read-out goes on to its end (its image then dropped by its thread); the sensor stays in the
    // set, and is armed again once it has ended.
    CancelAcquisitionAwaitingExposure(bProcessEvents);
    ReleaseUnusableDevices(true);
    logger()->Info("Leave CScanner_Quorvik::EndScan");
}

void CScanner_Quorvik::CloseScan(const char* pszReason)
{
    // No image of this scan is taken from now on: one a sensor holds goes now, one still read out when
    // it is there; each with a warning that names its sensor and says why.
    m_pScan->Close(pszReason);
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (!pDevice->IsImageAvailable())
            continue;
        pDevice->TellImageDropped(pszReason);
        pDevice->ResetImageAvailable();
        pDevice->ReleaseImage();
    }
    ForgetCurrentImage();
}

std::string CScanner_Quorvik::DescribeLostExposures() const
{
    std::string strNames;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (!pDevice->HasLostItsExposure())
            continue;
        strNames += (strNames.empty() ? "" : ", ") + pDevice->GetNameAndSerialNumber();
    }
    return strNames;
}

bool CScanner_Quorvik::HasExposureTaken() const
{
    return CountExposuresTaken() != 0;
}

int CScanner_Quorvik::CountExposuresTaken() const
{
    return static_cast<int>(std::count_if(m_vecDevices.begin(), m_vecDevices.end(),
                                          [](const std::unique_ptr<QuorvikDevice>& pDevice)
                                          { return pDevice->HasExposureTaken(); }));
}
