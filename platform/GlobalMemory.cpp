// Windows global memory (GPTR) on Linux.
#include "platform/GlobalMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace platform
{
namespace
{
// The live blocks and their sizes, so a handle can be told apart from one of another allocator and
// a read of a block can be held to its end.
std::mutex& liveMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_map<const void*, std::size_t>& liveBlocks()
{
    static std::unordered_map<const void*, std::size_t> blocks;
    return blocks;
}
} // namespace

void* GlobalAlloc(std::size_t size)
{
    const std::size_t bytes = size == 0 ? 1 : size;
    void* block = std::calloc(bytes, 1);
    if (block != nullptr)
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        liveBlocks()[block] = bytes;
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

std::size_t GlobalSize(const void* handle)
{
    if (handle == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(liveMutex());
    const auto found = liveBlocks().find(handle);
    return found == liveBlocks().end() ? 0 : found->second;
}

bool IsGlobalHandle(const void* handle)
{
    if (handle == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(liveMutex());
    return liveBlocks().count(handle) != 0;
}

} // namespace platform
