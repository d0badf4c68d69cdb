// One open sensor of the SDK: arming, acquisition and event threads, parameter and flat-field files.
#include "source/QuorvikDevice.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "settings/CTwainAppFolder.h"
#include "source/DialogNotifications.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikException.h"
#include "source/SystemBeep.h"
#include "source/xraydetectedthread.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>

namespace
{
// Whether something other than a regular file (a FIFO, a device, a folder, or a link to one) has the
// name; an absent file is fine to write.
bool IsNoRegularFile(const QString& path)
{
    return platform::RegularFileOfAtMost(platform::ToLocalPath(path), UINT64_MAX) ==
           platform::FileKind::NotRegular;
}

// Writes a file of the source's data folders whole (see platform::ReplaceFile), unless the name is no
// regular file (a FIFO, a device, a link to one): replacing what it names is not the source's to do.
// False with the reason for the log line, and whether the new file could be made at all.
bool ReplaceDataFile(const QString& path, const QByteArray& bytes, std::string& reason, bool& bCreated)
{
    bCreated = false;
    if (IsNoRegularFile(path))
    {
        reason = platform::FileKindText(platform::FileKind::NotRegular);
        return false;
    }
    const platform::ReplaceResult result = platform::ReplaceFile(
        platform::ToLocalPath(path), bytes.constData(), static_cast<std::size_t>(bytes.size()), reason);
    bCreated = result != platform::ReplaceResult::NotCreated;
    return result == platform::ReplaceResult::Replaced;
}

// The parameter file's stream version; for 32-bit integers it changes nothing.
constexpr int kParameterStreamVersion = 19;
// 19 values of 4 bytes: the 18 fields, Param10 twice.
constexpr qint64 kParameterFileSize = 76;
// The files the source reads are regular files within these bounds; anything else (a FIFO, a link to
// a device) could block the open or never end, and is skipped. A flat-field image of the largest
// sensor is some 6 MB.
constexpr std::uint64_t kMaxParameterFileBytes = 64 * 1024;
constexpr std::uint64_t kMaxFfcFileBytes = 64 * 1024 * 1024;

// True for a file that must not be read: logged as skipped, with the function that skips it.
bool IsSkipped(const char* function, const std::string& path, std::uint64_t maxBytes)
{
    const platform::FileKind kind = platform::RegularFileOfAtMost(path, maxBytes);
    if (kind != platform::FileKind::NotRegular && kind != platform::FileKind::TooLarge)
        return false;
    logs::Log::getInstance()->Warn("{}::{} skipped {}: {}", GetDeviceTwainName(), function, path,
                                   platform::FileKindText(kind));
    return true;
}

// Reads one parameter file whole into `parameters`; a file too short to hold every value leaves
// them untouched. `bOpened` tells whether the file could be opened at all.
bool ReadParameterFile(const QString& path, _tDeviceParameters& parameters, bool& bOpened)
{
    QFile file(path);
    bOpened = file.open(QIODevice::ReadOnly);
    if (!bOpened)
        return false;
    QDataStream stream(&file);
    stream.setVersion(kParameterStreamVersion);
    _tDeviceParameters read{};
    stream >> read;
    if (stream.status() != QDataStream::Ok)
        return false;
    parameters = read;
    return true;
}

} // namespace

bool QuorvikDevice::m_bImageAcquired = false;
std::mutex QuorvikDevice::m_MutexImage;

QDataStream& operator<<(QDataStream& stream, const _tDeviceParameters& parameters)
{
    stream << parameters.IntegrationMode << parameters.IntegrationTime << parameters.Binning
           << parameters.TriggerMode << parameters.XvisDetectionThreshold << parameters.ChainOffsetSelection
           << parameters.ManualChainOffset << parameters.AutoRearm << parameters.Gain << parameters.Param9
           << parameters.Param10 << parameters.Param10 << parameters.Param11 << parameters.Param12
           << parameters.Param13 << parameters.Param14 << parameters.Param15 << parameters.Param16
           << parameters.DoseOptimization;
    return stream;
}

QDataStream& operator>>(QDataStream& stream, _tDeviceParameters& parameters)
{
    stream >> parameters.IntegrationMode >> parameters.IntegrationTime >> parameters.Binning >>
        parameters.TriggerMode >> parameters.XvisDetectionThreshold >> parameters.ChainOffsetSelection >>
        parameters.ManualChainOffset >> parameters.AutoRearm >> parameters.Gain >> parameters.Param9 >>
        parameters.Param10 >> parameters.Param10 >> parameters.Param11 >> parameters.Param12 >>
        parameters.Param13 >> parameters.Param14 >> parameters.Param15 >> parameters.Param16 >>
        parameters.DoseOptimization;
    return stream;
}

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
        logs::Log::getInstance()->Error("{}::~{} the acquisition thread still runs", GetDeviceTwainName(),
                                        GetDeviceTwainName());
    // run's last store released the image it wrote; reading the flag acquires it, whatever
    // QThread::wait's own lock guarantees.
    m_bThreadRunning.load(std::memory_order_acquire);
    if (m_ThreadXrayDetected != nullptr)
    {
        logs::Log::getInstance()->Info("{}::~{} waiting for m_ThreadXrayDetected end", GetDeviceTwainName(),
                                       GetDeviceTwainName());
        m_ThreadXrayDetected->wait(deadline);
        delete m_ThreadXrayDetected;
        m_ThreadXrayDetected = nullptr;
        logs::Log::getInstance()->Info("{}::~{} m_ThreadXrayDetected terminated", GetDeviceTwainName(),
                                       GetDeviceTwainName());
    }
}

std::string QuorvikDevice::GetName() const
{
    return GetSensa2DeviceName(m_DeviceInfo);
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
    m_bArmed = false;
    try
    {
        if (GetHandle() == nullptr)
            throw QuorvikException(
                GetDeviceTwainName() + " CancelAcquisition error invalid handle: " + GetName(), false, "");
        if (gpDynamicLoadQuorvik->m_Sensa2_ArmDevice(m_hDevice, 0) != SENSA2_SUCCESS)
            throw QuorvikException(GetDeviceTwainName() + " Arm error: " + GetName(), true, "");
        m_bArmed = true;
        logs::Log::getInstance()->Info("{}::Arm success for {}", GetDeviceTwainName(), GetName());
        return true;
    }
    catch (const QuorvikException& e)
    {
        m_bArmed = false;
        std::cerr << e.GetErrorText() << std::endl;
        logs::Log::getInstance()->Error("{}::Arm {}", GetDeviceTwainName(), e.GetErrorText());
        return false;
    }
}

bool QuorvikDevice::Disarm()
{
    try
    {
        if (GetHandle() == nullptr)
            throw QuorvikException(
                GetDeviceTwainName() + " CancelAcquisition error invalid handle: " + GetName(), false, "");
        if (m_bArmed)
        {
            m_bStopRequested = true;
            if (gpDynamicLoadQuorvik->m_Sensa2_DisarmDevice(m_hDevice) != SENSA2_SUCCESS)
                throw QuorvikException(GetDeviceTwainName() + " Disarm error: " + GetName(), true, "");
            m_bArmed = false;
            logs::Log::getInstance()->Info("{}::Disarm success for {}", GetDeviceTwainName(), GetName());
        }
    }
    catch (const QuorvikException& e)
    {
        // The sensor may still expose: it counts as armed.
        m_bArmed = true;
        std::cerr << e.GetErrorText() << std::endl;
        logs::Log::getInstance()->Error("{}::Disarm {}", GetDeviceTwainName(), e.GetErrorText());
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
    logs::Log::getInstance()->Info("Enter {}::CancelAcquisition for device {}", GetDeviceTwainName(),
                                   GetName());
    // Before the disarm: the thread's wait fails right after it, and must not count as a failure.
    m_bStopRequested = true;
    bool bDisarmFailed = false;
    if (m_bArmed)
    {
        logs::Log::getInstance()->Info("{}::CancelAcquisition disarms {}", GetDeviceTwainName(), GetName());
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
            std::cerr << e.GetErrorText() << std::endl;
            logs::Log::getInstance()->Error("{}::CancelAcquisition", GetDeviceTwainName());
        }
    }
    if (!bDisarmFailed || !m_bThreadRunning || GetHandle() == nullptr)
        return;

    // The sensor stays armed and its thread could wait for ever: closing the handle is the one call
    // that ends every pending wait on it (the event thread's as well). Either way the sensor is
    // beyond use: the sensor set releases it, and the next enabling searches again.
    m_bUnusable = true;
    logs::Log::getInstance()->Error("{}::CancelAcquisition closes the handle of {} to end its wait",
                                    GetDeviceTwainName(), GetName());
    if (gpDynamicLoadQuorvik->m_Sensa2_CloseDevice(m_hDevice) != SENSA2_SUCCESS)
    {
        const QuorvikException error(
            GetDeviceTwainName() + " CancelAcquisition error in Sensa2_CloseDevice: " + GetName(), true, "");
        std::cerr << error.GetErrorText() << std::endl;
        logs::Log::getInstance()->Error("{}", error.GetErrorText());
        return;
    }
    // The SDK may give the number to the next handle it opens: never close it again.
    m_bHandleClosed = true;
    m_bArmed = false;
}

bool QuorvikDevice::WaitForAcquisitionEnd(const QDeadlineTimer& deadline, bool bProcessEvents)
{
    // A thread that is no longer armed may still be fetching its image and announcing it: it is
    // waited for as well, so the caller never reads or releases what the thread still writes.
    const bool bWasRunning = m_bThreadRunning.load(std::memory_order_acquire);
    if (bWasRunning)
    {
        logs::Log::getInstance()->Info(
            "{}::CancelAcquisition Wait until acquisition thread is finished to synchronize for device={}",
            GetDeviceTwainName(), GetName());
        while (m_bThreadRunning.load(std::memory_order_acquire) && !deadline.hasExpired())
        {
            if (bProcessEvents && m_pNotifications != nullptr && !m_bDetached)
                m_pNotifications->ProcessAllEvents();
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
        }
    }
    // Once run has returned, only the thread's own end is left to wait for.
    const bool bEnded = !m_bThreadRunning.load(std::memory_order_acquire) && wait(deadline);
    if (!bEnded)
        logs::Log::getInstance()->Error(
            "{}::CancelAcquisition acquisition thread of device={} did not end within {} ms",
            GetDeviceTwainName(), GetName(), kThreadEndBoundMs);
    else if (bWasRunning)
        logs::Log::getInstance()->Info("{}::CancelAcquisition acquisition thread is finished for device={}",
                                       GetDeviceTwainName(), GetName());
    logs::Log::getInstance()->Info("Leave {}::CancelAcquisition", GetDeviceTwainName());
    return bEnded;
}

bool QuorvikDevice::WaitForLastThread(const QDeadlineTimer& deadline)
{
    // The thread of the last scan has normally ended before its image was handed over; one still in
    // its last lines is waited for, so that a quick re-arming never skips this sensor.
    while (m_bThreadRunning.load(std::memory_order_acquire) && !deadline.hasExpired())
        QThread::msleep(1);
    if (!m_bThreadRunning.load(std::memory_order_acquire) && wait(deadline))
        return true;
    logs::Log::getInstance()->Error(
        "{}::LaunchAcquisitionThread acquisition thread still running for device {}", GetDeviceTwainName(),
        GetName());
    return false;
}

bool QuorvikDevice::LaunchAcquisitionThread()
{
    logs::Log::getInstance()->Info("Enter {}::LaunchAcquisitionThread for device {}", GetDeviceTwainName(),
                                   GetName());
    if (!WaitForLastThread(QDeadlineTimer(kThreadEndBoundMs)))
        return false;
    m_bImageAvailable = false;
    m_bThreadStarted = false;
    m_bStopRequested = false;
    m_bThreadRunning = true;
    m_u16ScanWidth = m_u16Width;
    m_u16ScanHeight = m_u16Height;
    start(QThread::InheritPriority);
    const QDeadlineTimer startDeadline(kThreadStartBoundMs);
    while (!m_bThreadStarted)
    {
        // A thread that could not be created never reports that it runs.
        if (!isRunning() && !m_bThreadStarted)
        {
            m_bThreadRunning = false;
            logs::Log::getInstance()->Error(
                "{}::LaunchAcquisitionThread cannot start the thread for device {}", GetDeviceTwainName(),
                GetName());
            return false;
        }
        // It may still start later, armed: the caller cancels the scan, which stops it.
        if (startDeadline.hasExpired())
        {
            logs::Log::getInstance()->Error(
                "{}::LaunchAcquisitionThread the thread did not start within {} ms for device {}",
                GetDeviceTwainName(), kThreadStartBoundMs, GetName());
            return false;
        }
        QThread::msleep(1); // a thread starts within a millisecond or two; every re-arming waits for it
    }
    logs::Log::getInstance()->Info("Leave {}::LaunchAcquisitionThread", GetDeviceTwainName());
    return true;
}

void QuorvikDevice::PrepareAcquisition()
{
    // No thread of the scan runs yet; the lock only orders this write after the last scan's.
    std::lock_guard<std::mutex> lock(m_MutexImage);
    m_bImageAcquired = false;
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
    logs::Log::getInstance()->Info("Enter {}::run for device {}", GetDeviceTwainName(), GetName());
    m_bThreadStarted = true;
    try
    {
        if (gpDynamicLoadQuorvik->m_Sensa2_WaitForImage(hDevice, SENSA2_INFINITE) != SENSA2_SUCCESS)
            throw QuorvikException(GetDeviceTwainName() + " run error in Sensa2_WaitForImage: " + GetName(),
                                   true, "");
        m_bArmed = false;

        int size = 0;
        if (gpDynamicLoadQuorvik->m_Sensa2_GetImageFileSize(hDevice, &size) != SENSA2_SUCCESS)
            throw QuorvikException(
                GetDeviceTwainName() + " run error in Sensa2_GetImageFileSize: " + GetName(), true, "");
        // Everything after the acquisition reads width x height 16-bit values from the buffer.
        const unsigned short u16Width = m_u16ScanWidth;
        const unsigned short u16Height = m_u16ScanHeight;
        const long long minimum = 2LL * u16Width * u16Height;
        if (size <= 0 || size < minimum)
            throw QuorvikException(
                GetDeviceTwainName() + " run error in Sensa2_GetImageFileSize: " + GetName(), false,
                "image size " + std::to_string(size) + " below " + std::to_string(u16Width) + "x" +
                    std::to_string(u16Height) + "x2");

        // The last image goes before the next is allocated: two never take memory at once.
        m_pImage.reset();
        m_pImage.reset(new (std::nothrow) char[static_cast<std::size_t>(size)]);
        if (m_pImage == nullptr)
            throw QuorvikException(GetDeviceTwainName() + " run error allocating the image: " + GetName(),
                                   false, std::to_string(size) + " bytes");
        if (gpDynamicLoadQuorvik->m_Sensa2_GetImageFile(hDevice, m_pImage.get(), size, 0, 0) !=
            SENSA2_SUCCESS)
        {
            m_pImage.reset();
            throw QuorvikException(GetDeviceTwainName() + " run error in Sensa2_GetImageFile: " + GetName(),
                                   true, "");
        }
        m_u16ImageWidth = u16Width;
        m_u16ImageHeight = u16Height;

        std::lock_guard<std::mutex> lock(m_MutexImage);
        if (m_bDetached)
        {
            logs::Log::getInstance()->Info(
                "{}::run device {} no longer belongs to a sensor set=>discard image", GetDeviceTwainName(),
                GetName());
            m_pImage.reset();
        }
        else if (m_bImageAcquired)
        {
            logs::Log::getInstance()->Info(
                "{}::run m_bImageAvailable already available=>discard image for device {}",
                GetDeviceTwainName(), GetName());
            m_pImage.reset();
        }
        else
        {
            m_bImageAcquired = true;
            logs::Log::getInstance()->Info("{}::run m_bImageAvailable = true for device {}",
                                           GetDeviceTwainName(), GetName());
            m_bImageAvailable = true;
            logs::Log::getInstance()->Info("{}::run NotifyXferReadyIfNeeded", GetDeviceTwainName());
            if (m_pNotifications != nullptr)
                m_pNotifications->NotifyXferReadyIfNeeded();
        }
    }
    catch (const QuorvikException& e)
    {
        const std::string strError = e.GetErrorText();
        std::cerr << strError << std::endl;
        logs::Log::getInstance()->Error("{}", strError);
        // Nothing else would ever tell the dialog: no one waits for this thread before the
        // transfer-ready. A stop that was asked for, or a scan that another sensor has won
        // already, is no failure of the scan. The image lock held now means another thread is
        // winning the scan or telling a failure of it: this one has nothing to add, and must not
        // wait for that thread's notification to end.
        std::unique_lock<std::mutex> lock(m_MutexImage, std::try_to_lock);
        if (!m_bStopRequested && !m_bDetached && m_pNotifications != nullptr && lock.owns_lock() &&
            !m_bImageAcquired)
            m_pNotifications->NotifyAcquisitionFailed(strError);
    }
    logs::Log::getInstance()->Info("Leave {}::run", GetDeviceTwainName());
    m_bThreadRunning.store(false, std::memory_order_release);
}

QString QuorvikDevice::GetParameterFilePath(const std::string& strName) const
{
    return platform::FromLocalPath(GetTwainAppFolder("sensors_parameters", true) + strName + ".bin");
}

bool QuorvikDevice::LoadParameters(_tDeviceParameters& parameters)
{
    logs::Log::getInstance()->Info("Enter {}::LoadParameters for device {}", GetDeviceTwainName(), GetName());
    for (const std::string& strName : {m_strSerialNumber, std::string("default_sensor_parameters")})
    {
        const QString path = GetParameterFilePath(strName);
        const std::string strPath = platform::ToLocalPath(path);
        if (IsSkipped("LoadParameters", strPath, kMaxParameterFileBytes))
            continue;
        bool bOpened = false;
        if (ReadParameterFile(path, parameters, bOpened))
        {
            logs::Log::getInstance()->Info("{}::LoadParameters open file {}", GetDeviceTwainName(), strPath);
            return true;
        }
        if (bOpened)
            logs::Log::getInstance()->Warn("{}::LoadParameters file shorter than {} bytes {}",
                                           GetDeviceTwainName(), kParameterFileSize, strPath);
        else
            logs::Log::getInstance()->Warn("{}::LoadParameters cannot open file {}", GetDeviceTwainName(),
                                           strPath);
    }
    return false;
}

bool QuorvikDevice::SaveParameters(const _tDeviceParameters& parameters)
{
    logs::Log::getInstance()->Info("Enter {}::SaveParameters for device {}", GetDeviceTwainName(), GetName());
    const QString path = GetParameterFilePath(m_strSerialNumber);
    // Written beside the file and renamed over it, so a failed write leaves the old file whole; another
    // user's file is replaced too. A name that is no regular file is not written (see ReplaceDataFile).
    // The log lines name the system's reason: a folder that this user may not write is the usual one.
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(kParameterStreamVersion);
        stream << parameters;
    }
    std::string reason;
    bool bCreated = false;
    if (!ReplaceDataFile(path, bytes, reason, bCreated))
    {
        if (bCreated)
            logs::Log::getInstance()->Error("{}::SaveParameters error writing file {}: {}",
                                            GetDeviceTwainName(), platform::ToLocalPath(path), reason);
        else
            logs::Log::getInstance()->Error("{}::SaveParameters error opening file {}: {}",
                                            GetDeviceTwainName(), platform::ToLocalPath(path), reason);
        return false;
    }
    return true;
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
        logs::Log::getInstance()->Error("{}::SetParameters error Sensa2_GetSensorInfo", GetDeviceTwainName());
        return true;
    }
    m_u16Width = info.u16Width;
    m_u16Height = info.u16Height;
    logs::Log::getInstance()->Info("{}::SetParameters m_u16Width={} m_u16Height={}", GetDeviceTwainName(),
                                   m_u16Width, m_u16Height);
    return true;
}

QString QuorvikDevice::GetFfcFilePath() const
{
    return platform::FromLocalPath(GetTwainAppFolder("sensors_ffc", true) + m_strSerialNumber + ".FFC");
}

bool QuorvikDevice::CheckFfcExist() const
{
    logs::Log::getInstance()->Info("Enter QuorvikDevice::CheckFfcExist for device {}", GetName());
    const bool bExists = QFileInfo::exists(GetFfcFilePath());
    logs::Log::getInstance()->Info("{}::CheckFfcExist FFC found: {}", GetDeviceTwainName(), bExists);
    return bExists;
}

bool QuorvikDevice::LoadFfc()
{
    logs::Log::getInstance()->Info("Enter {}::LoadFfc for device {}", GetDeviceTwainName(), GetName());
    m_bFfcLoaded = false;
    const QString path = GetFfcFilePath();
    const std::string localPath = platform::ToLocalPath(path);
    // The SDK reads the file itself: it must not be handed one that it would never finish.
    if (IsSkipped("LoadFfc", localPath, kMaxFfcFileBytes))
        return false;
    // Opened only to find out whether the SDK will be able to read it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        logs::Log::getInstance()->Error("{}::LoadFfc error opening file {}", GetDeviceTwainName(), localPath);
        return false;
    }
    if (gpDynamicLoadQuorvik->m_Sensa2_LoadCorrectionImageFile(m_hDevice, localPath.c_str()) !=
        SENSA2_SUCCESS)
    {
        logs::Log::getInstance()->Error("{}::LoadFfc error Sensa2_LoadCorrectionImageFile {}",
                                        GetDeviceTwainName(), localPath);
        return false;
    }
    m_bFfcLoaded = true;
    logs::Log::getInstance()->Info("Leave {}::LoadFfc success for device {}", GetDeviceTwainName(),
                                   GetName());
    return true;
}

bool QuorvikDevice::DownloadFfcFromFlash(tSensa2FfcLocation eFfcLocation)
{
    logs::Log::getInstance()->Info("Enter {}::DownloadFfcFromFlash for device {} eFfcLocation={}",
                                   GetDeviceTwainName(), GetName(), static_cast<int>(eFfcLocation));
    m_bFfcLoaded = false;

    int size = 0;
    if (gpDynamicLoadQuorvik->m_Sensa2_GetFfcSize(m_hDevice, &size) != SENSA2_SUCCESS || size <= 0)
    {
        logs::Log::getInstance()->Error("{}::DownloadFfcFromFlash error Sensa2_GetFfcSize for device {}",
                                        GetDeviceTwainName(), GetName());
        return false;
    }
    const std::unique_ptr<char[]> pBuffer(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!pBuffer || gpDynamicLoadQuorvik->m_Sensa2_DownloadFfc(m_hDevice, eFfcLocation, pBuffer.get(),
                                                               size) != SENSA2_SUCCESS)
    {
        logs::Log::getInstance()->Error("{}::DownloadFfcFromFlash error Sensa2_DownloadFfc for device {}",
                                        GetDeviceTwainName(), GetName());
        return false;
    }

    const QString path = GetFfcFilePath();
    // Written beside the file and renamed over it: a failed write leaves no partial file, and an
    // earlier file stays as it was (see ReplaceDataFile).
    std::string reason;
    bool bCreated = false;
    if (!ReplaceDataFile(path, QByteArray::fromRawData(pBuffer.get(), size), reason, bCreated))
    {
        if (bCreated)
            logs::Log::getInstance()->Error("{}::LoadFfc write file error {}: {}", GetDeviceTwainName(),
                                            platform::ToLocalPath(path), reason);
        else
            logs::Log::getInstance()->Error("{}::LoadFfc error opening file {}: {}", GetDeviceTwainName(),
                                            platform::ToLocalPath(path), reason);
        return false;
    }

    if (gpDynamicLoadQuorvik->m_Sensa2_LoadCorrectionImageBuffer(m_hDevice, pBuffer.get(), size) !=
        SENSA2_SUCCESS)
    {
        logs::Log::getInstance()->Error(
            "{}::DownloadFfcFromFlash error Sensa2_LoadCorrectionImageBuffer for device {}",
            GetDeviceTwainName(), GetName());
        return false;
    }
    m_bFfcLoaded = true;
    logs::Log::getInstance()->Info("Leave {}::DownloadFfcFromFlash success for device {}",
                                   GetDeviceTwainName(), GetName());
    return true;
}

void QuorvikDevice::StartThreadXrayDetected()
{
    if (m_ThreadXrayDetected != nullptr)
        return; // one event thread per open handle
    m_ThreadXrayDetected = new xraydetectedthread(m_hDevice, this);
    connect(m_ThreadXrayDetected, &xraydetectedthread::xrayevent, this, &QuorvikDevice::OnXrayEvent,
            Qt::AutoConnection);
    m_ThreadXrayDetected->start(QThread::InheritPriority);
}

void QuorvikDevice::OnXrayEvent(int nEventCode)
{
    switch (nEventCode)
    {
    case SENSA2_EVENT_XRAY_DETECTED:
        logs::Log::getInstance()->Info("{}::OnXrayEvent SENSA2_EVENT_XRAY_DETECTED", GetDeviceTwainName());
        if (m_pNotifications != nullptr && !m_bDetached)
            m_pNotifications->NotifyXRayCanBeSent(false);
        break;
    case SENSA2_EVENT_MAX_TEMPERATURE_ALERT:
        logs::Log::getInstance()->Info("{}::OnXrayEvent SENSA2_EVENT_MAX_TEMPERATURE_ALERT",
                                       GetDeviceTwainName());
        SystemBeep::Beep();
        break;
    case SENSA2_EVENT_TEMPERATURE_BELOW_MAX:
        logs::Log::getInstance()->Info("{}::OnXrayEvent SENSA2_EVENT_TEMPERATURE_BELOW_MAX",
                                       GetDeviceTwainName());
        SystemBeep::Beep();
        break;
    default:
        break;
    }
}

bool QuorvikDevice::CreateTwainAppFolder()
{
    return CTwainAppFolder::Create();
}

bool QuorvikDevice::CreateDefaultTwainAppFolders()
{
    return CTwainAppFolder::CreateDefaultFolders();
}

std::string QuorvikDevice::GetTwainAppFolder(const std::string& sub, bool bSlash)
{
    return CTwainAppFolder::Get(sub, bSlash);
}
