// A copy of every value a CSettings object holds in memory, and of the bank it records as current.
#pragma once

#include "settings/ProcessingValues.h"

class CSettings;

// CSettings owns its file and cannot be copied: this is its values alone, the bank's record copied
// whole and the transfer count. The dialog takes one when it opens for setup, so that Cancel can undo
// what the user changed there.
//
// Plain value; used on the application's thread, as CSettings is.
class SettingsSnapshot
{
public:
    // Reads every value, and the current bank from the file (written with its default when missing).
    static SettingsSnapshot Take(CSettings& settings);
    // Sets every value back. The current bank is written back only when the file now records another
    // one, so that a cancelled bank load does not decide which bank the next source starts from.
    void RestoreTo(CSettings& settings) const;

private:
    ProcessingValues m_Values;
    bool m_bXferCountInfinite = false;
    int m_nXferCount = 1;
    int m_nCurrentBank = 0;
};
