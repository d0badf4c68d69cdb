// Random capability records through the source's DS_Entry: no read outside a block, no failure
// without a condition code, no block left behind, and a refused set changes nothing.
#include "tests/support/CapabilityClient.h"
#include "tests/support/ScriptedSource.h"
#include "tests/support/TempHome.h"
#include "tests/support/FakeManagerMemory.h"
#include "twain/CTWAINContainer.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{

// The capabilities most requests aim at and the set snapshot() reads; the fixture asks the source
// for a container of each, so every entry must exist after addCapabilities().
const std::vector<TW_UINT16> kCapabilities = {
    CAP_SUPPORTEDCAPS,   ICAP_UNITS,       ICAP_XFERMECH,    ICAP_BITDEPTH,    CAP_XFERCOUNT,
    CAP_INDICATORS,      CAP_DEVICEONLINE, ICAP_XRESOLUTION, ICAP_YRESOLUTION, ICAP_PHYSICALWIDTH,
    ICAP_PHYSICALHEIGHT, ICAP_BRIGHTNESS,  CAP_AUTHOR};

// The messages that may alter stored values: in state 5 they must fail, and only they may leave a
// changed snapshot.
bool changesValues(TW_UINT16 msg)
{
    return msg == MSG_SET || msg == MSG_RESET || msg == MSG_RESETALL;
}

// Builds random requests from a seeded generator; the same seed gives the same requests.
class RequestMaker
{
public:
    // Every draw comes from this one generator in a fixed order, so a seed replays the same run.
    explicit RequestMaker(std::uint32_t seed) : m_Random(seed) {}

    // Modulo draw in [0, n); n must not be 0.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(m_Random() % n); }
    // chance(90) holds for the 90 draws 0 to 89 out of 100.
    bool chance(std::uint32_t percent) { return below(100) < percent; }
    std::uint32_t any() { return static_cast<std::uint32_t>(m_Random()); }

    TW_UINT16 capability()
    {
        // One request in ten names a random 16-bit capability id.
        return chance(90) ? kCapabilities[below(static_cast<std::uint32_t>(kCapabilities.size()))]
                          : static_cast<TW_UINT16>(any());
    }

    TW_UINT16 message()
    {
        static const TW_UINT16 messages[] = {MSG_GET,      MSG_GETCURRENT,  MSG_GETDEFAULT, MSG_SET,
                                             MSG_SET,      MSG_SET,         MSG_SET,        MSG_RESET,
                                             MSG_RESETALL, MSG_QUERYSUPPORT};
        // MSG_SET fills four of the ten slots, so about 39% of requests are sets; 3% carry a
        // random message id.
        return chance(3) ? static_cast<TW_UINT16>(any()) : messages[below(std::size(messages))];
    }

    TW_UINT16 containerType()
    {
        static const TW_UINT16 types[] = {TWON_ONEVALUE,    TWON_ONEVALUE, TWON_ENUMERATION,
                                          TWON_ENUMERATION, TWON_ARRAY,    TWON_RANGE};
        // 5% of the time a type number from 0 to 11, valid or not.
        return chance(5) ? static_cast<TW_UINT16>(below(12)) : types[below(std::size(types))];
    }

    // Mostly the capability's own item type, so that requests get past the type checks.
    TW_UINT16 itemType(TW_UINT16 own)
    {
        if (chance(60))
            return own;
        // Otherwise 85% a type number below 16, the rest fully random.
        return chance(85) ? static_cast<TW_UINT16>(below(16)) : static_cast<TW_UINT16>(any());
    }

    // One item of the type: values the capabilities offer, in inches or converted to a unit, and
    // random bits.
    void item(ContainerBytes& bytes, TW_UINT16 itemType)
    {
        static const float fixedValues[] = {ScriptedSource::kResolution,
                                            ScriptedSource::kHalfResolution,
                                            ScriptedSource::kResolution / 2.54f,
                                            ScriptedSource::kHalfResolution / 25.4f,
                                            ScriptedSource::kResolution / 1440.0f,
                                            ScriptedSource::kWidth,
                                            ScriptedSource::kWidth * 2.54f,
                                            1852.0f,
                                            0.0f,
                                            50.0f,
                                            -15.0f,
                                            1000.0f,
                                            1010.0f};
        static const std::uint32_t integers[] = {0, 1, 2, 4, 5, 6, 8, 16, 32767, 32768, 65535, 0xFFFFFFFF};
        static const char* const texts[] = {"Dr. Hale", "Dr. Ito", ""};
        if (itemType == TWTY_FIX32)
        {
            if (chance(80))
                bytes.fix32(fixedValues[below(std::size(fixedValues))]);
            else
                bytes.u32(any());
            return;
        }
        // A nonzero text length marks a string type; the item then fills its type's whole size.
        const unsigned textLength = getTWTYTextLength(itemType);
        if (textLength != 0)
        {
            const int size = getTWTYsize(itemType);
            if (chance(70))
            {
                bytes.text(texts[below(std::size(texts))], static_cast<std::size_t>(size));
            }
            else
            {
                // Filler bytes from 32 to 231 with no zero byte among them, so nothing terminates
                // the string.
                for (int i = 0; i < size; ++i)
                    bytes.u8(static_cast<std::uint8_t>(32 + below(200)));
            }
            return;
        }
        // Integers go out little-endian: value 32768 with a 2-byte type gives the bytes 0 and 128.
        const std::uint32_t value = chance(80) ? integers[below(std::size(integers))] : any();
        int size = getTWTYsize(itemType);
        // A type with no known size yields 0 to 5 bytes, so the item length itself is random.
        if (size <= 0)
            size = static_cast<int>(below(6));
        for (int i = 0; i < size; ++i)
            bytes.u8(static_cast<std::uint8_t>(i < 4 ? value >> (8 * i) : any()));
    }

    // A count that mostly tells the truth, sometimes more or much more than the block holds.
    std::uint32_t count(std::uint32_t real)
    {
        // 70% the true count, 15% one to three more, and 15% one of the absurd values or a random
        // one.
        if (chance(70))
            return real;
        if (chance(50))
            return real + 1 + below(3);
        static const std::uint32_t absurd[] = {0, 0x10000, 0x10001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        return chance(50) ? absurd[below(std::size(absurd))] : any();
    }

    // An index inside the items, just past them or anywhere.
    std::uint32_t index(std::uint32_t items)
    {
        // 75% a valid index (0 when there are no items), else the count itself, one past it, or a
        // random value.
        if (chance(75))
            return items == 0 ? 0 : below(items);
        return chance(50) ? items + below(2) : any();
    }

    // The request's block, built as its container type asks and then, now and then, cut short or
    // padded.
    std::vector<std::uint8_t> block(TW_UINT16 conType, TW_UINT16 itemType)
    {
        ContainerBytes bytes;
        const std::uint32_t items = below(5);
        switch (conType)
        {
        case TWON_ONEVALUE:
            // Item type plus item, padded to six bytes: a 2-byte item gives 4 bytes and two zero
            // bytes.
            bytes.u16(itemType);
            item(bytes, itemType);
            // A narrow item still fills the 32-bit field.
            while (bytes.bytes().size() < 6)
                bytes.u8(0);
            break;
        case TWON_ENUMERATION:
            // A 14-byte header: item type, count, then two indexes, each drawn separately and
            // maybe out of range.
            bytes.u16(itemType).u32(count(items)).u32(index(items)).u32(index(items));
            for (std::uint32_t i = 0; i < items; ++i)
                item(bytes, itemType);
            break;
        case TWON_ARRAY:
            // A 6-byte header: item type and count.
            bytes.u16(itemType).u32(count(items));
            for (std::uint32_t i = 0; i < items; ++i)
                item(bytes, itemType);
            break;
        case TWON_RANGE:
            // Item type, then five FIX32 fields whatever item type the header names: 22 bytes.
            bytes.u16(itemType);
            for (int i = 0; i < 5; ++i)
                item(bytes, TWTY_FIX32);
            break;
        default:
            // An unknown container type gets 1 to 24 random bytes.
            for (std::uint32_t i = 0, n = 1 + below(24); i < n; ++i)
                bytes.u8(static_cast<std::uint8_t>(any()));
            break;
        }
        std::vector<std::uint8_t> result = bytes.bytes();
        // Cut to one byte at the least: the fake manager cannot lock an empty block.
        if (chance(10))
            result.resize(1 + below(static_cast<std::uint32_t>(std::max<std::size_t>(result.size(), 1))));
        else if (chance(5))
            result.resize(result.size() + 1 + below(8), 0);
        return result;
    }

private:
    std::mt19937 m_Random;
};

class CapabilityFuzz : public ::testing::TestWithParam<DS_State>
{
protected:
    // Item types are recorded once, in kCapabilities order, so ownItemType can find them by
    // position.
    CapabilityFuzz()
    {
        source.addCapabilities();
        for (TW_UINT16 cap : kCapabilities)
            m_ItemTypes.push_back(source.container(cap)->GetItemType());
    }

    // Every answer of every capability, read from the containers themselves (no unit conversion).
    std::vector<std::vector<std::uint8_t>> snapshot()
    {
        // Three answers per capability, 39 in all, with an empty entry for a null handle so the
        // positions of two snapshots line up.
        std::vector<std::vector<std::uint8_t>> answers;
        for (TW_UINT16 cap : kCapabilities)
            for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT})
            {
                const TW_HANDLE handle = source.container(cap)->GetContainer(msg);
                answers.push_back(handle == nullptr ? std::vector<std::uint8_t>{} : memory.take(handle));
            }
        return answers;
    }

    TW_UINT16 ownItemType(TW_UINT16 cap) const
    {
        for (std::size_t i = 0; i < kCapabilities.size(); ++i)
            if (kCapabilities[i] == cap)
                return m_ItemTypes[i];
        return TWTY_UINT16;
    }

    // The answer's block holds what its container type promises.
    static void expectWellFormed(TW_UINT16 conType, const std::vector<std::uint8_t>& bytes)
    {
        // ASSERT returns from this helper only; the caller goes on.
        ASSERT_GE(bytes.size(), 6u);
        const int itemSize = getTWTYsize(u16At(bytes, 0));
        switch (conType)
        {
        case TWON_ONEVALUE:
            // The value field is at least 4 bytes wide, so a 2-byte item still needs 6 bytes.
            EXPECT_GE(bytes.size(), 2u + std::max(4, itemSize));
            break;
        case TWON_ARRAY:
            // A count of 3 with a 2-byte type needs 6 + 6 = 12 bytes.
            EXPECT_GE(bytes.size(), 6u + u32At(bytes, 2) * static_cast<std::size_t>(itemSize));
            break;
        case TWON_ENUMERATION:
            ASSERT_GE(bytes.size(), 14u);
            EXPECT_GE(bytes.size(), 14u + u32At(bytes, 2) * static_cast<std::size_t>(itemSize));
            // Both indexes must lie below the count, or be 0 when the count is 0.
            EXPECT_LT(u32At(bytes, 6), std::max<std::uint32_t>(1, u32At(bytes, 2)));
            EXPECT_LT(u32At(bytes, 10), std::max<std::uint32_t>(1, u32At(bytes, 2)));
            break;
        case TWON_RANGE:
            // Item type plus five 4-byte fields: 2 + 5 × 4 = 22.
            EXPECT_EQ(bytes.size(), 22u);
            break;
        default:
            ADD_FAILURE() << "answered container type " << conType;
        }
    }

    void run(std::uint32_t seed, int requests)
    {
        RequestMaker maker(seed);
        const DS_State state = GetParam();
        for (int n = 0; n < requests; ++n)
        {
            // Each request starts from the parameter's state, whatever the previous one did.
            source.setState(state);
            const TW_UINT16 msg = maker.message();
            TW_CAPABILITY capability{};
            capability.Cap = maker.capability();
            capability.ConType = maker.containerType();
            std::vector<std::uint8_t> request;
            if (msg == MSG_SET)
            {
                // Only sets carry a block; the item type leans toward the capability's own type
                // when the id is listed.
                request = maker.block(capability.ConType, maker.itemType(ownItemType(capability.Cap)));
                // 5% of sets send a null container handle.
                capability.hContainer = maker.chance(5) ? nullptr : memory.make(request);
            }
            // A copy taken before the call, to check afterwards that the record was only read.
            const TW_CAPABILITY sent = capability;
            // 3% of requests pass no record at all.
            TW_CAPABILITY* pCap = maker.chance(3) ? nullptr : &capability;
            SCOPED_TRACE("seed " + std::to_string(seed) + " request " + std::to_string(n) + " msg " +
                         std::to_string(msg) + " cap " + std::to_string(sent.Cap) + " container " +
                         std::to_string(sent.ConType));

            // Taken before the request, straight from the containers rather than through DS_Entry.
            const auto before = snapshot();
            const TW_UINT16 rc = client.send(msg, pCap);
            const TW_UINT16 code = client.status();

            EXPECT_TRUE(memory.balanced());
            // No capability request may move the source to another state.
            EXPECT_EQ(source.state(), state);
            if (rc == TWRC_FAILURE)
            {
                EXPECT_NE(code, TWCC_SUCCESS);
            }
            // In state 5 every value-changing message must be refused.
            if (state >= dsState_Enabled && changesValues(msg))
            {
                EXPECT_EQ(rc, TWRC_FAILURE);
            }
            // Refused requests, and requests whose message changes no values, leave every stored
            // answer as it was.
            if (rc == TWRC_FAILURE || !changesValues(msg))
            {
                EXPECT_EQ(snapshot(), before);
            }

            if (msg == MSG_SET)
            {
                // The application's record and block are only read.
                // Handles of the packed record are compared as copies.
                const TW_HANDLE handle = capability.hContainer;
                const TW_HANDLE sentHandle = sent.hContainer;
                EXPECT_EQ(handle, sentHandle);
                if (sent.hContainer != nullptr)
                {
                    EXPECT_EQ(memory.bytes(sent.hContainer), request);
                    // Once the unchanged block is checked, the application's block is released.
                    memory.release(sent.hContainer);
                }
            }
            else if (pCap != nullptr && msg != MSG_RESETALL && capability.hContainer != nullptr)
            {
                // An answer: handed over only with success, and shaped as its type says.
                EXPECT_NE(rc, TWRC_FAILURE);
                // A handle left in the record is an answer: it must not come with TWRC_FAILURE,
                // and its bytes must fit the container type the record names.
                const std::vector<std::uint8_t> answer = memory.take(capability.hContainer);
                expectWellFormed(capability.ConType, answer);
            }
            // Every block made or answered for this request must be gone by now.
            EXPECT_EQ(memory.liveBlocks(), 0);
            // The first failing request stops the run, so the trace names it instead of a cascade.
            if (::testing::Test::HasFailure())
                return;
        }
    }

    qvtest::TempHome home{qvtest::TempHome::LogFile::Present};
    FakeManagerMemory memory;
    ScriptedSource source;
    CapabilityClient client{source, memory};
    std::vector<TW_UINT16> m_ItemTypes;
};

TEST_P(CapabilityFuzz, RandomRecordsAreAnsweredSafely)
{
    // Four seeds of 1500 requests each, 6000 per state.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
        run(seed, 1500);
}

// Runs each state as its own test, named Open or Enabled.
INSTANTIATE_TEST_SUITE_P(States, CapabilityFuzz, ::testing::Values(dsState_Open, dsState_Enabled),
                         [](const ::testing::TestParamInfo<DS_State>& info)
                         { return info.param == dsState_Open ? "Open" : "Enabled"; });

} // namespace
