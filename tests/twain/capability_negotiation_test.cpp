// Capability negotiation through the source's DS_Entry: query masks, answers, state rules, resets,
// the transfer count's limits and the refusals with their condition codes.
#include "tests/support/CapabilityClient.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "tests/support/FakeManagerMemory.h"
#include "twain/CTWAINDS_Base.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Mask a negotiable capability answers to MSG_QUERYSUPPORT: all three gets plus set and reset.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;
// Mask of the read-only capabilities: gets only. A set or reset on one of these is refused by the
// mask check with TWCC_CAPBADOPERATION, even in states where negotiation is allowed (see
// StateRules).
constexpr int kGetOnly = TWQC_GET | TWQC_GETDEFAULT | TWQC_GETCURRENT;

// Each test starts from a scripted source that holds its capabilities in the open state, where
// sets and resets are accepted. The client reaches it through fake manager memory, which counts
// blocks so a test can check that answers were released.
class CapabilityNegotiation : public ::testing::Test
{
protected:
    CapabilityNegotiation()
    {
        // Capabilities are added before the state is set. dsState_Open is below dsState_Enabled,
        // so every test may negotiate until it moves the state itself.
        source.addCapabilities();
        source.setState(dsState_Open);
    }

    // Every answer a capability gives, for comparing before and after a refused request.
    std::vector<std::vector<std::uint8_t>> answersOf(TW_UINT16 cap)
    {
        std::vector<std::vector<std::uint8_t>> answers;
        // MSG_RESET is left out because it would change the current value these answers are meant
        // to observe.
        for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT})
            answers.push_back(client.get(cap, msg).bytes);
        return answers;
    }

    // The log file is present, so LogsEachStep can read the trace back through LogText.
    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManagerMemory memory;
    ScriptedSource source;
    // Members are built in declaration order, so memory and source already exist when client is
    // given references to them.
    CapabilityClient client{source, memory};
};

// MSG_QUERYSUPPORT is answered in all five states, including Enabled and later ones where sets are
// refused. The answer is a one-value whose INT32 item is the capability's mask.
TEST_F(CapabilityNegotiation, QuerySupportAnswersTheMaskInEveryState)
{
    const struct
    {
        TW_UINT16 cap;
        int mask;
    } cases[] = {{ICAP_UNITS, kAllQueries},       {CAP_SUPPORTEDCAPS, kGetOnly},
                 {CAP_DEVICEONLINE, kGetOnly},    {ICAP_BRIGHTNESS, kAllQueries},
                 {ICAP_PHYSICALHEIGHT, kGetOnly}, {CAP_AUTHOR, kAllQueries}};
    // Each case is checked in every state, so the mask alone decides the answer and the state
    // never does.
    for (DS_State state :
         {dsState_Loaded, dsState_Open, dsState_Enabled, dsState_XferReady, dsState_Xferring})
    {
        source.setState(state);
        for (const auto& c : cases)
        {
            SCOPED_TRACE("state " + std::to_string(state) + " cap " + std::to_string(c.cap));
            const CapabilityAnswer answer = client.get(c.cap, MSG_QUERYSUPPORT);
            EXPECT_EQ(answer.rc, TWRC_SUCCESS);
            EXPECT_EQ(answer.conType, TWON_ONEVALUE);
            // oneValue lays out the 16-bit item type followed by the 32-bit item, which is the
            // byte image the source must return.
            EXPECT_EQ(answer.bytes, oneValue(TWTY_INT32, static_cast<TW_UINT32>(c.mask)).bytes());
        }
    }
    EXPECT_TRUE(memory.balanced());
    // No block is left live, so the client released every answer block the source allocated.
    EXPECT_EQ(memory.liveBlocks(), 0);
}

TEST_F(CapabilityNegotiation, GetAnswersKeepTheirBlockLayouts)
{
    ContainerBytes supported;
    const std::vector<TW_UINT16> listed = {
        CAP_SUPPORTEDCAPS, CAP_XFERCOUNT,    ICAP_UNITS,      ICAP_XFERMECH,      CAP_AUTHOR,
        CAP_INDICATORS,    CAP_DEVICEONLINE, ICAP_BRIGHTNESS, ICAP_PHYSICALWIDTH, ICAP_PHYSICALHEIGHT,
        ICAP_XRESOLUTION,  ICAP_YRESOLUTION, ICAP_BITDEPTH};
    // Array layout: item type, 32-bit count, then the 16-bit items. For the 13 capabilities listed
    // this is 2 + 4 + 26 bytes, plus the spare byte.
    supported.u16(TWTY_UINT16).u32(static_cast<TW_UINT32>(listed.size()));
    for (TW_UINT16 cap : listed)
        supported.u16(cap);
    supported.u8(0); // the integer lists' spare byte

    // Enumeration layout: item type, count, current index, default index, items. For ICAP_XFERMECH
    // the indices 2 and 2 both pick TWSX_NATIVE, which is why GETCURRENT and GETDEFAULT below both
    // answer it. The FIX32 enumeration carries no spare byte, unlike the 16-bit and string lists.
    // The range is laid out as min, max, step, default and current.
    const struct
    {
        TW_UINT16 cap;
        TW_UINT16 msg;
        TW_UINT16 conType;
        ContainerBytes bytes;
    } cases[] = {
        {CAP_SUPPORTEDCAPS, MSG_GET, TWON_ARRAY, supported},
        {ICAP_XFERMECH, MSG_GET, TWON_ENUMERATION,
         ContainerBytes()
             .u16(TWTY_UINT16)
             .u32(3)
             .u32(2)
             .u32(2)
             .u16(TWSX_FILE)
             .u16(TWSX_MEMORY)
             .u16(TWSX_NATIVE)
             .u8(0)},
        {ICAP_XFERMECH, MSG_GETCURRENT, TWON_ONEVALUE, oneValue(TWTY_UINT16, TWSX_NATIVE)},
        {ICAP_XFERMECH, MSG_GETDEFAULT, TWON_ONEVALUE, oneValue(TWTY_UINT16, TWSX_NATIVE)},
        {CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE, oneValue(TWTY_INT16, 65535)},
        {CAP_INDICATORS, MSG_GET, TWON_ENUMERATION,
         ContainerBytes().u16(TWTY_BOOL).u32(2).u32(1).u32(1).u16(1).u16(0).u8(0)},
        {CAP_INDICATORS, MSG_GETDEFAULT, TWON_ONEVALUE, oneValue(TWTY_BOOL, 0)},
        {ICAP_XRESOLUTION, MSG_GET, TWON_ENUMERATION,
         ContainerBytes().u16(TWTY_FIX32).u32(2).u32(0).u32(0).fix32(1814, 18728).fix32(907, 9364)},
        {ICAP_PHYSICALWIDTH, MSG_GETCURRENT, TWON_ONEVALUE, ContainerBytes().u16(TWTY_FIX32).fix32(1, 1362)},
        {ICAP_BRIGHTNESS, MSG_GET, TWON_RANGE,
         ContainerBytes()
             .u16(TWTY_FIX32)
             .fix32(-1000, 0)
             .fix32(1000, 0)
             .fix32(10, 0)
             .fix32(0, 0)
             .fix32(0, 0)},
        {ICAP_BRIGHTNESS, MSG_GETDEFAULT, TWON_ONEVALUE, ContainerBytes().u16(TWTY_FIX32).fix32(0, 0)},
        {CAP_AUTHOR, MSG_GET, TWON_ENUMERATION,
         ContainerBytes()
             .u16(TWTY_STR32)
             .u32(2)
             .u32(1)
             .u32(1)
             .text("Dr. Hale", 34)
             .text("Dr. Ito", 34)
             .u8(0)},
        {CAP_AUTHOR, MSG_GETCURRENT, TWON_ONEVALUE, ContainerBytes().u16(TWTY_STR32).text("Dr. Ito", 34)},
    };
    // Every case is a success; only the container type and the exact bytes differ.
    for (const auto& c : cases)
    {
        SCOPED_TRACE("cap " + std::to_string(c.cap) + " msg " + std::to_string(c.msg));
        const CapabilityAnswer answer = client.get(c.cap, c.msg);
        EXPECT_EQ(answer.rc, TWRC_SUCCESS);
        EXPECT_EQ(answer.conType, c.conType);
        EXPECT_EQ(answer.bytes, c.bytes.bytes());
    }
    // The fake memory must still balance after all these answers.
    EXPECT_TRUE(memory.balanced());
}

// A failed block allocation turns every capability message, query and reset included, into
// TWRC_FAILURE with TWCC_LOWMEMORY and no block handed back.
TEST_F(CapabilityNegotiation, FailedAllocationsAnswerLowMemory)
{
    for (TW_UINT16 cap : {ICAP_BITDEPTH, ICAP_XRESOLUTION})
        for (TW_UINT16 msg : {MSG_QUERYSUPPORT, MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET})
        {
            SCOPED_TRACE("cap " + std::to_string(cap) + " msg " + std::to_string(msg));
            // The failure is armed again for each request, so each of the ten requests meets a
            // failed allocation of its own.
            memory.failNextAllocation();
            const CapabilityAnswer answer = client.get(cap, msg);
            EXPECT_EQ(answer.rc, TWRC_FAILURE);
            EXPECT_FALSE(answer.hasBlock);
            EXPECT_EQ(client.status(), TWCC_LOWMEMORY);
        }
    EXPECT_TRUE(memory.balanced());
    EXPECT_EQ(memory.liveBlocks(), 0);
}

// Set, reset and reset-all only below the enabled state; gets and queries in every state.
TEST_F(CapabilityNegotiation, StateRules)
{
    // Depth is moved off its default first, so a refused reset in the later states can be told
    // from one that ran.
    ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), TWRC_SUCCESS);
    for (DS_State state :
         {dsState_Loaded, dsState_Open, dsState_Enabled, dsState_XferReady, dsState_Xferring})
    {
        SCOPED_TRACE("state " + std::to_string(state));
        source.setState(state);
        // Only Loaded and Open are below dsState_Enabled; sets, resets and reset-all are accepted
        // there and nowhere else.
        const bool bNegotiable = state < dsState_Enabled;
        // After an accepted operation the status reads TWCC_SUCCESS; after a refused one it reads
        // TWCC_SEQERROR.
        const TW_UINT16 refusal = bNegotiable ? TWCC_SUCCESS : TWCC_SEQERROR;

        EXPECT_EQ(client.set(CAP_INDICATORS, TWON_ONEVALUE, oneValue(TWTY_BOOL, 1)),
                  bNegotiable ? TWRC_SUCCESS : TWRC_FAILURE);
        EXPECT_EQ(client.status(), refusal);
        EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_RESET).rc, bNegotiable ? TWRC_SUCCESS : TWRC_FAILURE);
        EXPECT_EQ(client.status(), refusal);
        EXPECT_EQ(client.send(MSG_RESETALL, nullptr), bNegotiable ? TWRC_SUCCESS : TWRC_FAILURE);
        EXPECT_EQ(client.status(), refusal);
        if (!bNegotiable)
        {
            // Nothing was reset: the depth set before enabling and the indicators' default stay.
            EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_GETCURRENT).bytes, oneValue(TWTY_UINT16, 16).bytes());
            EXPECT_EQ(client.get(CAP_INDICATORS, MSG_GETCURRENT).bytes, oneValue(TWTY_BOOL, 0).bytes());
        }

        for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_QUERYSUPPORT})
            EXPECT_EQ(client.get(ICAP_BITDEPTH, msg).rc, TWRC_SUCCESS) << "msg " << msg;
        // The query mask is checked before the state.
        EXPECT_EQ(client.set(ICAP_PHYSICALHEIGHT, TWON_ONEVALUE, oneValueFix32(2.0f)), TWRC_FAILURE);
        // ICAP_PHYSICALHEIGHT is get-only, so even in Loaded and Open the refusal is
        // TWCC_CAPBADOPERATION and not a sequence error.
        EXPECT_EQ(client.status(), TWCC_CAPBADOPERATION);

        // In negotiable states the reset above put depth back to 8, so 16 is set again. Otherwise
        // the Enabled pass could not show that its refused reset left 16.
        if (bNegotiable)
            ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), TWRC_SUCCESS);
        else
            EXPECT_EQ(source.state(), state);
    }
}

TEST_F(CapabilityNegotiation, ResetAnswersTheValueNowCurrent)
{
    // The one-value set picks 16. The enumeration set then narrows the list to the single item 16,
    // with current and default index 0.
    ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ENUMERATION,
                         ContainerBytes().u16(TWTY_UINT16).u32(1).u32(0).u32(0).u16(16)),
              TWRC_SUCCESS);

    // The reset answers the default, 8, as a one-value rather than the restored list.
    const CapabilityAnswer answer = client.get(ICAP_BITDEPTH, MSG_RESET);
    EXPECT_EQ(answer.rc, TWRC_SUCCESS);
    EXPECT_EQ(answer.conType, TWON_ONEVALUE);
    EXPECT_EQ(answer.bytes, oneValue(TWTY_UINT16, 8).bytes());
    // The narrowed list is whole again.
    EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_GET).bytes,
              ContainerBytes().u16(TWTY_UINT16).u32(2).u32(0).u32(0).u16(8).u16(16).u8(0).bytes());
}

TEST_F(CapabilityNegotiation, ResetAllRestoresEveryListedCapability)
{
    // Units move to centimetres, so ICAP_UNITS also differs from its default before the reset-all.
    client.setUnits(TWUN_CENTIMETERS);
    ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, oneValue(TWTY_INT16, 5)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(CAP_INDICATORS, TWON_ONEVALUE, oneValue(TWTY_BOOL, 1)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(ICAP_BRIGHTNESS, TWON_ONEVALUE, oneValueFix32(50.0f)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(CAP_AUTHOR, TWON_ONEVALUE, ContainerBytes().u16(TWTY_STR32).text("Dr. Hale", 34)),
              TWRC_SUCCESS);
    // The resolution is given in centimetres, so the container receives the half resolution in
    // inches and no longer holds its default.
    ASSERT_EQ(
        client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(ScriptedSource::kHalfResolution / 2.54f)),
        TWRC_SUCCESS);

    const std::vector<TW_UINT16> changed = {ICAP_UNITS,      ICAP_BITDEPTH, CAP_XFERCOUNT,   CAP_INDICATORS,
                                            ICAP_BRIGHTNESS, CAP_AUTHOR,    ICAP_XRESOLUTION};
    // The record the application passes is not an answer: reset-all leaves it alone.
    TW_CAPABILITY record{0x4242, 0x4343, reinterpret_cast<TW_HANDLE>(0x4444)};
    EXPECT_EQ(client.send(MSG_RESETALL, &record), TWRC_SUCCESS);
    EXPECT_EQ(record.Cap, 0x4242);
    EXPECT_EQ(record.ConType, 0x4343);
    const TW_HANDLE handle = record.hContainer; // a copy: the packed field is misaligned
    EXPECT_EQ(handle, reinterpret_cast<TW_HANDLE>(0x4444));
    EXPECT_EQ(client.status(), TWCC_SUCCESS);
    // Each changed capability must read its default as current once the reset-all has run; units
    // are reset as well, so both reads use the same units.
    for (TW_UINT16 cap : changed)
        EXPECT_EQ(client.get(cap, MSG_GETCURRENT).bytes, client.get(cap, MSG_GETDEFAULT).bytes)
            << "cap " << cap;

    // A listed capability without a container is passed over; the rest are still reset.
    ASSERT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), TWRC_SUCCESS);
    // CAP_AUTHOR stays listed in CAP_SUPPORTEDCAPS but loses its container.
    source.removeCapability(CAP_AUTHOR);
    EXPECT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_SUCCESS);
    // The skipped capability leaves TWCC_CAPUNSUPPORTED as the status, even though the call itself
    // succeeds.
    EXPECT_EQ(client.status(), TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_GETCURRENT).bytes, oneValue(TWTY_UINT16, 8).bytes());

    // Without the list there is nothing to walk.
    source.removeCapability(CAP_SUPPORTEDCAPS);
    // Removing CAP_SUPPORTEDCAPS turns reset-all itself into a failure with TWCC_BADCAP.
    EXPECT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_BADCAP);
}

// 1 to 32767 images, or every image (-1 / 65535); read by the item's own type.
TEST_F(CapabilityNegotiation, TransferCountLimits)
{
    // The item is carried in 32 bits and read by its type. As INT16, 0xFFFF reads -1 and 32768
    // reads -32768, which is refused. As INT32, 0xFFFFFFFF is -1. As UINT16, only 65535 is taken,
    // so 65534 is refused.
    const struct
    {
        TW_UINT16 conType;
        TW_UINT16 itemType;
        TW_UINT32 item;
        TW_UINT16 rc;
        TW_UINT16 cc;
    } cases[] = {
        {TWON_ONEVALUE, TWTY_INT16, 1, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_INT16, 32767, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_INT16, 0xFFFF, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_UINT16, 65535, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_INT32, 0xFFFFFFFF, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_INT32, 7, TWRC_SUCCESS, TWCC_SUCCESS},
        {TWON_ONEVALUE, TWTY_INT16, 0, TWRC_FAILURE, TWCC_BADVALUE},
        {TWON_ONEVALUE, TWTY_INT16, 32768, TWRC_FAILURE, TWCC_BADVALUE},
        {TWON_ONEVALUE, TWTY_UINT16, 65534, TWRC_FAILURE, TWCC_BADVALUE},
        // Its low 16 bits would read 4464; the container would keep 70000.
        {TWON_ONEVALUE, TWTY_INT32, 70000, TWRC_FAILURE, TWCC_BADVALUE},
        {TWON_ONEVALUE, TWTY_FIX32, 5, TWRC_FAILURE, TWCC_CAPBADOPERATION},
        {TWON_ONEVALUE, TWTY_STR32, 5, TWRC_FAILURE, TWCC_CAPBADOPERATION},
        {TWON_ENUMERATION, TWTY_INT16, 0, TWRC_FAILURE, TWCC_CAPBADOPERATION},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.itemType) + " item " + std::to_string(c.item));
        // Each case starts from the reset default, 65535, so a refused set can be checked against
        // it.
        ASSERT_EQ(client.get(CAP_XFERCOUNT, MSG_RESET).rc, TWRC_SUCCESS);
        // Only the last case uses an enumeration; its item type and one 16-bit item of 5 are fixed
        // here.
        const ContainerBytes request = c.conType == TWON_ONEVALUE
                                           ? oneValue(c.itemType, c.item)
                                           : ContainerBytes().u16(c.itemType).u32(1).u32(0).u32(0).u16(5);
        EXPECT_EQ(client.set(CAP_XFERCOUNT, c.conType, request), c.rc);
        EXPECT_EQ(client.status(), c.cc);

        const std::vector<std::uint8_t> current = client.get(CAP_XFERCOUNT, MSG_GETCURRENT).bytes;
        // A one-value holds a 2-byte type and a 4-byte item, 6 bytes in all.
        ASSERT_EQ(current.size(), 6u);
        const TW_UINT32 expected = c.rc == TWRC_SUCCESS ? c.item : 65535;
        // Only the low 16 bits are compared. This way a stored -1 of any width, 65535 and 0xFFFF
        // all match, and 7 still reads 7.
        EXPECT_EQ(u32At(current, 2) & 0xFFFF, expected & 0xFFFF);
    }
}

TEST_F(CapabilityNegotiation, RefusedRequestsLeaveTheirCode)
{
    // 0x1234 is not among the source's capabilities.
    TW_CAPABILITY unknown{0x1234, 0, nullptr};
    EXPECT_EQ(client.send(MSG_GET, &unknown), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_CAPUNSUPPORTED);

    // With no capability record at all the status is TWCC_BADVALUE.
    EXPECT_EQ(client.send(MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_BADVALUE);

    // A message that is no capability operation.
    EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_PROCESSEVENT).rc, TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_CAPBADOPERATION);

    // A set whose record has no container handle is refused with TWCC_LOWMEMORY.
    TW_CAPABILITY noContainer{ICAP_BITDEPTH, TWON_ONEVALUE, nullptr};
    EXPECT_EQ(client.send(MSG_SET, &noContainer), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_LOWMEMORY);

    // A one-value shorter than its item.
    EXPECT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, ContainerBytes().u16(TWTY_INT16).u16(5)),
              TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_BADVALUE);

    // A refused value of an enumeration container.
    EXPECT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 12)), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_BADVALUE);
    // None of these refusals may leave a block behind.
    EXPECT_TRUE(memory.balanced());
    EXPECT_EQ(memory.liveBlocks(), 0);
}

TEST_F(CapabilityNegotiation, ASuccessfulSetKeepsTheCodeOfAnEarlierFailure)
{
    TW_CAPABILITY unknown{0x1234, 0, nullptr};
    EXPECT_EQ(client.send(MSG_GET, &unknown), TWRC_FAILURE);
    // The set succeeds after an earlier failed get, yet the code that failure left is still
    // pending.
    EXPECT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, oneValue(TWTY_INT16, 5)), TWRC_SUCCESS);
    EXPECT_EQ(client.status(), TWCC_CAPUNSUPPORTED);
    // The first read answered the stored code; this second read shows the code is back to
    // TWCC_SUCCESS.
    EXPECT_EQ(client.status(), TWCC_SUCCESS);
}

// Every kind of container refuses a container or item type it does not take in the same way.
TEST_F(CapabilityNegotiation, ContainerAndItemTypesNotTakenAreBadOperations)
{
    // A FIX32 range from 0 to 100 in steps of 10, with default 0 and current 50. It is used
    // wherever a range container is the wrong kind.
    const ContainerBytes fixRange =
        ContainerBytes().u16(TWTY_FIX32).fix32(0.0f).fix32(100.0f).fix32(10.0f).fix32(0.0f).fix32(50.0f);
    // Each capability is paired with a container or item type it does not take. Examples: BITDEPTH
    // takes UINT16 one-values and enumerations, INDICATORS takes BOOL, XRESOLUTION takes FIX32,
    // BRIGHTNESS takes FIX32 one-values, AUTHOR takes STR32, and XFERCOUNT takes one-values only.
    // 0x77 is no container type at all.
    const struct
    {
        TW_UINT16 cap;
        TW_UINT16 conType;
        ContainerBytes bytes;
    } cases[] = {
        {ICAP_BITDEPTH, TWON_ONEVALUE, oneValueFix32(16.0f)},
        {ICAP_BITDEPTH, TWON_ARRAY, ContainerBytes().u16(TWTY_UINT16).u32(1).u16(16)},
        {ICAP_BITDEPTH, TWON_RANGE, fixRange},
        {ICAP_BITDEPTH, 0x77, oneValue(TWTY_UINT16, 16)},
        {CAP_INDICATORS, TWON_ONEVALUE, oneValue(TWTY_UINT16, 1)},
        {CAP_INDICATORS, TWON_ARRAY, ContainerBytes().u16(TWTY_BOOL).u32(1).u16(1)},
        {ICAP_XRESOLUTION, TWON_ONEVALUE, oneValue(TWTY_UINT32, 907)},
        {ICAP_XRESOLUTION, TWON_ENUMERATION, ContainerBytes().u16(TWTY_UINT16).u32(1).u32(0).u32(0).u16(907)},
        {ICAP_XRESOLUTION, TWON_RANGE, fixRange},
        {ICAP_PHYSICALWIDTH, TWON_ONEVALUE, oneValue(TWTY_INT32, 2)},
        {ICAP_BRIGHTNESS, TWON_ONEVALUE, oneValue(TWTY_INT16, 50)},
        {ICAP_BRIGHTNESS, TWON_ENUMERATION,
         ContainerBytes().u16(TWTY_FIX32).u32(1).u32(0).u32(0).fix32(50.0f)},
        {CAP_AUTHOR, TWON_ONEVALUE, ContainerBytes().u16(TWTY_STR64).text("Dr. Hale", 66)},
        {CAP_AUTHOR, TWON_RANGE, fixRange},
        {CAP_XFERCOUNT, TWON_ENUMERATION, ContainerBytes().u16(TWTY_INT16).u32(1).u32(0).u32(0).u16(5)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("cap " + std::to_string(c.cap) + " container " + std::to_string(c.conType));
        const auto before = answersOf(c.cap);
        EXPECT_EQ(client.set(c.cap, c.conType, c.bytes), TWRC_FAILURE);
        EXPECT_EQ(client.status(), TWCC_CAPBADOPERATION);
        // All three answers must match the ones taken before, so the refused set changed neither
        // the list, the current value nor the default.
        EXPECT_EQ(answersOf(c.cap), before);
    }
    EXPECT_TRUE(memory.balanced());
    EXPECT_EQ(memory.liveBlocks(), 0);
}

TEST_F(CapabilityNegotiation, RangeValuesOutsideTheRangeAreBadValues)
{
    // Brightness runs from -1000 to 1000 in steps of 10. The cases run in order, so each refusal
    // leaves the 60 set by the first case.
    const struct
    {
        float value;
        TW_UINT16 rc;
        TW_UINT16 cc;
        float current;
    } cases[] = {
        {60.0f, TWRC_SUCCESS, TWCC_SUCCESS, 60.0f},
        {1010.0f, TWRC_FAILURE, TWCC_BADVALUE, 60.0f},
        {-2000.0f, TWRC_FAILURE, TWCC_BADVALUE, 60.0f},
        // Between two steps: moved onto the one below, and the application is told to look.
        {-15.0f, TWRC_CHECKSTATUS, TWCC_SUCCESS, -20.0f},
        {1000.0f, TWRC_SUCCESS, TWCC_SUCCESS, 1000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(client.set(ICAP_BRIGHTNESS, TWON_ONEVALUE, oneValueFix32(c.value)), c.rc);
        EXPECT_EQ(client.status(), c.cc);
        EXPECT_EQ(client.currentFix32(ICAP_BRIGHTNESS), c.current);
    }
}

// A source's own check runs after the base's; its verdict decides what the container is asked.
TEST_F(CapabilityNegotiation, SourceChecksDecideTheSet)
{
    // Whatever condition code the source's check leaves on a plain failure, the status reads
    // TWCC_BADVALUE unless that code is TWCC_CAPBADOPERATION. A TWRC_CHECKSTATUS verdict still
    // applies 16 but reports TWCC_BADVALUE.
    const struct
    {
        TW_INT16 verdict;
        TW_INT16 codeLeft; // what the source's check leaves
        TW_UINT16 rc;
        TW_UINT16 cc;
        TW_UINT32 depthAfter;
    } cases[] = {
        {TWRC_SUCCESS, TWCC_SUCCESS, TWRC_SUCCESS, TWCC_SUCCESS, 16},
        {TWRC_FAILURE, TWCC_OPERATIONERROR, TWRC_FAILURE, TWCC_BADVALUE, 8},
        {TWRC_FAILURE, TWCC_SUCCESS, TWRC_FAILURE, TWCC_BADVALUE, 8},
        {TWRC_FAILURE, TWCC_CAPBADOPERATION, TWRC_FAILURE, TWCC_CAPBADOPERATION, 8},
        // Applied, but the application is told to look at the status.
        {TWRC_CHECKSTATUS, TWCC_SUCCESS, TWRC_CHECKSTATUS, TWCC_BADVALUE, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("verdict " + std::to_string(c.verdict) + " code " + std::to_string(c.codeLeft));
        // Counting calls proves the source's check runs exactly once for each set.
        int calls = 0;
        source.extraCheck = [&](TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)
        {
            ++calls;
            EXPECT_EQ(capId, ICAP_BITDEPTH);
            EXPECT_EQ(conType, TWON_ONEVALUE);
            // The first two bytes of the container the check sees hold the item type.
            EXPECT_EQ(u16At(std::vector<std::uint8_t>(pContainer, pContainer + 6), 0), TWTY_UINT16);
            if (c.codeLeft != TWCC_SUCCESS)
                source.setConditionCode(c.codeLeft);
            return c.verdict;
        };
        // Depth starts at its default of 8, so an 8 afterwards shows the set was not applied.
        ASSERT_EQ(client.get(ICAP_BITDEPTH, MSG_RESET).rc, TWRC_SUCCESS);
        EXPECT_EQ(client.set(ICAP_BITDEPTH, TWON_ONEVALUE, oneValue(TWTY_UINT16, 16)), c.rc);
        EXPECT_EQ(client.status(), c.cc);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_GETCURRENT).bytes,
                  oneValue(TWTY_UINT16, c.depthAfter).bytes());
    }

    // The source's check is not asked when the base refuses.
    int calls = 0;
    source.extraCheck = [&](TW_UINT16, TW_UINT16, TW_UINT8*)
    {
        ++calls;
        return TWRC_SUCCESS;
    };
    // A transfer count of 0 fails the base's own limit check, so the counter must stay at zero.
    EXPECT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, oneValue(TWTY_INT16, 0)), TWRC_FAILURE);
    EXPECT_EQ(calls, 0);
}

TEST_F(CapabilityNegotiation, LogsEachStep)
{
    ASSERT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, oneValue(TWTY_INT16, 5)), TWRC_SUCCESS);
    ASSERT_EQ(client.set(ICAP_XFERMECH, TWON_ONEVALUE, oneValue(TWTY_UINT16, TWSX_MEMORY)), TWRC_SUCCESS);
    ASSERT_EQ(client.get(ICAP_XFERMECH, MSG_GETCURRENT).rc, TWRC_SUCCESS);
    ASSERT_EQ(client.get(ICAP_XFERMECH, MSG_QUERYSUPPORT).rc, TWRC_SUCCESS);
    ASSERT_EQ(client.get(ICAP_XFERMECH, MSG_RESET).rc, TWRC_SUCCESS);
    ASSERT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_SUCCESS);
    // From dsState_Enabled on, the next reset-all and set are refused, producing the state-refusal
    // lines below.
    source.setState(dsState_Enabled);
    ASSERT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_FAILURE);
    ASSERT_EQ(client.set(CAP_XFERCOUNT, TWON_ONEVALUE, oneValue(TWTY_INT16, 5)), TWRC_FAILURE);

    const std::string log = home.LogText();
    // The log writes state and message as numbers. The Open state shows as 4, and the Enabled
    // state shows as 5, as its own line states.
    for (const char* line : {
             "Enter CTWAINDS_Base::dat_capability m_CurrentState=4  _MSG=6",
             "CTWAINDS_Base::dat_capability CapName=CAP_XFERCOUNT CapID=1 ItemType=1",
             "CTWAINDS_Base::handleCap=>MSG_SET",
             "Enter CTWAINDS_Base::updatePreDependencies",
             "CTWAINDS_Base::validateCapabilitySet=>CAP_XFERCOUNT Value=5",
             "Leave CTWAINDS_Base::updatePostDependencies twrc=0",
             "Leave CTWAINDS_Base::dat_capability SUCCESS",
             "CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH=TWSX_MEMORY",
             "CTWAINDS_Base::handleCap=>MSG_GETCURRENT MSG_GETDEFAULT MSG_GET",
             "CTWAINDS_Base::handleCap: MSG_QUERYSUPPORT",
             "CTWAINDS_Base::handleCap=>MSG_RESET",
             "CTWAINDS_Base::dat_capability MSG_RESETALL",
             "Enter CTWAINDS_Base::dat_capability MSG_RESETALL m_CurrentState(5) >= dsState_Enabled(5)",
             "Leave CTWAINDS_Base::handleCap m_CurrentState(5) >= dsState_Enabled(5)",
             "Leave CTWAINDS_Base::dat_capability twrc=1",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

} // namespace
