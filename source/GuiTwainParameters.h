// GuiTwainParameters: the dialog's handle on the sensor set's processing settings.
#pragma once

class CSettings;

// A plain value; the pointer is borrowed from the sensor set, which keeps the settings object from
// its construction to its destruction, longer than any dialog of its source.
class GuiTwainParameters
{
public:
    CSettings* GetSettings() const { return m_pSettings; }
    void SetSettings(CSettings* pSettings) { m_pSettings = pSettings; }

private:
    CSettings* m_pSettings = nullptr;
};
