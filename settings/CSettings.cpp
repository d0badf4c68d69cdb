// The processing and acquisition settings kept in "processing.ini", with a factory bank and three user banks.
#include "settings/CSettings.h"

#include "logging/Log.h"
#include "platform/Folders.h"
#include "platform/LocalPath.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "settings/CTwainAppFolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

namespace
{
void assignFrom(const QVariant& value, bool& member)
{
    member = value.toBool();
}
void assignFrom(const QVariant& value, int& member)
{
    member = value.toInt();
}
void assignFrom(const QVariant& value, double& member)
{
    member = value.toDouble();
}

bool isBankInRange(int bank)
{
    return static_cast<unsigned int>(bank) <= 3;
}

// Qt keeps every key and value that QSettings receives in a process-wide cache, which it destroys
// when the process exits. A string whose characters are this library's constant data (a
// QStringLiteral) would dangle there once the data source module has been unloaded, and the
// host would crash at exit; so QSettings only ever receives strings with characters of their own.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}
// Without a store (the file was skipped) nothing is written.
void store(QSettings* pSettings, const QString& key, const QVariant& value)
{
    if (pSettings == nullptr)
        return;
    pSettings->setValue(ownCopy(key),
                        value.type() == QVariant::String ? QVariant(ownCopy(value.toString())) : value);
}

// "processing.ini" holds some 120 short lines.
constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

// QSettings writes a new file beside the old one and gives it the old one's mode, but it writes nothing
// (and says nothing) over a file that it may not write, such as one that another user's source made
// before the data folders were shared by a group; a file that it makes itself gets the umask's mode,
// which may keep the other members out. So the file is made here first when it is missing, and a file
// that this user may not write, or whose group may not write it, is replaced by a copy of the same
// bytes: both of the mode every member may write (platform::kSharedFileMode), so that QSettings keeps
// that mode at every save. A user outside the group can do neither; the settings are still read.
void PrepareSharedFile(const QString& fileName, const std::string& path, platform::FileKind kind)
{
    std::string reason;
    if (kind == platform::FileKind::Absent)
    {
        if (!platform::MakeSharedFileIfAbsent(path, reason))
            logs::logger()->Warn("CSettings cannot make {}; changed settings are not saved",
                                 CTwainAppFolder::FileNotWritten(path, reason));
        return;
    }
    struct stat info
    {
    };
    if (access(path.c_str(), W_OK) == 0 && stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWGRP) != 0)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return; // nothing to keep: QSettings reads nothing either
    const QByteArray content = file.readAll();
    file.close();
    if (platform::ReplaceFile(path, content.constData(), static_cast<std::size_t>(content.size()), reason) ==
        platform::ReplaceResult::Replaced)
        logs::logger()->Info(
            "CSettings {} was not writable by this user or its group: replaced by a copy that is", path);
    else
        logs::logger()->Warn("CSettings cannot write nor replace {}; changed settings are not saved",
                             CTwainAppFolder::FileNotWritten(path, reason));
}

// The store on the file, or none when something other than a regular file of a sensible size lies
// there: QSettings would block in open() on a FIFO, or read a link to /dev/zero until memory ran out.
// The values then come from the defaults and nothing is written, so the thing is left as it is.
std::unique_ptr<QSettings> OpenStore(const QString& fileName)
{
    const std::string path = platform::ToLocalPath(fileName);
    const platform::FileKind kind = platform::RegularFileOfAtMost(path, kMaxFileBytes);
    if (kind == platform::FileKind::NotRegular || kind == platform::FileKind::TooLarge)
    {
        logs::logger()->Warn("CSettings skipped {}: {}; the defaults are used and nothing is saved", path,
                             platform::FileKindText(kind));
        return nullptr;
    }
    PrepareSharedFile(fileName, path, kind);
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

const QString kXferCountKey = QStringLiteral("Image/XferCount");
const QString kXferCountInfiniteKey = QStringLiteral("Image/XferCountInfinite");
} // namespace

QString CSettings::CurrentBankKey()
{
    return QStringLiteral("Bank/CurrentProcessingtBank");
}

QString CSettings::UserBankNameKey(int bank)
{
    return QStringLiteral("Bank/UserBankName%1").arg(bank);
}

template <typename F> void CSettings::ForEachBankedKey(F&& f)
{
    for (const ProcessingValues::Key& key : ProcessingValues::Keys())
        std::visit(
            [&](const auto& field)
            { f(QString::fromLatin1(key.pszName), QVariant(field.defaultValue), m_Values.*field.member); },
            key.field);
}

CSettings::CSettings(const QString& fileName)
    : m_strPath(platform::ToLocalPath(fileName)), m_pQSettings(OpenStore(fileName)),
      m_bXferCountInfinite(false), m_nXferCount(1)
{
    ForEachBankedKey(
        [this](const QString& key, const QVariant& defaultValue, auto&)
        {
            m_Parameters.insert(key, SettingParameter(defaultValue));
            for (int bank = 1; bank <= 3; ++bank)
                m_Parameters.insert(key + QLatin1Char('_') + QString::number(bank),
                                    SettingParameter(defaultValue));
        });
    m_Parameters.insert(CurrentBankKey(), SettingParameter(QVariant(0)));
    for (int bank = 1; bank <= 3; ++bank)
        m_Parameters.insert(UserBankNameKey(bank),
                            SettingParameter(QVariant(QStringLiteral("User %1").arg(bank))));
    m_Parameters.insert(kXferCountKey, SettingParameter(QVariant(1)));
    m_Parameters.insert(kXferCountInfiniteKey, SettingParameter(QVariant(false)));

    // A stored bank outside 0..3 loads nothing; the defaults keep every value defined.
    SetDefaultValues();
    LoadCurrentBank();
}

// The settings store writes out pending changes when it is destroyed.
CSettings::~CSettings() = default;

void CSettings::SetDefaultValues()
{
    ForEachBankedKey([](const QString&, const QVariant& defaultValue, auto& member)
                     { assignFrom(defaultValue, member); });
    m_nXferCount = 1;
    m_bXferCountInfinite = false;
}

QVariant CSettings::LoadParameter(const QString& key)
{
    const auto entry = m_Parameters.constFind(key);
    if (entry == m_Parameters.constEnd())
        return QVariant(0);
    const QVariant defaultValue = entry->GetDefautlValue();
    if (!m_pQSettings)
        return defaultValue;
    if (m_pQSettings->contains(key))
        return m_pQSettings->value(key, defaultValue);
    store(m_pQSettings.get(), key, defaultValue);
    return defaultValue;
}

void CSettings::SaveParameter(const QString& key, const QVariant& value)
{
    if (m_Parameters.contains(key))
        store(m_pQSettings.get(), key, value);
}

void CSettings::LoadBank(int bank)
{
    if (!isBankInRange(bank))
        return;
    store(m_pQSettings.get(), CurrentBankKey(), bank);
    m_nXferCount = LoadParameter(kXferCountKey).toInt();
    m_bXferCountInfinite = LoadParameter(kXferCountInfiniteKey).toBool();
    ForEachBankedKey([this, bank](const QString& key, const QVariant&, auto& member)
                     { assignFrom(LoadParameter(GetProcessingKeyName(key, bank)), member); });
}

void CSettings::SaveBank(int bank)
{
    if (!isBankInRange(bank))
        return;
    store(m_pQSettings.get(), CurrentBankKey(), bank);
    store(m_pQSettings.get(), kXferCountKey, m_nXferCount);
    store(m_pQSettings.get(), kXferCountInfiniteKey, m_bXferCountInfinite);
    ForEachBankedKey([this, bank](const QString& key, const QVariant&, auto& member)
                     { store(m_pQSettings.get(), GetProcessingKeyName(key, bank), QVariant(member)); });
    m_strSaveError = WriteOut();
    if (!m_strSaveError.empty())
        logs::logger()->Error("CSettings::SaveBank bank {} not saved: {}", bank, m_strSaveError);
}

std::string CSettings::WriteOut()
{
    if (!m_pQSettings)
        return m_strPath + ": " +
               platform::FileKindText(platform::RegularFileOfAtMost(m_strPath, kMaxFileBytes));
    // QSettings tells only that a write failed, and keeps saying so after a later one went through:
    // the usual reason, a folder or file that this user may not write, is found out beforehand.
    std::string reason = platform::WhyNotWritable(platform::FolderOf(m_strPath));
    if (reason.empty() && access(m_strPath.c_str(), F_OK) == 0 && access(m_strPath.c_str(), W_OK) != 0)
        reason = std::strerror(errno);
    const bool bFailedBefore = m_pQSettings->status() != QSettings::NoError;
    m_pQSettings->sync();
    if (reason.empty() && !bFailedBefore && m_pQSettings->status() != QSettings::NoError)
        reason = "the file could not be written";
    if (reason.empty())
        return std::string();
    return CTwainAppFolder::FileNotWritten(m_strPath, reason);
}

void CSettings::LoadCurrentBank()
{
    LoadBank(LoadParameter(CurrentBankKey()).toInt());
}

QString CSettings::GetProcessingKeyName(const QString& key, int bank) const
{
    if (bank >= 1 && bank <= 3 && IsPrimaryKeyProcessingBank(key))
        return key + QLatin1Char('_') + QString::number(bank);
    return key;
}

bool CSettings::IsPrimaryKeyProcessingBank(const QString& key) const
{
    // Only banked keys are registered under a user-bank name as well as under their bare name.
    return m_Parameters.contains(key) && m_Parameters.contains(key + QStringLiteral("_1"));
}
