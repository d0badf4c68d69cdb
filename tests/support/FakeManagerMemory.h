// Fake manager memory callbacks for the container tests, and builders of application containers.
#pragma once

#include "twain/twain.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ContainerBytes;

// Installs manager memory callbacks through setEntryPoints for its lifetime. Handles are table ids
// that are not addresses, so code that used a handle as a pointer would crash. The real block
// sizes are registered with CContainerBlock, so reads are held to each block's end. One instance
// at a time; the application's thread only.
class FakeManagerMemory
{
public:
    FakeManagerMemory();
    ~FakeManagerMemory();

    // Makes a block holding exactly these bytes, as an application would hand it over.
    TW_HANDLE make(const std::vector<std::uint8_t>& bytes);
    // A capability whose container is a new block of these bytes.
    TW_CAPABILITY capability(TW_UINT16 cap, TW_UINT16 conType, const ContainerBytes& bytes);
    // The bytes of an answer, which is then freed as the application would.
    std::vector<std::uint8_t> take(TW_HANDLE handle);
    // The bytes of a live block.
    std::vector<std::uint8_t> bytes(TW_HANDLE handle) const;
    void release(TW_HANDLE handle);

    // Refuses the next allocation.
    void failNextAllocation() { m_nFailures = 1; }

    int allocations() const { return m_nAllocations; }
    int liveBlocks() const { return static_cast<int>(m_Blocks.size()); }
    // Locks not yet matched by an unlock, over all blocks.
    int openLocks() const;
    // Whether every block that was locked has been unlocked and no lock or unlock was misused.
    bool balanced() const { return openLocks() == 0 && m_nMisuses == 0; }

private:
    static TW_HANDLE allocate(TW_UINT32 size);
    static void free(TW_HANDLE handle);
    static TW_MEMREF lock(TW_HANDLE handle);
    static void unlock(TW_HANDLE handle);

    struct Block
    {
        std::vector<std::uint8_t> bytes;
        int locks = 0;
    };
    std::map<std::uintptr_t, Block> m_Blocks;
    std::uintptr_t m_nNextId = 1;
    int m_nAllocations = 0;
    int m_nFailures = 0;
    int m_nMisuses = 0;
    static FakeManagerMemory* s_pInstance;
};

// Little-endian bytes of an application's container, written field by field.
class ContainerBytes
{
public:
    ContainerBytes& u8(std::uint8_t v);
    ContainerBytes& u16(std::uint16_t v);
    ContainerBytes& u32(std::uint32_t v);
    ContainerBytes& fix32(TW_INT16 whole, TW_UINT16 frac);
    ContainerBytes& fix32(float v);
    // `size` bytes: the text, then zero bytes (the text is cut to `size`, without a terminator).
    ContainerBytes& text(const std::string& v, std::size_t size);
    const std::vector<std::uint8_t>& bytes() const { return m_Bytes; }

private:
    std::vector<std::uint8_t> m_Bytes;
};

// Readers of an answer's bytes.
std::uint16_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
TW_FIX32 fix32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
