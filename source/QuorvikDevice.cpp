// One open sensor of the SDK; for now its static access to the source's application folders.
#include "source/QuorvikDevice.h"

#include "settings/CTwainAppFolder.h"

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
