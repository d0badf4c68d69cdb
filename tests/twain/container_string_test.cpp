// The text capability container: terminated items, exact comparisons and its answers.
#include "twain/CTWAINContainerString.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr TW_UINT16 kCap = 0x1000; // CAP_AUTHOR
// Every query bit, so no read or write is refused for lack of one; the last test passes only
// TWQC_GET to see which calls then fail.
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;

class StringContainer : public ::testing::Test
{
protected:
    // Adds the texts in order with no default flag; in the tests below the first of them is then
    // what GetCurrent reports, and Reset goes back to it.
    static CTWAINContainerString enumerated(TW_UINT16 itemType, const std::vector<std::string>& values)
    {
        CTWAINContainerString container(kCap, itemType, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE,
                                        TWON_ONEVALUE);
        for (const std::string& v : values)
            container.Add(v);
        return container;
    }

    static std::string current(CTWAINContainerString& container)
    {
        std::string value = "<none>";
        container.GetCurrent(value);
        return value;
    }

    // take gives back the bytes behind a handle that GetContainer returned, and capability wraps
    // given bytes in a handle; balanced is asserted after tests that take every answer they ask
    // for.
    FakeManagerMemory m_Memory;
};

TEST_F(StringContainer, ItemsAlwaysEndWithTheirTerminator)
{
    const std::string forty(40, 'a');
    struct Case
    {
        TW_UINT16 itemType;
        std::size_t itemSize;
        std::size_t kept;
    };
    // Each item is the text length plus room for the terminator: STR32 is 34 bytes, so the 40 'a's
    // are cut to 32 and zero-padded, while STR64 (66 bytes) and STR255 (256 bytes) hold all 40
    // with zeros after them.
    for (const Case& c : {Case{TWTY_STR32, 34, 32}, Case{TWTY_STR64, 66, 40}, Case{TWTY_STR255, 256, 40}})
    {
        CTWAINContainerString container(kCap, c.itemType, TWON_ONEVALUE, kAllQueries, TWON_ONEVALUE,
                                        TWON_ONEVALUE);
        container.Add(forty);
        // A one-value answer is the item type followed by the single item, with no count.
        const std::vector<std::uint8_t> answer = m_Memory.take(container.GetContainer(MSG_GETCURRENT));
        EXPECT_EQ(answer, ContainerBytes().u16(c.itemType).text(forty.substr(0, c.kept), c.itemSize).bytes())
            << c.itemType;
    }

    CTWAINContainerString container = enumerated(TWTY_STR32, {std::string(33, 'b'), "short"});
    const std::vector<std::uint8_t> answer = m_Memory.take(container.GetContainer(MSG_GET));
    // 83 bytes: the 2-byte type, three 4-byte fields (count, current index, default index), two
    // 34-byte items and one trailing zero byte, so 2 + 12 + 68 + 1; the 33 'b's are cut to 32 like
    // the 'a's above.
    EXPECT_EQ(answer.size(), 2u * 34u + 15u);
    EXPECT_EQ(answer, ContainerBytes()
                          .u16(TWTY_STR32)
                          .u32(2)
                          .u32(0)
                          .u32(0)
                          .text(std::string(32, 'b'), 34)
                          .text("short", 34)
                          .u8(0)
                          .bytes());
}

TEST_F(StringContainer, ArrayAnswerHoldsEveryText)
{
    // An array answer is type, count, items and the same trailing zero byte, with no indexes; Add
    // with true marks "two" as the default, which MSG_GETDEFAULT then answers in one-value shape.
    CTWAINContainerString container(kCap, TWTY_STR64, TWON_ARRAY, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
    container.Add("one");
    container.Add("two", true);
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GET)),
              ContainerBytes().u16(TWTY_STR64).u32(2).text("one", 66).text("two", 66).u8(0).bytes());
    EXPECT_EQ(m_Memory.take(container.GetContainer(MSG_GETDEFAULT)),
              ContainerBytes().u16(TWTY_STR64).text("two", 66).bytes());
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(StringContainer, OneValueSetComparesExactTexts)
{
    struct Case
    {
        TW_UINT16 getType;
        TW_UINT16 itemType;
        std::string text;
        TW_INT16 rc;
        TW_INT16 cc;
        std::vector<std::string> list;
        std::string current;
    };
    // The match is exact and case-sensitive: "Beta" and the prefix "bet" are refused with
    // TWCC_BADVALUE and leave list and current as they were. A one-value container takes "gamma"
    // and its list becomes just that text; a STR64 item sent to this STR32 container, or a
    // one-value set on an array container, fails with TWCC_CAPBADOPERATION.
    const Case cases[] = {
        {TWON_ENUMERATION, TWTY_STR32, "beta", TWRC_SUCCESS, TWCC_SUCCESS, {"alpha", "beta"}, "beta"},
        {TWON_ENUMERATION, TWTY_STR32, "Beta", TWRC_FAILURE, TWCC_BADVALUE, {"alpha", "beta"}, "alpha"},
        {TWON_ENUMERATION, TWTY_STR32, "bet", TWRC_FAILURE, TWCC_BADVALUE, {"alpha", "beta"}, "alpha"},
        {TWON_ONEVALUE, TWTY_STR32, "gamma", TWRC_SUCCESS, TWCC_SUCCESS, {"gamma"}, "gamma"},
        {TWON_ENUMERATION,
         TWTY_STR64,
         "beta",
         TWRC_FAILURE,
         TWCC_CAPBADOPERATION,
         {"alpha", "beta"},
         "alpha"},
        {TWON_ARRAY, TWTY_STR32, "beta", TWRC_FAILURE, TWCC_CAPBADOPERATION, {"alpha", "beta"}, "alpha"},
    };
    for (const Case& c : cases)
    {
        CTWAINContainerString container(kCap, TWTY_STR32, c.getType, kAllQueries, TWON_ONEVALUE,
                                        TWON_ONEVALUE);
        container.Add("alpha");
        container.Add("beta");
        // The text is padded to the full item size of the sent type, 34 bytes for STR32 and 66 for
        // STR64.
        TW_CAPABILITY cap = m_Memory.capability(
            kCap, TWON_ONEVALUE,
            ContainerBytes().u16(c.itemType).text(c.text, static_cast<std::size_t>(getTWTYsize(c.itemType))));
        // Starts away from every expected code, so a Set that left cc unwritten would fail even
        // where TWCC_SUCCESS is expected.
        TW_INT16 cc = -1;
        EXPECT_EQ(container.Set(&cap, cc), c.rc) << c.text;
        EXPECT_EQ(cc, c.cc) << c.text;
        EXPECT_EQ(container.GetSupported(), c.list) << c.text;
        EXPECT_EQ(current(container), c.current) << c.text;
    }
}

TEST_F(StringContainer, EnumerationSetReadsItemsWithinTheirLength)
{
    // An unterminated 34-byte item reads as its first 32 characters, which is an offered text.
    const std::string full(32, 'z');
    CTWAINContainerString container = enumerated(TWTY_STR32, {"alpha", full, "omega"});
    // Three items with current index 2 ("alpha") and default index 0 ("nope").
    TW_CAPABILITY cap = m_Memory.capability(kCap, TWON_ENUMERATION,
                                            ContainerBytes()
                                                .u16(TWTY_STR32)
                                                .u32(3)
                                                .u32(2)
                                                .u32(0)
                                                .text("nope", 34)
                                                .text(std::string(34, 'z'), 34)
                                                .text("alpha", 34));
    TW_INT16 cc = -1;
    // "nope" is not offered, so it is dropped and the set reports TWRC_CHECKSTATUS with
    // TWCC_BADVALUE; the two offered texts become the list and "alpha", named by the sent current
    // index, becomes current.
    EXPECT_EQ(container.Set(&cap, cc), TWRC_CHECKSTATUS);
    EXPECT_EQ(cc, TWCC_BADVALUE);
    EXPECT_EQ(container.GetSupported(), (std::vector<std::string>{full, "alpha"}));
    EXPECT_EQ(current(container), "alpha");

    // Reset gives back all three texts added through enumerated, with "alpha", the first, as
    // current again.
    EXPECT_TRUE(container.Reset());
    EXPECT_EQ(container.GetSupported().size(), 3u);
    EXPECT_EQ(current(container), "alpha");
}

TEST_F(StringContainer, CurrentAndDefaultNeedTheirQueryBits)
{
    // Only TWQC_GET: GetCurrent and GetDefault then return false and leave their argument
    // unchanged, while SetCurrent still accepts an offered text and refuses "beta", which was
    // never added.
    CTWAINContainerString container(kCap, TWTY_STR32, TWON_ENUMERATION, TWQC_GET, TWON_ONEVALUE,
                                    TWON_ONEVALUE);
    container.Add("alpha");
    std::string value = "untouched";
    EXPECT_FALSE(container.GetCurrent(value));
    EXPECT_FALSE(container.GetDefault(value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(container.SetCurrent("alpha"));
    EXPECT_FALSE(container.SetCurrent("beta"));
    EXPECT_EQ(container.getIndexForValue("alpha"), 0);
}

} // namespace
