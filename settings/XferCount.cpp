// The number of images a scan takes from the settings' transfer count, shared by the source and the dialog.
#include "settings/XferCount.h"

#include "settings/CSettings.h"

bool IsXferCountUnlimited(const CSettings& settings)
{
    return settings.getXferCountInfinite() || settings.getXferCount() == -1;
}

int LimitedXferCount(int nStoredCount)
{
    return nStoredCount < 1 || nStoredCount > kXferCountMax ? 1 : nStoredCount;
}

int XferCountOfSettings(const CSettings& settings)
{
    return IsXferCountUnlimited(settings) ? kXferCountUnlimited : LimitedXferCount(settings.getXferCount());
}
