// The number of images a scan takes from the settings' transfer count, shared by the source and the dialog.
#pragma once

class CSettings;

// What CAP_XFERCOUNT and a scan started from the dialog hold for "no limit".
constexpr int kXferCountUnlimited = 65535;
// The dialog's count box runs from 1 to this.
constexpr int kXferCountMax = 32767;

// The Infinite switch, and a stored count of -1, both mean no limit.
bool IsXferCountUnlimited(const CSettings& settings);
// The count of a limited scan. A stored count that the dialog could never have written (outside
// 1..kXferCountMax) would otherwise turn into a count the negotiation itself refuses, or into zero
// images: it is taken as 1.
int LimitedXferCount(int nStoredCount);
// kXferCountUnlimited, or the limited count.
int XferCountOfSettings(const CSettings& settings);
