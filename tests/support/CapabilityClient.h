// The application's side of capability negotiation in the tests: DAT_CAPABILITY and DAT_STATUS
// sent through a source's DS_Entry, with blocks in the fake manager's memory.
#pragma once

#include "tests/support/FakeManagerMemory.h"
#include "tests/support/ScriptedSource.h"
#include "twain/twain.h"

#include <cstdint>
#include <vector>

// What the source answered to one capability triplet.
struct CapabilityAnswer
{
    TW_UINT16 rc = TWRC_FAILURE;
    TW_UINT16 conType = 0;
    bool hasBlock = false;           // the answer's handle was not null
    std::vector<std::uint8_t> bytes; // the answer's block, which the client has freed
};

class CapabilityClient
{
public:
    CapabilityClient(ScriptedSource& source, FakeManagerMemory& memory);

    // The triplet as the application sends it.
    TW_UINT16 send(TW_UINT16 msg, TW_CAPABILITY* pCap);
    // A get-like message (MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET, MSG_QUERYSUPPORT);
    // the answer's block is read and freed, as an application does.
    CapabilityAnswer get(TW_UINT16 cap, TW_UINT16 msg);
    // MSG_SET of a container holding these bytes; the request's block is freed afterwards.
    TW_UINT16 set(TW_UINT16 cap, TW_UINT16 conType, const ContainerBytes& bytes);
    // DAT_STATUS: the condition code, which the source then clears.
    TW_UINT16 status();

    // The current value of a TWTY_FIX32 capability in the current units (MSG_GETCURRENT).
    float currentFix32(TW_UINT16 cap);
    // Chooses ICAP_UNITS.
    void setUnits(TW_UINT16 units);

    TW_IDENTITY app{};

private:
    ScriptedSource& m_Source;
    FakeManagerMemory& m_Memory;
};

// A one-value container of one item.
ContainerBytes oneValue(TW_UINT16 itemType, TW_UINT32 item);
ContainerBytes oneValueFix32(float value);
