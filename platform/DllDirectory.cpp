// The process-wide DLL-directory value.
#include "platform/DllDirectory.h"

#include <mutex>

namespace platform
{
namespace
{
// Guards gFolder, so GetDllDirectory returns a copy made under the lock while SetDllDirectory may
// run elsewhere.
std::mutex gMutex;
std::string gFolder;
} // namespace

void SetDllDirectory(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFolder = folder;
}

std::string GetDllDirectory()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gFolder;
}

} // namespace platform
