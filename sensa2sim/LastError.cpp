// The text of the last failed SDK call, kept for each calling thread.
#include "sensa2sim/LastError.h"

#include <algorithm>
#include <cstring>

namespace sensa2sim
{
namespace
{
// A plain array: no destructor to run at thread exit inside a library that may be unloaded.
thread_local char tszLastError[1024];
} // namespace

void LastError::Set(const std::string& strText)
{
    static_assert(sizeof(tszLastError) == kCapacity, "one capacity");
    const std::size_t nLength = std::min(strText.size(), kCapacity - 1);
    std::memcpy(tszLastError, strText.data(), nLength);
    tszLastError[nLength] = '\0';
}

bool LastError::Copy(char* pszBuffer, std::int32_t i32Size)
{
    if (pszBuffer == nullptr || i32Size <= 0)
        return false;
    const std::size_t nLength = std::min(std::strlen(tszLastError), static_cast<std::size_t>(i32Size) - 1);
    std::memcpy(pszBuffer, tszLastError, nLength);
    pszBuffer[nLength] = '\0';
    return true;
}

} // namespace sensa2sim
