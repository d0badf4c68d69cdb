// QuorvikDevice: the parameter file, the flat-field file and the application folder that holds them.
#include "source/QuorvikDevice.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "settings/CTwainAppFolder.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikException.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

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
// A failure is logged with the system's reason (a folder that this user may not write is the usual
// one, and the log then names the group to join), as "<device>::<notCreated> <path>: <reason>" when no
// new file could be made, else as "<device>::<notWritten> <path>: <reason>"; `failure` receives
// "<path>: <reason>" for the user's box.
bool ReplaceDataFile(const QString& path, const QByteArray& bytes, const char* notCreated,
                     const char* notWritten, std::string& failure)
{
    const std::string localPath = platform::ToLocalPath(path);
    std::string reason;
    platform::ReplaceResult result = platform::ReplaceResult::NotCreated;
    if (IsNoRegularFile(path))
        reason = platform::FileKindText(platform::FileKind::NotRegular);
    else
        result = platform::ReplaceFile(localPath, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                       reason);
    if (result == platform::ReplaceResult::Replaced)
        return true;
    failure = CTwainAppFolder::FileNotWritten(localPath, reason);
    logs::logger()->Error("{}::{} {}", GetDeviceTwainName(),
                          result == platform::ReplaceResult::NotCreated ? notCreated : notWritten, failure);
    return false;
}

// The SDK's reason for the call that just failed on this thread, as ": <reason>" after a log text; ""
// when the SDK gives none.
std::string SdkReasonSuffix(const std::string& reason)
{
    return reason.empty() ? std::string() : ": " + reason;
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
    logs::logger()->Warn("{}::{} skipped {}: {}", GetDeviceTwainName(), function, path,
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

QString QuorvikDevice::GetParameterFilePath(const std::string& strName) const
{
    return platform::FromLocalPath(GetTwainAppFolder("sensors_parameters", true) + strName + ".bin");
}

bool QuorvikDevice::LoadParameters(_tDeviceParameters& parameters)
{
    logs::logger()->Info("Enter {}::LoadParameters for device {}", GetDeviceTwainName(), GetName());
    for (const std::string& strName : {m_strSerialNumber, std::string("default_sensor_parameters")})
    {
        const QString path = GetParameterFilePath(strName);
        const std::string strPath = platform::ToLocalPath(path);
        if (IsSkipped("LoadParameters", strPath, kMaxParameterFileBytes))
            continue;
        bool bOpened = false;
        if (ReadParameterFile(path, parameters, bOpened))
        {
            logs::logger()->Info("{}::LoadParameters open file {}", GetDeviceTwainName(), strPath);
            return true;
        }
        if (bOpened)
            logs::logger()->Warn("{}::LoadParameters file shorter than {} bytes {}", GetDeviceTwainName(),
                                 kParameterFileSize, strPath);
        else
            logs::logger()->Warn("{}::LoadParameters cannot open file {}", GetDeviceTwainName(), strPath);
    }
    return false;
}

bool QuorvikDevice::SaveParameters(const _tDeviceParameters& parameters)
{
    logs::logger()->Info("Enter {}::SaveParameters for device {}", GetDeviceTwainName(), GetName());
    m_strFileError.clear();
    const QString path = GetParameterFilePath(m_strSerialNumber);
    // Written beside the file and renamed over it, so a failed write leaves the old file whole; another
    // user's file is replaced too.
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(kParameterStreamVersion);
        stream << parameters;
    }
    return ReplaceDataFile(path, bytes, "SaveParameters error opening file",
                           "SaveParameters error writing file", m_strFileError);
}

QString QuorvikDevice::GetFfcFilePath() const
{
    return platform::FromLocalPath(GetTwainAppFolder("sensors_ffc", true) + m_strSerialNumber + ".FFC");
}

bool QuorvikDevice::CheckFfcExist() const
{
    logs::logger()->Info("Enter QuorvikDevice::CheckFfcExist for device {}", GetName());
    const bool bExists = QFileInfo::exists(GetFfcFilePath());
    logs::logger()->Info("{}::CheckFfcExist FFC found: {}", GetDeviceTwainName(), bExists);
    return bExists;
}

bool QuorvikDevice::LoadFfc()
{
    logs::logger()->Info("Enter {}::LoadFfc for device {}", GetDeviceTwainName(), GetName());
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
        logs::logger()->Error("{}::LoadFfc error opening file {}", GetDeviceTwainName(), localPath);
        return false;
    }
    if (gpDynamicLoadQuorvik->m_Sensa2_LoadCorrectionImageFile(m_hDevice, localPath.c_str()) !=
        SENSA2_SUCCESS)
    {
        logs::logger()->Error("{}::LoadFfc error Sensa2_LoadCorrectionImageFile {}", GetDeviceTwainName(),
                              localPath);
        return false;
    }
    m_bFfcLoaded = true;
    logs::logger()->Info("Leave {}::LoadFfc success for device {}", GetDeviceTwainName(), GetName());
    return true;
}

bool QuorvikDevice::DownloadFfcFromFlash(tSensa2FfcLocation eFfcLocation)
{
    logs::logger()->Info("Enter {}::DownloadFfcFromFlash for device {} eFfcLocation={}", GetDeviceTwainName(),
                         GetName(), static_cast<int>(eFfcLocation));
    m_bFfcLoaded = false;
    m_strFileError.clear();

    // Each failure of the SDK carries the SDK's own reason, in the log and for the dialog's box.
    int size = 0;
    if (gpDynamicLoadQuorvik->m_Sensa2_GetFfcSize(m_hDevice, &size) != SENSA2_SUCCESS)
    {
        m_strFileError = SdkLastErrorText();
        logs::logger()->Error("{}::DownloadFfcFromFlash error Sensa2_GetFfcSize for device {}{}",
                              GetDeviceTwainName(), GetName(), SdkReasonSuffix(m_strFileError));
        return false;
    }
    if (size <= 0)
    {
        m_strFileError = "the sensor reports a flat-field image of " + std::to_string(size) + " bytes";
        logs::logger()->Error("{}::DownloadFfcFromFlash error Sensa2_GetFfcSize for device {}: {}",
                              GetDeviceTwainName(), GetName(), m_strFileError);
        return false;
    }
    const std::unique_ptr<char[]> pBuffer(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!pBuffer || gpDynamicLoadQuorvik->m_Sensa2_DownloadFfc(m_hDevice, eFfcLocation, pBuffer.get(),
                                                               size) != SENSA2_SUCCESS)
    {
        m_strFileError =
            pBuffer ? SdkLastErrorText() : "not enough memory for " + std::to_string(size) + " bytes";
        logs::logger()->Error("{}::DownloadFfcFromFlash error Sensa2_DownloadFfc for device {}{}",
                              GetDeviceTwainName(), GetName(), SdkReasonSuffix(m_strFileError));
        return false;
    }

    const QString path = GetFfcFilePath();
    // Written beside the file and renamed over it: a failed write leaves no partial file, and an
    // earlier file stays as it was. Its failure lines say LoadFfc, as they always have: those who read
    // the logs search for that text. A file that cannot be stored (a user outside the group that may
    // change the shared data) does not keep the image from the sensor: it is loaded all the same, for
    // as long as the sensor stays open, and the dialog says so.
    std::string storeFailure;
    const bool bStored =
        ReplaceDataFile(path, QByteArray::fromRawData(pBuffer.get(), size), "LoadFfc error opening file",
                        "LoadFfc write file error", storeFailure);

    if (gpDynamicLoadQuorvik->m_Sensa2_LoadCorrectionImageBuffer(m_hDevice, pBuffer.get(), size) !=
        SENSA2_SUCCESS)
    {
        m_strFileError = SdkLastErrorText();
        logs::logger()->Error(
            "{}::DownloadFfcFromFlash error Sensa2_LoadCorrectionImageBuffer for device {}{}",
            GetDeviceTwainName(), GetName(), SdkReasonSuffix(m_strFileError));
        return false;
    }
    m_bFfcLoaded = true;
    if (!bStored)
    {
        m_strFileError = storeFailure;
        logs::logger()->Warn("{}::DownloadFfcFromFlash for device {}: the flat-field image is loaded "
                             "until the sensor is closed but not stored",
                             GetDeviceTwainName(), GetName());
    }
    logs::logger()->Info("Leave {}::DownloadFfcFromFlash success for device {}", GetDeviceTwainName(),
                         GetName());
    return true;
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
