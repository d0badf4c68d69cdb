// Windows global memory (GPTR) on Linux.
#include "platform/GlobalMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace platform
{
namespace
{
// The live blocks, so a handle can be told apart from one of another allocator.
std::mutex& liveMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_set<const void*>& liveBlocks()
{
    static std::unordered_set<const void*> blocks;
    return blocks;
}
} // namespace

void* GlobalAlloc(std::size_t size)
{
    void* block = std::calloc(size == 0 ? 1 : size, 1);
    if (block != nullptr)
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        liveBlocks().insert(block);
    }
    return block;
}

void* GlobalLock(void* handle) { return handle; }

void GlobalUnlock(void*) {}

void GlobalFree(void* handle)
{
    if (handle == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        liveBlocks().erase(handle);
    }
    std::free(handle);
}

bool IsGlobalHandle(const void* handle)
{
    if (handle == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(liveMutex());
    return liveBlocks().count(handle) != 0;
}

} // namespace platform
