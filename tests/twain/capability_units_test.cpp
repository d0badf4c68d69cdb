// Sizes and resolutions in the application's units: answers converted on the way out, values
// converted back on the way in, and an application that sends back what it read is understood.
#include "tests/support/CapabilityClient.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "tests/support/FakeManagerMemory.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Each test starts with the scripted source's capabilities in the open state. The client reaches
// it through counting fake memory and a log file.
class CapabilityUnits : public ::testing::Test
{
protected:
    CapabilityUnits()
    {
        source.addCapabilities();
        source.setState(dsState_Open);
    }

    // The value the container keeps, in inches or dots per inch.
    float kept(TW_UINT16 cap)
    {
        // The current units are read as the low 16 bits of the one-value item at offset 2, after
        // the 2-byte type.
        const TW_UINT16 units =
            static_cast<TW_UINT16>(u32At(client.get(ICAP_UNITS, MSG_GETCURRENT).bytes, 2));
        // Switching to inches is itself a set, so kept only works in states where sets are
        // accepted, and it restores the previous units afterwards.
        client.setUnits(TWUN_INCHES);
        const float value = client.currentFix32(cap);
        client.setUnits(units);
        return value;
    }

    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManagerMemory memory;
    ScriptedSource source;
    CapabilityClient client{source, memory};
};

TEST_F(CapabilityUnits, AnswersComeInTheCurrentUnits)
{
    const float res = ScriptedSource::kResolution;
    const float width = ScriptedSource::kWidth;
    // Resolutions divide by the unit's count per inch, and sizes multiply by it. A resolution in
    // pixels reads 1. A size in pixels is the size in inches times that axis' dots per inch.
    const struct
    {
        TW_UINT16 units;
        TW_UINT16 cap;
        float expected;
    } cases[] = {
        {TWUN_INCHES, ICAP_XRESOLUTION, res},
        {TWUN_CENTIMETERS, ICAP_XRESOLUTION, res / 2.54f}, // about 714.29 dots per centimetre
        {TWUN_MILLIMETERS, ICAP_XRESOLUTION, res / 25.4f},
        {TWUN_TWIPS, ICAP_YRESOLUTION, res / 1440.0f},
        {TWUN_PICAS, ICAP_YRESOLUTION, res / 6.0f},
        {TWUN_PIXELS, ICAP_XRESOLUTION, 1.0f},
        {TWUN_INCHES, ICAP_PHYSICALWIDTH, width},
        {TWUN_CENTIMETERS, ICAP_PHYSICALWIDTH, width * 2.54f},
        {TWUN_MILLIMETERS, ICAP_PHYSICALWIDTH, width * 25.4f},
        {TWUN_POINTS, ICAP_PHYSICALWIDTH, width * 72.0f},
        {TWUN_PIXELS, ICAP_PHYSICALWIDTH, 1852.0f},
        {TWUN_PIXELS, ICAP_PHYSICALHEIGHT, 2574.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("units " + std::to_string(c.units) + " cap " + std::to_string(c.cap));
        client.setUnits(c.units);
        // The tolerance is relative: 1e-5 of the expected value.
        EXPECT_NEAR(client.currentFix32(c.cap), c.expected, c.expected * 1e-5f);
    }

    // Every item of an enumeration is converted.
    client.setUnits(TWUN_CENTIMETERS);
    // In the enumeration answer the count is at offset 2, the indices are at 6 and 10, and the
    // FIX32 items start at 14 and 18.
    const CapabilityAnswer all = client.get(ICAP_XRESOLUTION, MSG_GET);
    ASSERT_EQ(all.rc, TWRC_SUCCESS);
    ASSERT_EQ(all.conType, TWON_ENUMERATION);
    ASSERT_EQ(u32At(all.bytes, 2), 2u);
    EXPECT_NEAR(FIX32ToFloat(fix32At(all.bytes, 14)), res / 2.54f, 1e-3f);
    EXPECT_NEAR(FIX32ToFloat(fix32At(all.bytes, 18)), ScriptedSource::kHalfResolution / 2.54f, 1e-3f);

    // A size in pixels follows its own axis' resolution.
    client.setUnits(TWUN_INCHES);
    // Only the Y axis is halved. Height in pixels drops from 2574 to 1287, while width stays at
    // 1852 because it follows X.
    ASSERT_EQ(client.set(ICAP_YRESOLUTION, TWON_ONEVALUE, oneValueFix32(ScriptedSource::kHalfResolution)),
              TWRC_SUCCESS);
    client.setUnits(TWUN_PIXELS);
    EXPECT_NEAR(client.currentFix32(ICAP_PHYSICALHEIGHT), 1287.0f, 1e-2f);
    EXPECT_NEAR(client.currentFix32(ICAP_PHYSICALWIDTH), 1852.0f, 1e-2f);
}

// What the application reads in its unit and sends back names the value it read.
TEST_F(CapabilityUnits, ValuesReadInAnyUnitCanBeSentBack)
{
    for (TW_UINT16 units :
         {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_MILLIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS})
    {
        SCOPED_TRACE("units " + std::to_string(units));
        // Reset-all at the start of each pass puts both resolutions back to their defaults before
        // the units change.
        ASSERT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_SUCCESS);
        client.setUnits(units);

        // The current resolution as a one-value.
        const CapabilityAnswer current = client.get(ICAP_XRESOLUTION, MSG_GETCURRENT);
        // The answer bytes are copied unchanged, so the set receives exactly what the get produced
        // in these units.
        ContainerBytes echo;
        for (std::uint8_t byte : current.bytes)
            echo.u8(byte);
        EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, echo), TWRC_SUCCESS);
        EXPECT_EQ(client.status(), TWCC_SUCCESS);
        // Equality is exact: converting out and back must land on the very dots-per-inch value the
        // container offers.
        EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kResolution);

        // The whole list as read, with the other value chosen.
        CapabilityAnswer list = client.get(ICAP_YRESOLUTION, MSG_GET);
        // 22 bytes: type 2, count 4, two indices 4 each, two FIX32 items 4 each, and no spare
        // byte.
        ASSERT_EQ(list.bytes.size(), 22u);
        // Byte 6 is the low byte of the current index; 1 picks the second item, the half
        // resolution.
        list.bytes[6] = 1;
        ContainerBytes choice;
        for (std::uint8_t byte : list.bytes)
            choice.u8(byte);
        EXPECT_EQ(client.set(ICAP_YRESOLUTION, TWON_ENUMERATION, choice), TWRC_SUCCESS);
        EXPECT_EQ(client.status(), TWCC_SUCCESS);
        EXPECT_EQ(kept(ICAP_YRESOLUTION), ScriptedSource::kHalfResolution);
        // The count is still 2, so sending the whole list back chose a value without narrowing the
        // list.
        EXPECT_EQ(u32At(client.get(ICAP_YRESOLUTION, MSG_GET).bytes, 2), 2u);
    }

    // A size too, pixels included.
    for (TW_UINT16 units : {TWUN_CENTIMETERS, TWUN_MILLIMETERS, TWUN_TWIPS, TWUN_PIXELS})
    {
        SCOPED_TRACE("size in units " + std::to_string(units));
        ASSERT_EQ(client.send(MSG_RESETALL, nullptr), TWRC_SUCCESS);
        client.setUnits(units);
        const float width = client.currentFix32(ICAP_PHYSICALWIDTH);
        EXPECT_EQ(client.set(ICAP_PHYSICALWIDTH, TWON_ONEVALUE, oneValueFix32(width)), TWRC_SUCCESS);
        EXPECT_NEAR(kept(ICAP_PHYSICALWIDTH), ScriptedSource::kWidth, 3e-5f);
    }
}

TEST_F(CapabilityUnits, AResolutionSetInCentimetresReachesTheContainerInInches)
{
    client.setUnits(TWUN_CENTIMETERS);
    // The rounded centimetre figures 357.14 and 714.29 are taken as the half and full resolutions
    // once they are brought to inches.
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(357.14f)), TWRC_SUCCESS);
    EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kHalfResolution);
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(714.29f)), TWRC_SUCCESS);
    EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kResolution);
    // The same number taken as dots per inch is no value the source offers.
    client.setUnits(TWUN_INCHES);
    // With units in inches, 714.29 is compared as dots per inch, matches no offered item, and is
    // refused with TWCC_BADVALUE.
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(714.29f)), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_BADVALUE);
}

TEST_F(CapabilityUnits, ASetOnlyReadsTheApplicationsBlock)
{
    client.setUnits(TWUN_CENTIMETERS);
    const std::vector<ContainerBytes> requests = {
        oneValueFix32(357.14f),
        ContainerBytes().u16(TWTY_FIX32).u32(2).u32(1).u32(0).fix32(714.29f).fix32(357.14f),
    };
    for (const ContainerBytes& request : requests)
    {
        // The capability record and its block are built in the fake memory as the application's
        // own. The test, not the source, releases the block.
        TW_CAPABILITY capability = memory.capability(
            ICAP_XRESOLUTION, request.bytes().size() == 6 ? TWON_ONEVALUE : TWON_ENUMERATION, request);
        const TW_CAPABILITY sent = capability;
        EXPECT_EQ(client.send(MSG_SET, &capability), TWRC_SUCCESS);
        EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kHalfResolution);
        EXPECT_EQ(capability.Cap, sent.Cap);
        EXPECT_EQ(capability.ConType, sent.ConType);
        const TW_HANDLE handle = capability.hContainer; // a copy: the packed field is misaligned
        const TW_HANDLE sentHandle = sent.hContainer;
        EXPECT_EQ(handle, sentHandle);
        EXPECT_EQ(memory.bytes(capability.hContainer), request.bytes());
        // The converted copy is gone; only the application's block is left.
        EXPECT_TRUE(memory.balanced());
        // Exactly one block is left live: the application's, released just below.
        EXPECT_EQ(memory.liveBlocks(), 1);
        memory.release(capability.hContainer);
    }

    // No block for the converted copy: nothing changes.
    memory.failNextAllocation();
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(714.29f)), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_LOWMEMORY);
    EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kHalfResolution);
}

TEST_F(CapabilityUnits, ResolutionsCannotBeSetInPixels)
{
    client.setUnits(TWUN_PIXELS);
    // A resolution given in pixels is refused with TWCC_CAPSEQERROR, and the container keeps its
    // default.
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(1.0f)), TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_CAPSEQERROR);
    EXPECT_EQ(kept(ICAP_XRESOLUTION), ScriptedSource::kResolution);
}

TEST_F(CapabilityUnits, WithoutUnitsNoSizeOrResolutionIsAnswered)
{
    // With ICAP_UNITS gone, any get, reset or set on a size or resolution fails with
    // TWCC_OPERATIONERROR and hands back no block.
    source.removeCapability(ICAP_UNITS);
    for (TW_UINT16 cap : {ICAP_XRESOLUTION, ICAP_PHYSICALWIDTH})
        for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_RESET})
        {
            SCOPED_TRACE("cap " + std::to_string(cap) + " msg " + std::to_string(msg));
            const CapabilityAnswer answer = client.get(cap, msg);
            EXPECT_EQ(answer.rc, TWRC_FAILURE);
            EXPECT_FALSE(answer.hasBlock);
            EXPECT_EQ(client.status(), TWCC_OPERATIONERROR);
        }
    EXPECT_EQ(client.set(ICAP_XRESOLUTION, TWON_ONEVALUE, oneValueFix32(ScriptedSource::kHalfResolution)),
              TWRC_FAILURE);
    EXPECT_EQ(client.status(), TWCC_OPERATIONERROR);
    // Capabilities without units are answered as before.
    EXPECT_EQ(client.get(ICAP_BITDEPTH, MSG_GET).rc, TWRC_SUCCESS);
    EXPECT_TRUE(memory.balanced());
    EXPECT_EQ(memory.liveBlocks(), 0);
}

} // namespace
