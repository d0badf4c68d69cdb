// A copy of every value a CSettings object holds in memory, and of the bank it records as current.
#include "settings/SettingsSnapshot.h"

#include "settings/CSettings.h"

#include <QString>
#include <QVariant>

SettingsSnapshot SettingsSnapshot::Take(CSettings& settings)
{
    SettingsSnapshot snapshot;
    snapshot.m_Values = settings.GetProcessingValues();
    snapshot.m_bXferCountInfinite = settings.getXferCountInfinite();
    snapshot.m_nXferCount = settings.getXferCount();
    snapshot.m_nCurrentBank = settings.LoadParameter(CSettings::CurrentBankKey()).toInt();
    return snapshot;
}

void SettingsSnapshot::RestoreTo(CSettings& settings) const
{
    settings.SetProcessingValues(m_Values);
    settings.setXferCountInfinite(m_bXferCountInfinite);
    settings.setXferCount(m_nXferCount);
    const QString currentBankKey = CSettings::CurrentBankKey();
    if (settings.LoadParameter(currentBankKey).toInt() != m_nCurrentBank)
        settings.SaveParameter(currentBankKey, m_nCurrentBank);
}
