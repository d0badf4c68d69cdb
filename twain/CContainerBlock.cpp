// A capability container block in the manager's memory.
#include "twain/CContainerBlock.h"

#include "twain/DSMInterface.h"
#include "logging/Log.h"
#include "platform/GlobalMemory.h"

#include <cstring>

namespace
{
CContainerBlock::BlockSizeQuery& sizeQuery()
{
    static CContainerBlock::BlockSizeQuery query;
    return query;
}

// The block's real size when its memory can tell it, else 0. A handle of global memory is locked
// as global memory whatever manager is in place, so its size comes from there too.
std::uint64_t knownSize(TW_HANDLE handle)
{
    const std::size_t global = platform::GlobalSize(handle);
    if (global != 0)
        return global;
    const CContainerBlock::BlockSizeQuery& query = sizeQuery();
    return query ? query(handle) : 0;
}
} // namespace

void CContainerBlock::setBlockSizeQuery(BlockSizeQuery query)
{
    sizeQuery() = std::move(query);
}

void QvDs_SetBlockSizeQuery(std::uint64_t (*query)(TW_HANDLE))
{
    if (query == nullptr)
        CContainerBlock::setBlockSizeQuery({});
    else
        CContainerBlock::setBlockSizeQuery(query);
}

CContainerBlock::CContainerBlock(TW_HANDLE handle) : m_hHandle(handle), m_pData(nullptr), m_nKnownSize(0)
{
    if (m_hHandle == nullptr)
        return;
    m_pData = static_cast<const TW_UINT8*>(_DSM_LockMemory(m_hHandle));
    if (m_pData != nullptr)
        m_nKnownSize = knownSize(m_hHandle);
}

CContainerBlock::~CContainerBlock()
{
    if (m_pData != nullptr)
        _DSM_UnlockMemory(m_hHandle);
}

TW_HANDLE CContainerBlock::build(TW_UINT32 size, const std::function<void(TW_UINT8*)>& fill)
{
    TW_HANDLE handle = _DSM_Alloc(size);
    if (handle == nullptr)
    {
        logs::logger()->Error("CContainerBlock::build _DSM_Alloc({}) failed", size);
        return nullptr;
    }
    auto* data = static_cast<TW_UINT8*>(_DSM_LockMemory(handle));
    if (data == nullptr)
    {
        logs::logger()->Error("CContainerBlock::build _DSM_LockMemory failed");
        _DSM_Free(handle);
        return nullptr;
    }
    // A manager's allocator need not clear its blocks; the application gets no stale bytes.
    std::memset(data, 0, size);
    fill(data);
    _DSM_UnlockMemory(handle);
    return handle;
}

bool CContainerBlock::holds(std::uint64_t length) const
{
    return m_pData != nullptr && (m_nKnownSize == 0 || length <= m_nKnownSize);
}

bool CContainerBlock::holdsItems(std::uint64_t offset, std::uint64_t count, std::uint64_t itemSize) const
{
    if (count > kMaxItems)
        return false;
    return holds(offset + count * itemSize);
}

TW_UINT16 CContainerBlock::u16(std::size_t offset) const
{
    TW_UINT16 value;
    std::memcpy(&value, m_pData + offset, sizeof value);
    return value;
}

TW_UINT32 CContainerBlock::u32(std::size_t offset) const
{
    TW_UINT32 value;
    std::memcpy(&value, m_pData + offset, sizeof value);
    return value;
}
