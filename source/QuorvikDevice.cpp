// One open sensor of the SDK: its lifecycle, serial number, arming, acquisition thread and event thread.
#include "source/QuorvikDevice.h"

#include "logging/Log.h"
#include "source/DialogNotifications.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikException.h"
#include "source/SystemBeep.h"
#include "source/xraydetectedthread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>

namespace
{
// One write for the whole line, newline included: the threads of two sensors may fail at the same
// moment, and their lines must not run into each other.
void printErrorLine(const std::string& text)
{
    std::cerr << text + '\n' << std::flush;
}
} // namespace

QuorvikDevice::QuorvikDevice(void* hDevice, const Sensa2_DEVICE_INFO& info, const char* pId,
                             std::size_t idCount, unsigned short u16Width, unsigned short u16Height)
    : QThread(nullptr), m_DeviceInfo(info), m_Parameters{}, m_hDevice(hDevice), m_u16Width(u16Width),
      m_u16Height(u16Height)
{
    char szSerialNumber[512] = {};
    const int count = pId == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(idCount, 255));
    DecToHexString(szSerialNumber, sizeof(szSerialNumber), pId, count);
    m_strSerialNumber = szSerialNumber;
}

QuorvikDevice::~QuorvikDevice()
{
    // The owner deletes the object only once both threads have ended (HasRunningThreads false), so
    // the bounded waits below only collect what is left of their ends.
    const QDeadlineTimer deadline(kThreadEndBoundMs);
    if (!wait(deadline))
        logs::logger()->Error("{}::~{} the acquisition thread still runs", GetDeviceTwainName(),
                              GetDeviceTwainName());
    // run's last store released the image it wrote; reading the flag acquires it, whatever
    // QThread::wait's own lock guarantees.
    m_bThreadRunning.load(std::memory_order_acquire);
    if (m_ThreadXrayDetected != nullptr)
    {
        logs::logger()->Info("{}::~{} waiting for m_ThreadXrayDetected end", GetDeviceTwainName(),
                             GetDeviceTwainName());
        m_ThreadXrayDetected->wait(deadline);
        m_ThreadXrayDetected.reset();
        logs::logger()->Info("{}::~{} m_ThreadXrayDetected terminated", GetDeviceTwainName(),
                             GetDeviceTwainName());
    }
}

std::string QuorvikDevice::GetName() const
{
    return GetSensa2DeviceName(m_DeviceInfo);
}

std::string QuorvikDevice::GetNameAndSerialNumber() const
{
    return GetName() + " (serial number " + m_strSerialNumber + ")";
}

int QuorvikDevice::DecToHexString(char* pszOut, std::size_t outSize, const char* pBytes, int count)
{
    if (pszOut == nullptr || outSize == 0)
        return 0;
    pszOut[0] = '\0';
    for (int i = 0; i < count && pBytes != nullptr; ++i)
    {
        char szScratch[260];
        std::snprintf(szScratch, sizeof(szScratch), "%X",
                      static_cast<unsigned int>(static_cast<unsigned char>(pBytes[i])));
        char szDigits[3] = {'0', '0', '\0'};
        if (std::strlen(szScratch) < 2)
            szDigits[1] = szScratch[0];
        else
            std::memcpy(szDigits, szScratch, 2);

        const std::size_t position = 2 * static_cast<std::size_t>(i);
        if (position + 1 >= outSize)
            break;
        const std::size_t length = std::min<std::size_t>(2, outSize - 1 - position);
        std::memcpy(pszOut + position, szDigits, length);
        pszOut[position + length] = '\0';
    }
    return static_cast<int>(std::strlen(pszOut));
}

void QuorvikDevice::Int2HexStr(unsigned long value, int width, char* pszOut, std::size_t outSize)
{
    if (pszOut == nullptr || outSize == 0)
        return;
    char szText[16];
    std::snprintf(szText, sizeof(szText), "%X", static_cast<unsigned int>(static_cast<std::uint32_t>(value)));
    std::string text = szText;
    const std::size_t digits = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.size() < digits)
        text.insert(0, digits - text.size(), '0');
    else
        text.resize(digits);
    const std::size_t length = std::min(text.size(), outSize - 1);
    std::memcpy(pszOut, text.data(), length);
    pszOut[length] = '\0';
}

bool QuorvikDevice::Arm()
{
    // Arming again drops in the SDK an exposure that no thread has read out: said, never silently.
    TellUnreadExposureLost();
    m_bArmed = false;
    m_bFailureTold = false;
    // Only a running event thread can still bring the late X-ray event of the last image.
    const bool bEvents = m_ThreadXrayDetected != nullptr && m_ThreadXrayDetected->isRunning();
    int nLate = 0;
    {
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        nLate = m_nLateXrayEvents;
    }
    if (nLate > 0 && bEvents)
        logs::logger()->Info("{}::Arm waits for the X-ray event of the last image of {}",
                             GetDeviceTwainName(), GetName());
    int nForgotten = 0;
    {
        // Before the SDK's arming: an exposure taken at once may be reported before it returns. What
        // an earlier arming's stop decided does not reach this one. The late event of the last image
        // comes with it or soon after; one that has not come by then never will (the SDK dropped it),
        // and is no longer owed: the X-ray of this arming is its own, whatever came before.
        std::unique_lock<std::mutex> lock(m_MutexExposure);
        if (bEvents)
            m_LateXrayEventTaken.wait_until(lock, m_tLateXrayEventsDue,
                                            [this] { return m_nLateXrayEvents == 0; });
        nForgotten = m_nLateXrayEvents;
        m_nLateXrayEvents = 0;
        m_bXrayDetected = false;
        m_bAwaitingExposure = true;
        m_eStop = ArmingStop::None;
        m_bXrayAtStop = false;
        m_bWaitPending = false;
        m_bImageWaited = false;
        m_bLossTold = false;
    }
    if (nForgotten > 0)
        logs::logger()->Info("{}::Arm the X-ray event of the last image of {} never came: forgotten",
                             GetDeviceTwainName(), GetName());
    try
    {
        // "CancelAcquisition" in the text is an old function name, kept on purpose.
        if (GetHandle() == nullptr)
            throw QuorvikException(
                GetDeviceTwainName() + " CancelAcquisition error invalid handle: " + GetName(), false, "");
        if (gpDynamicLoadQuorvik->m_Sensa2_ArmDevice(m_hDevice, 0) != SENSA2_SUCCESS)
            throw QuorvikException(GetDeviceTwainName() + " Arm error: " + GetName(), true, "");
        m_bArmed = true;
        logs::logger()->Info("{}::Arm success for {}", GetDeviceTwainName(), GetName());
        return true;
    }
    catch (const QuorvikException& e)
    {
        m_bArmed = false;
        {
            // A sensor the SDK did not arm takes no exposure.
            std::lock_guard<std::mutex> lock(m_MutexExposure);
            m_bAwaitingExposure = false;
            m_bXrayDetected = false;
        }
        printErrorLine(e.GetErrorText());
        logs::logger()->Error("{}::Arm {}", GetDeviceTwainName(), e.GetErrorText());
        return false;
    }
}

bool QuorvikDevice::DecideStopLocked()
{
    // The X-ray came while the thread runs: disarming now would drop the patient's exposure.
    if (IsReadingOut())
        return false;
    // An arming that may still be exposed, or whose X-ray came before any thread was launched for
    // it: whatever its disarm drops from now on is this stop's doing.
    if (m_bArmed && (m_bAwaitingExposure || m_bXrayDetected))
        m_eStop = ArmingStop::Disarming;
    m_bAwaitingExposure = false;
    return true;
}

bool QuorvikDevice::SettleStopLocked(bool bStopped)
{
    if (bStopped)
    {
        if (m_eStop != ArmingStop::Disarming)
            return false;
        m_eStop = ArmingStop::Disarmed;
        return TakeLossLocked();
    }
    // The SDK keeps the arming, and with it an exposure taken meanwhile: the sensor is exposed, and
    // its wait gives the image. Otherwise it may still expose: an X-ray exposes it again.
    if (m_eStop == ArmingStop::Disarming)
        m_eStop = ArmingStop::None;
    if (!m_bImageWaited)
    {
        if (m_bXrayAtStop)
            m_bXrayDetected = true;
        m_bAwaitingExposure = !m_bXrayDetected;
    }
    m_bXrayAtStop = false;
    return false;
}

bool QuorvikDevice::TakeLossLocked()
{
    if (m_bLossTold || m_eStop != ArmingStop::Disarmed || m_bWaitPending || m_bImageWaited ||
        !(m_bXrayAtStop || m_bXrayDetected))
        return false;
    m_bLossTold = true;
    return true;
}

void QuorvikDevice::TellExposureLost()
{
    const std::string strText = GetDeviceTwainName() + "::TellExposureLost an exposure of device " +
                                GetNameAndSerialNumber() +
                                " came as the scan stopped: its image could not be kept";
    printErrorLine(strText);
    logs::logger()->Warn("{}", strText);
}

void QuorvikDevice::TellUnreadExposureLost()
{
    bool bLost = false;
    {
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        if (HasXrayUnread() && !m_bLossTold)
        {
            m_bLossTold = true;
            bLost = true;
        }
    }
    if (bLost)
        TellExposureLost();
}

bool QuorvikDevice::Disarm()
{
    try
    {
        // "CancelAcquisition" in the text is an old function name, kept on purpose.
        if (GetHandle() == nullptr)
            throw QuorvikException(
                GetDeviceTwainName() + " CancelAcquisition error invalid handle: " + GetName(), false, "");
        bool bArmed = false;
        bool bDecided = false;
        {
            std::lock_guard<std::mutex> lock(m_MutexExposure);
            bDecided = DecideStopLocked();
            bArmed = bDecided && m_bArmed;
            if (bArmed)
                m_bStopRequested = true;
        }
        if (!bDecided)
        {
            logs::logger()->Info("{}::Disarm {} was exposed: not disarmed, its read-out goes on",
                                 GetDeviceTwainName(), GetName());
            return true;
        }
        if (bArmed)
        {
            if (gpDynamicLoadQuorvik->m_Sensa2_DisarmDevice(m_hDevice) != SENSA2_SUCCESS)
                throw QuorvikException(GetDeviceTwainName() + " Disarm error: " + GetName(), true, "");
            m_bArmed = false;
            bool bLost = false;
            {
                std::lock_guard<std::mutex> lock(m_MutexExposure);
                bLost = SettleStopLocked(true);
            }
            logs::logger()->Info("{}::Disarm success for {}", GetDeviceTwainName(), GetName());
            if (bLost)
                TellExposureLost();
        }
    }
    catch (const QuorvikException& e)
    {
        // The sensor may still expose: it counts as armed, and an X-ray exposes it again.
        m_bArmed = true;
        {
            std::lock_guard<std::mutex> lock(m_MutexExposure);
            SettleStopLocked(false);
        }
        printErrorLine(e.GetErrorText());
        logs::logger()->Error("{}::Disarm {}", GetDeviceTwainName(), e.GetErrorText());
    }
    m_bImageAvailable = false;
    return !m_bArmed;
}

bool QuorvikDevice::CancelAcquisition(bool bProcessEvents)
{
    RequestAcquisitionStop();
    return WaitForAcquisitionEnd(QDeadlineTimer(kThreadEndBoundMs), bProcessEvents);
}

void QuorvikDevice::RequestAcquisitionStop()
{
    // Its texts say CancelAcquisition, the call it is the first half of, on purpose.
    logs::logger()->Info("Enter {}::CancelAcquisition for device {}", GetDeviceTwainName(), GetName());
    // Before the disarm: the thread's wait fails right after it, and must not count as a failure.
    m_bStopRequested = true;
    // An exposed sensor is not disarmed (Disarm says so): its read-out goes on.
    bool bDisarmFailed = false;
    if (m_bArmed)
    {
        logs::logger()->Info("{}::CancelAcquisition disarms {}", GetDeviceTwainName(), GetName());
        try
        {
            if (!Disarm())
                throw QuorvikException(GetDeviceTwainName() +
                                           " CancelAcquisition error in Sensa2_DisarmDevice: " + GetName(),
                                       true, "");
        }
        catch (const QuorvikException& e)
        {
            bDisarmFailed = true;
            printErrorLine(e.GetErrorText());
            logs::logger()->Error("{}::CancelAcquisition", GetDeviceTwainName());
        }
    }
    if (!bDisarmFailed || !m_bThreadRunning || GetHandle() == nullptr)
        return;

    // The close is a stop as well: decided under the exposure lock. An X-ray that came while the disarm
    // failed exposed the sensor, which the SDK kept armed: its wait gives the image, never to be cut
    // off by a close.
    bool bDecided = false;
    {
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        bDecided = DecideStopLocked();
    }
    if (!bDecided)
    {
        logs::logger()->Info("{}::CancelAcquisition device {} was exposed: its read-out goes on",
                             GetDeviceTwainName(), GetName());
        return;
    }
    // The sensor stays armed and its thread could wait for ever: closing the handle is the one call
    // that ends every pending wait on it (the event thread's as well). Either way the sensor is
    // beyond use: the sensor set releases it, and the next enabling searches again.
    m_bUnusable = true;
    logs::logger()->Error("{}::CancelAcquisition closes the handle of {} to end its wait",
                          GetDeviceTwainName(), GetName());
    if (gpDynamicLoadQuorvik->m_Sensa2_CloseDevice(m_hDevice) != SENSA2_SUCCESS)
    {
        {
            std::lock_guard<std::mutex> lock(m_MutexExposure);
            SettleStopLocked(false);
        }
        const QuorvikException error(
            GetDeviceTwainName() + " CancelAcquisition error in Sensa2_CloseDevice: " + GetName(), true, "");
        printErrorLine(error.GetErrorText());
        logs::logger()->Error("{}", error.GetErrorText());
        return;
    }
    // The SDK may give the number to the next handle it opens: never close it again.
    m_bHandleClosed = true;
    m_bArmed = false;
    bool bLost = false;
    {
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        bLost = SettleStopLocked(true);
    }
    if (bLost)
        TellExposureLost();
}

void QuorvikDevice::PollUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline,
                              bool bProcessEvents)
{
    while (!done() && !deadline.hasExpired())
    {
        if (bProcessEvents && m_pNotifications != nullptr && !m_bDetached)
            m_pNotifications->ProcessAllEvents();
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
    }
}

bool QuorvikDevice::WaitForAcquisitionEnd(const QDeadlineTimer& deadline, bool bProcessEvents)
{
    // Its texts say CancelAcquisition, the call it is the second half of, on purpose.
    // A thread that is no longer armed may still be fetching its image and announcing it: it is
    // waited for as well, so the caller never reads or releases what the thread still writes.
    const bool bWasRunning = m_bThreadRunning.load(std::memory_order_acquire);
    if (bWasRunning)
    {
        logs::logger()->Info(
            "{}::CancelAcquisition Wait until acquisition thread is finished to synchronize for device={}",
            GetDeviceTwainName(), GetName());
        PollUntil([this] { return !m_bThreadRunning.load(std::memory_order_acquire); }, deadline,
                  bProcessEvents);
    }
    // Once run has returned, only the thread's own end is left to wait for.
    const bool bEnded = !m_bThreadRunning.load(std::memory_order_acquire) && wait(deadline);
    if (!bEnded)
        logs::logger()->Error(
            "{}::CancelAcquisition acquisition thread of device={} did not end within {} ms",
            GetDeviceTwainName(), GetName(), kThreadEndBoundMs);
    else if (bWasRunning)
        logs::logger()->Info("{}::CancelAcquisition acquisition thread is finished for device={}",
                             GetDeviceTwainName(), GetName());
    logs::logger()->Info("Leave {}::CancelAcquisition", GetDeviceTwainName());
    return bEnded;
}

bool QuorvikDevice::WaitUntilStoppedOrExposed(const QDeadlineTimer& deadline, bool bProcessEvents)
{
    PollUntil([this] { return !m_bThreadRunning.load(std::memory_order_acquire) || HasExposureTaken(); },
              deadline, bProcessEvents);
    if (m_bThreadRunning.load(std::memory_order_acquire) && HasExposureTaken())
    {
        logs::logger()->Info("{}::CancelAcquisition device {} was exposed: its read-out goes on",
                             GetDeviceTwainName(), GetName());
        return true;
    }
    // Only the thread's own end is left to collect, or it did not end in time (logged there).
    return WaitForAcquisitionEnd(deadline, bProcessEvents);
}

void QuorvikDevice::TellImageDropped(const std::string& strReason)
{
    if (!m_bDropWarned.exchange(true))
        logs::logger()->Warn("{}::TellImageDropped an exposed image of device {} is dropped {}",
                             GetDeviceTwainName(), GetNameAndSerialNumber(), strReason);
}

bool QuorvikDevice::WaitForLastThread(const QDeadlineTimer& deadline)
{
    // The thread of the last scan has normally ended before its image was handed over; one still in
    // its last lines is waited for, so that a quick re-arming never skips this sensor.
    while (m_bThreadRunning.load(std::memory_order_acquire) && !deadline.hasExpired())
        QThread::msleep(1);
    if (!m_bThreadRunning.load(std::memory_order_acquire) && wait(deadline))
        return true;
    logs::logger()->Error("{}::WaitForLastThread acquisition thread still running for device {}",
                          GetDeviceTwainName(), GetName());
    return false;
}

bool QuorvikDevice::LaunchAcquisitionThread()
{
    logs::logger()->Info("Enter {}::LaunchAcquisitionThread for device {}", GetDeviceTwainName(), GetName());
    if (!WaitForLastThread(QDeadlineTimer(kThreadEndBoundMs)))
        return false;
    m_bImageAvailable = false;
    m_bThreadStarted = false;
    m_bStopRequested = false;
    m_bReadingOut = false;
    m_bDropWarned = false;
    m_bExposureLost = false;
    m_bThreadRunning = true;
    m_u16ScanWidth = m_u16Width;
    m_u16ScanHeight = m_u16Height;
    m_fScanResolutionDpi = m_fResolutionDpi;
    {
        // From now on the arming's image may come from this thread's wait: no stop counts it lost
        // before that wait is over.
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        m_bWaitPending = true;
    }
    start(QThread::InheritPriority);
    const QDeadlineTimer startDeadline(kThreadStartBoundMs);
    while (!m_bThreadStarted)
    {
        // A thread that could not be created never reports that it runs.
        if (!isRunning() && !m_bThreadStarted)
        {
            {
                std::lock_guard<std::mutex> lock(m_MutexExposure);
                m_bWaitPending = false;
            }
            m_bThreadRunning = false;
            logs::logger()->Error("{}::LaunchAcquisitionThread cannot start the thread for device {}",
                                  GetDeviceTwainName(), GetName());
            return false;
        }
        // It may still start later, armed: the caller cancels the scan, which stops it.
        if (startDeadline.hasExpired())
        {
            logs::logger()->Error(
                "{}::LaunchAcquisitionThread the thread did not start within {} ms for device {}",
                GetDeviceTwainName(), kThreadStartBoundMs, GetName());
            return false;
        }
        QThread::msleep(1); // a thread starts within a millisecond or two; every re-arming waits for it
    }
    logs::logger()->Info("Leave {}::LaunchAcquisitionThread", GetDeviceTwainName());
    return true;
}

void QuorvikDevice::PrepareAcquisition()
{
    m_pScan->Open();
}

void QuorvikDevice::ResetImageAvailable()
{
    m_bImageAvailable = false;
}

bool QuorvikDevice::IsImageAvailable() const
{
    return m_bImageAvailable;
}

bool QuorvikDevice::IsAcquisitionThreadRunning() const
{
    return m_bThreadRunning.load(std::memory_order_acquire);
}

bool QuorvikDevice::IsReadingOut() const
{
    // An X-ray reported before the thread was launched (an exposure at arming) counts from the
    // launch on; one of a sensor whose thread has ended is settled.
    return m_bReadingOut || (m_bXrayDetected && m_bThreadRunning.load(std::memory_order_acquire));
}

void QuorvikDevice::TakeXrayDetected()
{
    bool bExposed = false;
    bool bLost = false;
    {
        std::lock_guard<std::mutex> lock(m_MutexExposure);
        if (m_nLateXrayEvents > 0)
        {
            // The X-ray of an image already read out: its event comes after the image.
            --m_nLateXrayEvents;
            m_LateXrayEventTaken.notify_all();
        }
        else if (m_bAwaitingExposure)
        {
            m_bAwaitingExposure = false;
            m_bXrayDetected = true;
            bExposed = true;
        }
        else if (m_eStop != ArmingStop::None && !m_bXrayAtStop && !m_bImageWaited)
        {
            // The stop decided for this arming drops the exposure in the SDK, unless its disarm fails.
            m_bXrayAtStop = true;
            bLost = TakeLossLocked();
        }
    }
    if (bExposed)
        logs::logger()->Info("{}::TakeXrayDetected device {} was exposed: its image is read out",
                             GetDeviceTwainName(), GetName());
    if (bLost)
        TellExposureLost();
}

bool QuorvikDevice::HasRunningThreads() const
{
    return IsAcquisitionThreadRunning() || isRunning() ||
           (m_ThreadXrayDetected != nullptr && m_ThreadXrayDetected->isRunning());
}

bool QuorvikDevice::WaitForThreadsEnd(const QDeadlineTimer& deadline)
{
    // wait() also answers true for a thread that never started.
    bool bEnded = wait(deadline) && !IsAcquisitionThreadRunning();
    if (m_ThreadXrayDetected != nullptr)
        bEnded = m_ThreadXrayDetected->wait(deadline) && bEnded;
    return bEnded;
}

void QuorvikDevice::ReleaseImage()
{
    if (IsAcquisitionThreadRunning() || isRunning())
        return;
    m_pImage.reset();
}

DeviceImage QuorvikDevice::GetDeviceImage() const
{
    DeviceImage image;
    if (m_pImage == nullptr)
        return image;
    // run kept the image only when the SDK's file held at least these bytes.
    image.m_pData = m_pImage.get();
    image.m_nWidth = m_u16ImageWidth;
    image.m_nHeight = m_u16ImageHeight;
    image.m_nBitsPerPixel = 16;
    image.m_nBytes = std::size_t(2) * m_u16ImageWidth * m_u16ImageHeight;
    return image;
}

void QuorvikDevice::run()
{
    // The handle does not change while this thread runs; read it once.
    void* const hDevice = m_hDevice;
    // A failure to tell the dialog of, and where to tell it; kept for after the thread's end is published.
    std::string strError;
    std::shared_ptr<DialogNotifications> pNotifications;
    logs::logger()->Info("Enter {}::run for device {}", GetDeviceTwainName(), GetName());
    // The sensor was exposed when the thread failed: that exposure's image is lost.
    bool bExposed = false;
    m_bThreadStarted = true;
    try
    {
        const bool bWaited =
            gpDynamicLoadQuorvik->m_Sensa2_WaitForImage(hDevice, SENSA2_INFINITE) == SENSA2_SUCCESS;
        bool bLost = false;
        {
            std::lock_guard<std::mutex> lock(m_MutexExposure);
            m_bWaitPending = false;
            if (bWaited)
            {
                // The image is this arming's: an X-ray reported later is its late event, or not this
                // scan's.
                m_bAwaitingExposure = false;
                m_bReadingOut = true;
                m_bArmed = false;
                m_bImageWaited = true;
                if (!m_bXrayDetected && !m_bXrayAtStop)
                {
                    ++m_nLateXrayEvents;
                    m_tLateXrayEventsDue =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(kLateXrayEventBoundMs);
                }
            }
            else
            {
                // A wait that failed without a stop leaves the sensor as the SDK has it, perhaps still
                // armed: an X-ray then is still this arming's. One that a stop ended may have lost an
                // exposure.
                bLost = TakeLossLocked();
            }
            bExposed = IsReadingOut();
        }
        if (bLost)
            TellExposureLost();
        if (!bWaited)
            throw QuorvikException(GetDeviceTwainName() +
                                       " run error in Sensa2_WaitForImage: " + GetNameAndSerialNumber(),
                                   true, "");

        int size = 0;
        if (gpDynamicLoadQuorvik->m_Sensa2_GetImageFileSize(hDevice, &size) != SENSA2_SUCCESS)
            throw QuorvikException(GetDeviceTwainName() +
                                       " run error in Sensa2_GetImageFileSize: " + GetNameAndSerialNumber(),
                                   true, "");
        // Everything after the acquisition reads width x height 16-bit values from the buffer.
        const unsigned short u16Width = m_u16ScanWidth;
        const unsigned short u16Height = m_u16ScanHeight;
        const long long minimum = 2LL * u16Width * u16Height;
        if (size <= 0 || size < minimum)
            throw QuorvikException(GetDeviceTwainName() +
                                       " run error in Sensa2_GetImageFileSize: " + GetNameAndSerialNumber(),
                                   false,
                                   "image size " + std::to_string(size) + " below " +
                                       std::to_string(u16Width) + "x" + std::to_string(u16Height) + "x2");

        // The last image goes before the next is allocated: two never take memory at once.
        m_pImage.reset();
        m_pImage.reset(new (std::nothrow) char[static_cast<std::size_t>(size)]);
        if (m_pImage == nullptr)
            throw QuorvikException(GetDeviceTwainName() +
                                       " run error allocating the image: " + GetNameAndSerialNumber(),
                                   false, std::to_string(size) + " bytes");
        if (gpDynamicLoadQuorvik->m_Sensa2_GetImageFile(hDevice, m_pImage.get(), size, 0, 0) !=
            SENSA2_SUCCESS)
        {
            m_pImage.reset();
            throw QuorvikException(GetDeviceTwainName() +
                                       " run error in Sensa2_GetImageFile: " + GetNameAndSerialNumber(),
                                   true, "");
        }
        m_u16ImageWidth = u16Width;
        m_u16ImageHeight = u16Height;
        m_fImageResolutionDpi = m_fScanResolutionDpi;

        std::string strDropReason;
        const AcquisitionScan::Arrival arrival = m_pScan->KeepImage(
            m_bDetached,
            [this](std::uint64_t u64Order)
            {
                m_u64ImageOrder = u64Order;
                m_bImageAvailable = true;
            },
            strDropReason);
        // The image is held (or gone): the read-out is over, never unseen between the two.
        m_bReadingOut = false;
        m_bXrayDetected = false;
        if (arrival == AcquisitionScan::Arrival::Dropped)
        {
            TellImageDropped(strDropReason);
            m_pImage.reset();
        }
        else
        {
            logs::logger()->Info("{}::run m_bImageAvailable = true for device {}", GetDeviceTwainName(),
                                 GetName());
        }
        // Outside the scan's lock, which the application's thread takes to end the scan: the dialog's
        // notification is no business of that lock.
        if (arrival == AcquisitionScan::Arrival::First)
        {
            logs::logger()->Info("{}::run NotifyXferReadyIfNeeded", GetDeviceTwainName());
            if (m_pNotifications != nullptr)
                m_pNotifications->NotifyXferReadyIfNeeded();
        }
        else if (arrival == AcquisitionScan::Arrival::Queued)
        {
            logs::logger()->Info(
                "{}::run another image of the scan came first: this one is kept for the next transfer",
                GetDeviceTwainName());
        }
    }
    catch (const QuorvikException& e)
    {
        strError = e.GetErrorText();
        // A stop that was asked for (the source disarming its sensor: the scan was won by another,
        // a reset, a cancel, a disable) ends the SDK's wait as a failure too. That is the scan's
        // normal end: no error, nothing on the standard error stream, nothing for the dialog. No stop
        // cuts an exposure short: a failure once the sensor was exposed loses the patient's image.
        m_bExposureLost = bExposed;
        if (m_bStopRequested && !bExposed)
        {
            logs::logger()->Info("{}::run ended by the stop asked for: {}", GetDeviceTwainName(), strError);
        }
        else
        {
            m_bFailed = true;
            logs::logger()->Error("{}", strError);
            // A sensor that failed earlier and stayed armed (its disarm failed), not armed again
            // since, and failed again has been told of: the log is enough.
            if (!m_bFailureTold.exchange(true))
            {
                printErrorLine(strError);
                // Nothing else would ever tell the dialog: no one waits for this thread before the
                // transfer-ready. A detached sensor belongs to no dialog any more.
                if (!m_bDetached)
                    pNotifications = m_pNotifications;
            }
        }
    }
    logs::logger()->Info("Leave {}::run", GetDeviceTwainName());
    m_bReadingOut = false;
    m_bXrayDetected = false;
    m_bThreadRunning.store(false, std::memory_order_release);
    // Told once the thread no longer counts as running: the dialog then asks whether another sensor
    // still waits, and this one must not be among them. Only the copies taken above are used here.
    if (pNotifications != nullptr)
        pNotifications->NotifyAcquisitionFailed(strError);
}

bool QuorvikDevice::SetParameters(const _tDeviceParameters& parameters, bool bApply)
{
    if (bApply)
    {
        if (gpDynamicLoadQuorvik->m_Sensa2_SetParameters(m_hDevice, &parameters) != SENSA2_SUCCESS ||
            gpDynamicLoadQuorvik->m_Sensa2_SetParametersExt(
                m_hDevice, SENSA2_PARAMETER_EXT_DOSE_OPTIMIZATION,
                static_cast<std::uint32_t>(parameters.DoseOptimization)) != SENSA2_SUCCESS)
            return false;
    }
    m_Parameters = parameters;

    Sensa2_SENSOR_INFO info{};
    if (gpDynamicLoadQuorvik->m_Sensa2_GetSensorInfo(m_hDevice, &info) != SENSA2_SUCCESS)
    {
        logs::logger()->Error("{}::SetParameters error Sensa2_GetSensorInfo", GetDeviceTwainName());
        return true;
    }
    m_u16Width = info.u16Width;
    m_u16Height = info.u16Height;
    // The size just read is the binning's: the resolution goes with it, never with a record that
    // did not reach the sensor.
    m_fResolutionDpi = SensorResolutionDpi(m_Parameters.Binning);
    logs::logger()->Info("{}::SetParameters m_u16Width={} m_u16Height={}", GetDeviceTwainName(), m_u16Width,
                         m_u16Height);
    logs::logger()->Info("{}::SetParameters resolution={} dpi", GetDeviceTwainName(), m_fResolutionDpi);
    return true;
}

void QuorvikDevice::StartThreadXrayDetected()
{
    if (m_ThreadXrayDetected != nullptr)
        return; // one event thread per open handle
    m_ThreadXrayDetected = std::make_unique<xraydetectedthread>(m_hDevice, this);
    connect(m_ThreadXrayDetected.get(), &xraydetectedthread::xrayevent, this, &QuorvikDevice::OnXrayEvent,
            Qt::AutoConnection);
    m_ThreadXrayDetected->start(QThread::InheritPriority);
}

void QuorvikDevice::OnXrayEvent(int nEventCode)
{
    switch (nEventCode)
    {
    case SENSA2_EVENT_XRAY_DETECTED:
        logs::logger()->Info("{}::OnXrayEvent SENSA2_EVENT_XRAY_DETECTED", GetDeviceTwainName());
        if (m_pNotifications != nullptr && !m_bDetached)
            m_pNotifications->NotifyXRayCanBeSent(false);
        break;
    case SENSA2_EVENT_MAX_TEMPERATURE_ALERT:
        logs::logger()->Info("{}::OnXrayEvent SENSA2_EVENT_MAX_TEMPERATURE_ALERT", GetDeviceTwainName());
        SystemBeep::Beep();
        break;
    case SENSA2_EVENT_TEMPERATURE_BELOW_MAX:
        logs::logger()->Info("{}::OnXrayEvent SENSA2_EVENT_TEMPERATURE_BELOW_MAX", GetDeviceTwainName());
        SystemBeep::Beep();
        break;
    default:
        break;
    }
}
