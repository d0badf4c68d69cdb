// Fake manager memory callbacks for the container tests, and builders of application containers.
#include "tests/support/FakeManagerMemory.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

// The instance that the static memory callbacks reach; there is one at a time.
FakeManagerMemory* FakeManagerMemory::s_pInstance = nullptr;

namespace
{
// Ids tagged so that they are never valid user-space addresses.
constexpr std::uintptr_t kTag = std::uintptr_t{0xFEED} << 48;

// The containers log through the process-wide logger, which writes into a log file in the home
// folder when one exists: every test process gets an empty home of its own, set up before main.
struct TemporaryHome
{
    TemporaryHome()
    {
        char pattern[] = "/tmp/qv_container_test_XXXXXX";
        // When no folder can be made, HOME stays as it was and path stays empty, so the destructor
        // removes nothing.
        if (mkdtemp(pattern) == nullptr)
            return;
        path = pattern;
        setenv("HOME", pattern, 1);
        setenv("QUORVIK_COMMON_APPDATA", pattern, 1);
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};
// A global, so it is built before main and its folder is removed after main returns.
TemporaryHome g_TemporaryHome;
} // namespace

FakeManagerMemory::FakeManagerMemory()
{
    s_pInstance = this;
    TW_ENTRYPOINT entry{};
    entry.Size = sizeof entry;
    entry.DSM_MemAllocate = &FakeManagerMemory::allocate;
    entry.DSM_MemFree = &FakeManagerMemory::free;
    entry.DSM_MemLock = &FakeManagerMemory::lock;
    entry.DSM_MemUnlock = &FakeManagerMemory::unlock;
    setEntryPoints(&entry);
    // The size query answers 0 for a handle with no live block; the destructor clears it before
    // the entry points.
    CContainerBlock::setBlockSizeQuery(
        [this](TW_HANDLE handle) -> std::uint64_t
        {
            const auto found = m_Blocks.find(reinterpret_cast<std::uintptr_t>(handle));
            return found == m_Blocks.end() ? 0 : found->second.bytes.size();
        });
}

FakeManagerMemory::~FakeManagerMemory()
{
    CContainerBlock::setBlockSizeQuery({});
    setEntryPoints(nullptr);
    s_pInstance = nullptr;
}

TW_HANDLE FakeManagerMemory::make(const std::vector<std::uint8_t>& bytes)
{
    // kTag fills the top 16 bits and the running counter the rest, so each handle differs and none
    // looks like a real pointer.
    const std::uintptr_t id = kTag | m_nNextId++;
    m_Blocks[id].bytes = bytes;
    return reinterpret_cast<TW_HANDLE>(id);
}

std::vector<std::uint8_t> FakeManagerMemory::bytes(TW_HANDLE handle) const
{
    const auto found = m_Blocks.find(reinterpret_cast<std::uintptr_t>(handle));
    // Throws instead of returning an empty vector, so a test that reads a freed or foreign handle
    // fails loudly.
    if (found == m_Blocks.end())
        throw std::runtime_error("not a live block");
    return found->second.bytes;
}

TW_CAPABILITY FakeManagerMemory::capability(TW_UINT16 cap, TW_UINT16 conType, const ContainerBytes& bytes)
{
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    capability.ConType = conType;
    // The new block belongs to the caller, who ends it with release or take.
    capability.hContainer = make(bytes.bytes());
    return capability;
}

std::vector<std::uint8_t> FakeManagerMemory::take(TW_HANDLE handle)
{
    std::vector<std::uint8_t> contents = bytes(handle);
    // After take the handle is gone: a later free of it through the callbacks counts as a misuse.
    release(handle);
    return contents;
}

void FakeManagerMemory::release(TW_HANDLE handle)
{
    // Unlike the free callback, an unknown handle here is ignored without counting a misuse.
    m_Blocks.erase(reinterpret_cast<std::uintptr_t>(handle));
}

int FakeManagerMemory::openLocks() const
{
    // Outstanding locks of live blocks only; a block freed while locked takes its count with it.
    int locks = 0;
    for (const auto& block : m_Blocks)
        locks += block.second.locks;
    return locks;
}

TW_HANDLE FakeManagerMemory::allocate(TW_UINT32 size)
{
    FakeManagerMemory& self = *s_pInstance;
    // m_nFailures counts down: at 2, the next two allocations return null and the third succeeds;
    // refused ones are not counted in m_nAllocations.
    if (self.m_nFailures > 0)
    {
        --self.m_nFailures;
        return nullptr;
    }
    ++self.m_nAllocations;
    // Filled with a pattern: a caller that leaves bytes unwritten shows them.
    return self.make(std::vector<std::uint8_t>(size, 0xCD));
}

void FakeManagerMemory::free(TW_HANDLE handle)
{
    FakeManagerMemory& self = *s_pInstance;
    if (self.m_Blocks.erase(reinterpret_cast<std::uintptr_t>(handle)) == 0)
        ++self.m_nMisuses;
}

TW_MEMREF FakeManagerMemory::lock(TW_HANDLE handle)
{
    FakeManagerMemory& self = *s_pInstance;
    const auto found = self.m_Blocks.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == self.m_Blocks.end())
    {
        ++self.m_nMisuses;
        return nullptr;
    }
    // Locks nest: two locks need two unlocks before openLocks reports 0 for this block.
    ++found->second.locks;
    return found->second.bytes.data();
}

void FakeManagerMemory::unlock(TW_HANDLE handle)
{
    FakeManagerMemory& self = *s_pInstance;
    const auto found = self.m_Blocks.find(reinterpret_cast<std::uintptr_t>(handle));
    // Unlocking a block that holds no lock is a misuse, so the count never goes below zero.
    if (found == self.m_Blocks.end() || found->second.locks == 0)
    {
        ++self.m_nMisuses;
        return;
    }
    --found->second.locks;
}

ContainerBytes& ContainerBytes::u8(std::uint8_t v)
{
    m_Bytes.push_back(v);
    return *this;
}

ContainerBytes& ContainerBytes::u16(std::uint16_t v)
{
    // Least significant byte first: u16(0x1234) appends 0x34, then 0x12.
    for (int i = 0; i < 2; ++i)
        m_Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ContainerBytes& ContainerBytes::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ContainerBytes& ContainerBytes::fix32(TW_INT16 whole, TW_UINT16 frac)
{
    // Whole before Frac, as TW_FIX32 lays them out; a whole of -1 is written as 0xFFFF.
    return u16(static_cast<std::uint16_t>(whole)).u16(frac);
}

ContainerBytes& ContainerBytes::fix32(float v)
{
    const TW_FIX32 f = FloatToFIX32(v);
    return fix32(f.Whole, f.Frac);
}

ContainerBytes& ContainerBytes::text(const std::string& v, std::size_t size)
{
    // A fixed-size field: text("ab", 4) appends 'a', 'b', 0, 0, and a longer string is cut at size
    // with no terminator.
    for (std::size_t i = 0; i < size; ++i)
        m_Bytes.push_back(i < v.size() ? static_cast<std::uint8_t>(v[i]) : 0);
    return *this;
}

std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint16_t v;
    // memcpy avoids alignment demands and reads in host byte order; the caller must keep offset +
    // 2 within the vector.
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TW_FIX32 fix32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    TW_FIX32 v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
