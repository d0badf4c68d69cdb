// The application's side of capability negotiation in the tests.
#include "tests/support/CapabilityClient.h"

#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <cstring>

// Every triplet this client sends carries this identity, with Id 7 and the DF_APP2 and DF_DSM2
// flags. No manager stands in between to assign or check it.
CapabilityClient::CapabilityClient(ScriptedSource& source, FakeManagerMemory& memory)
    : m_Source(source), m_Memory(memory)
{
    app.Id = 7;
    app.SupportedGroups = DF_APP2 | DF_DSM2 | DG_CONTROL | DG_IMAGE;
    std::strcpy(app.ProductName, "Test application");
}

TW_UINT16 CapabilityClient::send(TW_UINT16 msg, TW_CAPABILITY* pCap)
{
    // The call goes straight to the source's entry point with the client's own identity, so
    // nothing rewrites the triplet on the way.
    return m_Source.DS_Entry(&app, DG_CONTROL, DAT_CAPABILITY, msg, pCap);
}

CapabilityAnswer CapabilityClient::get(TW_UINT16 cap, TW_UINT16 msg)
{
    TW_CAPABILITY capability{};
    capability.Cap = cap;
    CapabilityAnswer answer;
    answer.rc = send(msg, &capability);
    answer.conType = capability.ConType;
    // A null handle leaves bytes empty. hasBlock lets a test tell "no block" apart from "a block
    // with nothing in it".
    answer.hasBlock = capability.hContainer != nullptr;
    if (answer.hasBlock)
        answer.bytes = m_Memory.take(capability.hContainer);
    return answer;
}

TW_UINT16 CapabilityClient::set(TW_UINT16 cap, TW_UINT16 conType, const ContainerBytes& bytes)
{
    TW_CAPABILITY capability = m_Memory.capability(cap, conType, bytes);
    const TW_UINT16 rc = send(MSG_SET, &capability);
    // The request's block is released whatever rc was, so the source must copy what it keeps from
    // it during the call.
    m_Memory.release(capability.hContainer);
    return rc;
}

TW_UINT16 CapabilityClient::status()
{
    TW_STATUS status{};
    EXPECT_EQ(m_Source.DS_Entry(&app, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
    return status.ConditionCode;
}

float CapabilityClient::currentFix32(TW_UINT16 cap)
{
    const CapabilityAnswer answer = get(cap, MSG_GETCURRENT);
    EXPECT_EQ(answer.rc, TWRC_SUCCESS);
    EXPECT_EQ(answer.conType, TWON_ONEVALUE);
    // A one-value FIX32 answer needs at least 6 bytes: 2 for the item type and 4 for the value. A
    // shorter answer gives -1, and the EXPECTs above already mark the test failed.
    if (answer.bytes.size() < 6)
        return -1.0f;
    EXPECT_EQ(u16At(answer.bytes, 0), TWTY_FIX32);
    return FIX32ToFloat(fix32At(answer.bytes, 2));
}

void CapabilityClient::setUnits(TW_UINT16 units)
{
    ASSERT_EQ(set(ICAP_UNITS, TWON_ONEVALUE, oneValue(TWTY_UINT16, units)), TWRC_SUCCESS);
}

ContainerBytes oneValue(TW_UINT16 itemType, TW_UINT32 item)
{
    // The layout is 2 bytes of item type, then the item as 4 bytes, whatever width the type has.
    return ContainerBytes().u16(itemType).u32(item);
}

ContainerBytes oneValueFix32(float value)
{
    return ContainerBytes().u16(TWTY_FIX32).fix32(value);
}
