// Texts of typed TWAIN values: capability items by item type and capability, extended image
// information entries held in their Item field or behind a handle, and query-support masks.
#include "twain/TypedValueFormatters.h"

#include "tests/support/FakeManagerMemory.h"
#include "twain/ValueToText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Used as the InfoID of the frame entries below.
constexpr TW_UINT16 TWEI_FRAME_ID = 0x123E; // TWEI_FRAME

// A capability value as a four-byte item, little-endian, so each item type reads its own width.
std::string capabilityValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value)
{
    // The address of the 32-bit value is passed on, so a TWTY_UINT16 item sees its low 16 bits,
    // e.g. 0x10002 read that way is 2.
    return CapabilityValueToString(cap, itemType, &value);
}

// A known value of a capability with named values gets its constant's name, an unknown one the
// value as four hex digits, a plain numeric capability its decimal, and an unknown capability or
// item type a constant text with the capability number.
TEST(CapabilityValueToString, NamesValuesByCapability)
{
    struct Case
    {
        TW_UINT16 cap;
        TW_UINT16 itemType;
        TW_UINT32 value;
        const char* expected;
    };
    const Case cases[] = {
        {ICAP_PIXELTYPE, TWTY_UINT16, 2, "TWPT_RGB"},
        {ICAP_PIXELTYPE, TWTY_UINT16, 12, "0x000C"},
        {ICAP_PIXELTYPE, TWTY_UINT16, 16, "TWPT_INFRARED"},
        {ICAP_PIXELTYPE, TWTY_UINT32, 0x10002, "TWPT_RGB"}, // the first 16 bits only
        {ICAP_XFERMECH, TWTY_UINT16, 3, "0x0003"},
        {ICAP_XFERMECH, TWTY_UINT16, 4, "TWSX_MEMFILE"},
        {CAP_LANGUAGE, TWTY_UINT16, 3, "TWLG_FRENCH_CANADIAN"},
        {CAP_LANGUAGE, TWTY_UINT16, 86, "TWLG_UKRANIAN"},
        {CAP_LANGUAGE, TWTY_UINT16, 113, "TWLG_VIETNAMESE"},
        {CAP_LANGUAGE, TWTY_UINT16, 114, "0x0072"},
        {CAP_DEVICEEVENT, TWTY_UINT16, 0x8000, "TWDE_CUSTOMEVENTS"},
        {ICAP_SUPPORTEDSIZES, TWTY_UINT16, 8, "0x0008"},
        {ICAP_SUPPORTEDSIZES, TWTY_UINT16, 29, "TWSS_ISOB5"},
        {ICAP_SUPPORTEDSIZES, TWTY_UINT16, 54, "TWSS_MAXSIZE"},
        {ICAP_ORIENTATION, TWTY_UINT16, 6, "TWOR_AUTOPICTURE"},
        {ICAP_PIXELFLAVOR, TWTY_UINT16, 1, "TWPF_VANILLA"},
        {ICAP_SUPPORTEDEXTIMAGEINFO, TWTY_UINT16, 0x1237, "0x1237"},
        {ICAP_SUPPORTEDEXTIMAGEINFO, TWTY_UINT16, 0x1248, "TWEI_MAGDATALENGTH"},
        {ICAP_SUPPORTEDBARCODETYPES, TWTY_UINT16, 19, "TWBT_MAXICODE"},
        {ICAP_IMAGEMERGE, TWTY_UINT16, 4, "TWIM_FRONTONRIGHT"},
        // The capability names, less the audio ones and the custom base.
        {CAP_SUPPORTEDCAPS, TWTY_UINT16, 0x1005, "CAP_SUPPORTEDCAPS"},
        {CAP_EXTENDEDCAPS, TWTY_UINT16, 0x115E, "ICAP_SUPPORTEDEXTIMAGEINFO"},
        {CAP_SUPPORTEDCAPS, TWTY_UINT16, 0x1201, "0x1201"},
        {CAP_SUPPORTEDCAPS, TWTY_UINT16, 0x8000, "0x8000"},
        {CAP_SUPPORTEDCAPS, TWTY_UINT16, 0x103E, "0x103E"},
        {ICAP_BITDEPTH, TWTY_UINT16, 16, "16"},
        {ICAP_MAXFRAMES, TWTY_UINT32, 65535, "65535"},
        {ICAP_JPEGQUALITY, TWTY_UINT16, 0, "0x0000"},
        {ICAP_AUTODISCARDBLANKPAGES, TWTY_UINT16, 0, "0x0000"},
        {CAP_XFERCOUNT, TWTY_INT32, 1, "Un-recognized Capability 0x0001"},
        {0x1234, TWTY_UINT16, 1, "Un-recognized Capability 0x1234"},
    };
    // The hex capability and value go into any failure message to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(capabilityValue(c.cap, c.itemType, c.value), c.expected)
            << std::hex << c.cap << "/" << c.value;
}

// Signed, boolean, TW_FIX32, frame and text item types are formatted by type alone, even for a
// capability that names its values.
TEST(CapabilityValueToString, ItemTypeDecidesBeforeTheCapability)
{
    // 0xFFFB read as a signed 16-bit item is 65531 - 65536 = -5.
    EXPECT_EQ(capabilityValue(CAP_XFERCOUNT, TWTY_INT16, 0xFFFB), "-5");
    EXPECT_EQ(capabilityValue(ICAP_PIXELTYPE, TWTY_INT16, 2), "2");
    // A boolean item is read as two bytes; "\0\1" is nonzero only in its second byte and still
    // reads TRUE.
    EXPECT_STREQ(CapabilityValueToString(ICAP_PIXELTYPE, TWTY_BOOL, "\0\0"), "FALSE");
    EXPECT_STREQ(CapabilityValueToString(0x1234, TWTY_BOOL, "\0\1"), "TRUE");

    // Whole -2 plus 32768/65536 gives -1.50, printed with two decimals.
    const TW_FIX32 fix32 = {-2, 32768};
    EXPECT_STREQ(CapabilityValueToString(ICAP_PIXELTYPE, TWTY_FIX32, &fix32), "-1.50");
    // Four sides in order: 0, 1 + 16384/65536 = 1.25, 8.5 and 11, joined by commas.
    const TW_FRAME frame = {{0, 0}, {1, 16384}, {8, 32768}, {11, 0}};
    EXPECT_STREQ(CapabilityValueToString(ICAP_FRAMES, TWTY_FRAME, &frame), "0.00,1.25,8.50,11.00");

    TW_STR32 author = "Dr. Quorvik";
    // Text items are returned as they are, whatever the capability.
    EXPECT_STREQ(CapabilityValueToString(CAP_XFERCOUNT, TWTY_STR32, author), "Dr. Quorvik");
}

TEST(CapabilityValueToString, AByteItemIsReadAlone)
{
    // Two TWTY_UINT8 items of an array: the first is 2 (TWPT_RGB), whatever follows it.
    const TW_UINT8 items[] = {2, 1};
    // Read as two bytes the items would give 0x0102 instead of 2.
    EXPECT_STREQ(CapabilityValueToString(ICAP_PIXELTYPE, TWTY_UINT8, items), "TWPT_RGB");
}

TEST(CapabilityValueToString, TextItemsAreNeverReadPastTheirSize)
{
    // Unterminated items in blocks of exactly their size: the sanitizer build catches any read
    // beyond them.
    std::vector<char> str32(34, 'x');
    // 34 bytes is the full size of a TW_STR32, so the whole unterminated block comes back.
    EXPECT_EQ(std::string(CapabilityValueToString(ICAP_PIXELTYPE, TWTY_STR32, str32.data())),
              std::string(34, 'x'));

    std::vector<char> str1024(1026, 'y');
    // 1026 bytes, the size of a TW_STR1024, are more than the result buffer holds, so the text is
    // cut to kTempBufferSize - 1 characters.
    EXPECT_EQ(std::string(CapabilityValueToString(CAP_AUTHOR, TWTY_STR1024, str1024.data())),
              std::string(kTempBufferSize - 1, 'y'));

    // A text capability with an integer item type reads only that item's bytes.
    const char two[2] = {'a', 'b'};
    // The two bytes of an integer item come back as the two characters they are.
    EXPECT_STREQ(CapabilityValueToString(CAP_CAPTION, TWTY_UINT16, two), "ab");
    // A terminated text stops at its terminator.
    EXPECT_STREQ(CapabilityValueToString(ICAP_HALFTONES, TWTY_STR1024, "Dither\0zzz"), "Dither");
}

TEST(ConvertFileFormat, NamesImageFileFormats)
{
    // Known formats by name, unknown ones as four hex digits.
    EXPECT_STREQ(convertFileFormat_toString(12), "TWFF_JPN");
    EXPECT_STREQ(convertFileFormat_toString(0), "TWFF_TIFF");
    EXPECT_STREQ(convertFileFormat_toString(17), "0x0011");
}

// Some capabilities take their own wording on the low 16 bits (0x10005 gives Pixels, 0x10000 as a
// boolean gives False); others go by item type, where a 16-bit unsigned item gives decimal and
// hex, yet 0x10010 comes back whole as 65552.
TEST(ConvertCapItem, CapabilityFirstThenItemType)
{
    struct Case
    {
        TW_UINT16 cap;
        TW_UINT32 item;
        TW_UINT16 itemType;
        const char* expected;
    };
    const Case cases[] = {
        // Not one of the described capabilities: by item type.
        {CAP_SUPPORTEDCAPS, 0x1005, TWTY_UINT16, "4101 [0x1005]"},
        {CAP_EXTENDEDCAPS, 0x1005, TWTY_UINT16, "CAP_SUPPORTEDCAPS"},
        {CAP_EXTENDEDCAPS, 0x103E, TWTY_UINT16, "Unknown CAP 0x:103E"},
        {ICAP_SUPPORTEDEXTIMAGEINFO, 0x1203, TWTY_UINT16, "TWEI_BARCODETYPE"},
        {ICAP_BITDEPTH, 0x10010, TWTY_UINT16, "65552"},
        // Described capabilities use their own text, on the low 16 bits.
        {CAP_ALARMS, 8, TWTY_UINT16, "Skew"},
        {ICAP_UNITS, 0x10005, TWTY_UINT32, "Pixels"},
        {ICAP_JPEGQUALITY, 75, TWTY_INT16, "75"},
        {ICAP_PIXELTYPE, 9, TWTY_UINT16, "Unknown TWPT 0x:0009"},
        {CAP_XFERCOUNT, 0xFFFFFFFF, TWTY_INT16, "-1"},
        {CAP_XFERCOUNT, 7, TWTY_INT8, "7"},
        {CAP_XFERCOUNT, 255, TWTY_UINT8, "255 [0xff]"},
        {CAP_XFERCOUNT, 0x10000, TWTY_BOOL, "False"},
        {CAP_XFERCOUNT, 1, TWTY_BOOL, "True"},
        {CAP_XFERCOUNT, 1, TWTY_FIX32, ""},
        {CAP_XFERCOUNT, 1, TWTY_STR255, ""},
    };
    // The hex capability and item go into any failure message.
    for (const Case& c : cases)
        EXPECT_STREQ(convertCAP_Item_toString(c.cap, c.item, c.itemType), c.expected)
            << std::hex << c.cap << "/" << c.item;
}

// Only some extended-information identifiers have value names; unknown values come out as hex or
// in an "Unknown" form, and an identifier with no names gives a null pointer.
TEST(ConvertEIItem, NamesTheValuesOfSomeIdentifiers)
{
    struct Case
    {
        TW_UINT16 infoId;
        TW_UINT32 item;
        const char* expected;
    };
    const Case cases[] = {
        {TWEI_BARCODETYPE, 3, "TWBT_CODE93"},
        {TWEI_BARCODETYPE, 20, "0x0014"},
        {TWEI_PATCHCODE, 5, "TWPCH_PATCHT"},
        {TWEI_PATCHCODE, 6, "Unknown TWPCH 0x:0006"},
        {TWEI_BARCODEROTATION, 4, "TWBCOR_ROTX"},
        {TWEI_BARCODEROTATION, 5, "Unknown TWBCOR 0x:0005"},
        {TWEI_DESKEWSTATUS, 3, "TWDSK_DISABLED"},
        {TWEI_DESKEWSTATUS, 4, "Unknown TWDSK 0x:0004"},
        {TWEI_PIXELFLAVOR, 0, "TWPF_CHOCOLATE"},
        {TWEI_MAGTYPE, 2, "TWMD_INVALID"},
        {TWEI_MAGTYPE, 3, "Unknown TWMD 0x:0003"},
        {TWEI_PAGESIDE, 0, "TWCS_BOTH"},
        {TWEI_FILESYSTEMSOURCE, 8, "TWFY_UNKNOWN"},
        {TWEI_FILESYSTEMSOURCE, 9, "Un-recognized FileType 0x0009"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(convertEI_Item_toString(c.infoId, c.item), c.expected) << std::hex << c.infoId;
    // No value names for these identifiers: the caller gets null, not a text.
    EXPECT_EQ(convertEI_Item_toString(0x1200, 1), nullptr); // TWEI_BARCODEX
    EXPECT_EQ(convertEI_Item_toString(0xFFFF, 1), nullptr);
}

// Bits are named from the lowest up and joined by "|"; 0x20 has no name and is left out, so 0x30
// names only TWQC_RESET and 0x20 alone counts as none.
TEST(ConvertQuerySupport, JoinsTheSetBitsInOrder)
{
    EXPECT_STREQ(convertQuerySupport_toString(0x0B), "TWQC_GET|TWQC_SET|TWQC_GETCURRENT");
    EXPECT_STREQ(convertQuerySupport_toString(0x1F),
                 "TWQC_GET|TWQC_SET|TWQC_GETDEFAULT|TWQC_GETCURRENT|TWQC_RESET");
    EXPECT_STREQ(convertQuerySupport_toString(0x30), "TWQC_RESET");
    EXPECT_STREQ(convertQuerySupport_toString(0), "NONE");
    EXPECT_STREQ(convertQuerySupport_toString(0x20), "NONE");
}

// Builds the entries of extended image information.
class ExtImageInfoText : public ::testing::Test
{
protected:
    // Fills every field of TW_INFO; Item holds either the items themselves or a handle cast to an
    // integer.
    static TW_INFO entry(TW_UINT16 infoId, TW_UINT16 itemType, TW_UINT16 numItems, TW_UINTPTR item,
                         TW_UINT16 returnCode = TWRC_SUCCESS)
    {
        TW_INFO info;
        info.InfoID = infoId;
        info.ItemType = itemType;
        info.NumItems = numItems;
        info.ReturnCode = returnCode;
        info.Item = item;
        return info;
    }
    // An entry whose items lie in a block of exactly these bytes.
    TW_INFO behindHandle(TW_UINT16 infoId, TW_UINT16 itemType, TW_UINT16 numItems,
                         const ContainerBytes& bytes)
    {
        return entry(infoId, itemType, numItems, reinterpret_cast<TW_UINTPTR>(m_Memory.make(bytes.bytes())));
    }

    FakeManagerMemory m_Memory;
};

// A failed entry is described by its return code alone; Item is 0 in each case.
TEST_F(ExtImageInfoText, FailedEntriesTellTheirReturnCode)
{
    EXPECT_STREQ(
        convertExtImageInfoItem_toString(entry(TWEI_PATCHCODE, TWTY_UINT16, 1, 0, TWRC_DATANOTAVAILABLE)),
        "Data Not Available");
    EXPECT_STREQ(
        convertExtImageInfoItem_toString(entry(TWEI_PATCHCODE, TWTY_UINT16, 1, 0, TWRC_INFONOTSUPPORTED)),
        "Unsupporetd");
    // Any other failure code gives a constant text with the code's number, 1 for TWRC_FAILURE.
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(TWEI_PATCHCODE, TWTY_UINT16, 1, 0, TWRC_FAILURE)),
                 "unknown failure 1");
}

// Items packed into the Item field little-endian at their type's width, each text followed by a
// space; e.g. 0x00050000 as two UINT16 items gives 0 then 5, TWPCH_PATCH1 then TWPCH_PATCHT.
TEST_F(ExtImageInfoText, SmallListsAreReadFromTheItemField)
{
    struct Case
    {
        TW_UINT16 infoId;
        TW_UINT16 itemType;
        TW_UINT16 numItems;
        TW_UINTPTR item;
        const char* expected;
    };
    const Case cases[] = {
        {TWEI_PATCHCODE, TWTY_UINT16, 2, 0x00050000, "TWPCH_PATCH1 TWPCH_PATCHT "},
        {TWEI_PAGESIDE, TWTY_UINT32, 1, 0, "TWCS_BOTH "},
        {0x1200, TWTY_UINT16, 2, 0x00020001, "1 2 "}, // no names for TWEI_BARCODEX
        {0x1200, TWTY_INT8, 4, 0x04FD02FF, "-1 2 -3 4 "},
        {0x1200, TWTY_UINT8, 3, 0x00FF0201, "1 2 255 "},
        {0x1200, TWTY_INT16, 2, 0x0007FFFE, "-2 7 "},
        {0x1200, TWTY_INT32, 1, 0xFFFFFFF9, "-7 "},
        {0x1241, TWTY_BOOL, 2, 0x00000001, "True False "},
        {0x1200, TWTY_UINT16, 0, 0x12345678, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(convertExtImageInfoItem_toString(entry(c.infoId, c.itemType, c.numItems, c.item)),
                     c.expected)
            << c.expected;
}

// Items read through a handle: patch codes and integers each followed by a space, frame sides with
// two spaces between, text up to its terminator.
TEST_F(ExtImageInfoText, LargerItemsAreReadThroughTheirHandle)
{
    const TW_INFO patches =
        behindHandle(TWEI_PATCHCODE, TWTY_UINT16, 3, ContainerBytes().u16(3).u16(4).u16(0));
    // 3, 4 and 0 are the patch codes named TWPCH_PATCH4, TWPCH_PATCH6 and TWPCH_PATCH1.
    EXPECT_STREQ(convertExtImageInfoItem_toString(patches), "TWPCH_PATCH4 TWPCH_PATCH6 TWPCH_PATCH1 ");

    const TW_INFO numbers = behindHandle(0x1200, TWTY_INT32, 2, ContainerBytes().u32(0xFFFFFFFF).u32(40000));
    EXPECT_STREQ(convertExtImageInfoItem_toString(numbers), "-1 40000 ");

    const TW_INFO frame =
        behindHandle(TWEI_FRAME_ID, TWTY_FRAME, 1,
                     ContainerBytes().fix32(0, 0).fix32(1, 32768).fix32(8, 32768).fix32(11, 0));
    // Each side is whole plus fraction/65536: 1 + 32768/65536 = 1.50, 8 + 32768/65536 = 8.50.
    EXPECT_STREQ(convertExtImageInfoItem_toString(frame), "0.00  1.50  8.50  11.00");

    // A 256-byte block, the size of a TW_STR255, holding a terminated text.
    const TW_INFO text = behindHandle(0x1202, TWTY_STR255, 1, ContainerBytes().text("4711-QV", 256));
    EXPECT_STREQ(convertExtImageInfoItem_toString(text), "4711-QV");

    // Every lock is matched by its unlock.
    EXPECT_TRUE(m_Memory.balanced());
}

TEST_F(ExtImageInfoText, ReadsStopAtTheEndOfTheBlock)
{
    // Says four items, holds three.
    const TW_INFO shortList = behindHandle(0x1200, TWTY_UINT16, 4, ContainerBytes().u16(1).u16(2).u16(3));
    // Reading stops at the block's end though the entry claims a fourth item.
    EXPECT_STREQ(convertExtImageInfoItem_toString(shortList), "1 2 3 ");
    // A text of five bytes without terminator, in an entry that claims a TWTY_STR32.
    const TW_INFO shortText = behindHandle(0x1202, TWTY_STR32, 1, ContainerBytes().text("abcde", 5));
    // An unterminated text ends where its block ends.
    EXPECT_STREQ(convertExtImageInfoItem_toString(shortText), "abcde");
    const TW_INFO shortFrame = behindHandle(TWEI_FRAME_ID, TWTY_FRAME, 1, ContainerBytes().fix32(1, 0));
    // A frame needs four TW_FIX32 values; a block with only one gives an empty text.
    EXPECT_STREQ(convertExtImageInfoItem_toString(shortFrame), "");
    EXPECT_TRUE(m_Memory.balanced());
}

// 500 items of nine characters each would run to about 4500; the text is cut near the buffer's
// end, fewer than nine characters short of it, and keeps the items in order from the first.
TEST_F(ExtImageInfoText, ALongListIsCutAtTheBufferEnd)
{
    ContainerBytes bytes;
    for (int i = 0; i < 500; ++i)
        bytes.u32(static_cast<std::uint32_t>(-1000000 - i));
    const std::string text = convertExtImageInfoItem_toString(behindHandle(0x1200, TWTY_INT32, 500, bytes));
    EXPECT_LE(text.size(), kTempBufferSize - 1);
    EXPECT_GT(text.size(), kTempBufferSize - 10);
    // rfind at position 0 checks that the text starts with the first two items.
    EXPECT_EQ(text.rfind("-1000000 -1000001 ", 0), 0u);
}

TEST_F(ExtImageInfoText, ItemTextsFromThePoolDoNotOverwriteTheList)
{
    // Each unnamed patch code takes a pool buffer of its own; four of them go round the pool.
    const TW_INFO patches =
        behindHandle(TWEI_PATCHCODE, TWTY_UINT16, 4, ContainerBytes().u16(6).u16(7).u16(8).u16(9));
    // Each unknown patch code gets its own pool text, yet the joined list must come out whole.
    const char* text = convertExtImageInfoItem_toString(patches);
    const std::string expected =
        "Unknown TWPCH 0x:0006 Unknown TWPCH 0x:0007 Unknown TWPCH 0x:0008 Unknown TWPCH 0x:0009 ";
    EXPECT_EQ(std::string(text), expected);
    // And the text lasts as long as any pool text: through two more.
    convertTWEI_PATCHCODE_toString(10);
    convertTWEI_PATCHCODE_toString(11);
    EXPECT_EQ(std::string(text), expected);
}

TEST_F(ExtImageInfoText, OtherItemTypes)
{
    // A handle item prints as hex right-aligned in eight places with spaces in front; only the low
    // 32 bits are shown, so 0x12345678ABCD gives 5678ABCD.
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(0x1240, TWTY_HANDLE, 1, 0xBEEF)),
                 "Handle 0x:    BEEF");
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(0x1240, TWTY_HANDLE, 1, 0x12345678ABCDull)),
                 "Handle 0x:5678ABCD");
    // TW_FIX32, TWTY_UNI512 and an unknown type like 0x10 are not formatted for extended
    // information; the text gives the type's number in hex.
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(0x122C, TWTY_FIX32, 1, 0)),
                 "Unsupporetd Type 0x:0007");
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(0x1202, TWTY_UNI512, 1, 0)),
                 "Unsupporetd Type 0x:000E");
    EXPECT_STREQ(convertExtImageInfoItem_toString(entry(0x1202, 0x10, 1, 0)), "Unsupporetd Type 0x:0010");
}

} // namespace
