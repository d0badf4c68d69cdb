// Texts of TWAIN values for the log: names, descriptions, fallback formats and the buffer pool.
#include "twain/ValueToText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Converter = const char* (*)(TW_UINT16);

// One row of a table-driven check: the converter, the value passed to it and the exact text it
// must return. Both the named table and the fallback table use this shape.
struct TextCase
{
    // Any converter that takes a TW_UINT16 and returns a C string. This lets converters for
    // capabilities, messages, codes and file extensions share one array.
    Converter convert;
    TW_UINT16 value;
    // Compared with EXPECT_STREQ, so case, spacing and punctuation must match byte for byte.
    const char* expected;
};

// Checks that each converter returns the listed text for a value it knows. Symbolic names such as
// CAP_XFERCOUNT and free-text descriptions such as "Skew" are checked the same way, by content
// rather than by pointer.
TEST(ValueToText, NamesKnownValues)
{
    // The extension converter sits in the same table because its signature matches. Its known
    // values come back with a leading dot, as 12 gives ".jpn".
    const TextCase cases[] = {
        {convertCAP_toString, 0x0001, "CAP_XFERCOUNT"},
        {convertCAP_toString, 0x0101, "ICAP_PIXELTYPE"},
        {convertCAP_toString, 0x1005, "CAP_SUPPORTEDCAPS"},
        {convertCAP_toString, 0x1034, "CAP_CAMERASIDE"},
        {convertCAP_toString, 0x115E, "ICAP_SUPPORTEDEXTIMAGEINFO"},
        {convertCAP_toString, 0x1201, "ACAP_AUDIOFILEFORMAT"},
        {convertCAP_toString, 0x8000, "CAP_CUSTOMBASE"},
        {convertConditionCode_toString, 3, "TWCC_NODS"},
        {convertConditionCode_toString, 29, "TWCC_NOMEDIA"},
        {convertContainerType_toString, 4, "TWON_ENUMERATION"},
        {convertDataArgType_toString, 0x0000, "DAT_NULL"},
        {convertDataArgType_toString, 0x0403, "DAT_ENTRYPOINT"},
        {convertDataGroup_toString, 4, "DG_AUDIO"},
        {convertMessage_toString, 0x080B, "MSG_AUTOMATICCAPTUREDIRECTORY"},
        {convertMessage_toString, 0x0A01, "MSG_RESETALL"},
        {convertReturnCode_toString, 9, "TWRC_DATANOTAVAILABLE"},
        {convertTWTY_toString, 15, "TWTY_HANDLE"},
        {convertEOJ_toString, 7, "TWEJ_PATCHT"},
        {convertFileType_toString, 8, "TWFY_UNKNOWN"},
        {convertTWEI_BARCODEROTATION_toString, 4, "TWBCOR_ROTX"},
        {convertTWEI_DESKEWSTATUS_toString, 3, "TWDSK_DISABLED"},
        {convertTWEI_MAGTYPE_toString, 2, "TWMD_INVALID"},
        {convertTWEI_PAGESIDE_toString, 2, "TWCS_BOTTOM"},
        {convertTWEI_PATCHCODE_toString, 5, "TWPCH_PATCHT"},
        {convertCAP_ALARMS_toString, 8, "Skew"},
        {convertCAP_DEVICEEVENT_toString, 32768, "Custom Events"},
        {convertCAP_FEEDERPOCKET_toString, 16, "Pocket 16"},
        {convertICAP_NOISEFILTER_toString, 3, "Majoriry Rule"},
        {convertICAP_XFERMECH_toString, 4, "Memory of File"},
        {convertICAP_IMAGEFILEFORMAT_toString, 6, "multi image tiff"},
        {convertICAP_IMAGEFILEFORMAT_toExt, 12, ".jpn"},
        {convertICAP_SUPPORTEDBARCODETYPES_toString, 18, "Codabar with start stop"},
        {convertICAP_SUPPORTEDSIZES_toString, 54, "MAX size"},
        {convertICAP_UNITS_toString, 6, "Millimeters"},
        {convertTWEI_FILESYSTEM_toString, 8, "Unknown"},
    };
    // The value is streamed after the check so that a failure names the row. The loop goes on
    // after a mismatch, so every bad row is reported in one run.
    for (const TextCase& c : cases)
        EXPECT_STREQ(c.convert(c.value), c.expected) << c.value;
    // This converter takes a TW_INT32 rather than a TW_UINT16, so it cannot be a Converter row and
    // is checked on its own.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1245), "TWEI_PAGESIDE");
}

// Every fallback format, with a value that has no name.
TEST(ValueToText, FormatsUnnamedValuesWithTheirFallback)
{
    // Each fallback ends with the value as four uppercase hex digits, so 7 gives "0x:0007" and 17
    // gives "0x:0011". The prefix depends on the converter, and the EOJ and file-type rows use
    // "0x" with no colon. For capabilities, 0x8001 gets "Custom CAP" while 0x8000 itself is named.
    // JPEGQUALITY names nothing and prints decimal, so 65535 stays "65535".
    const TextCase cases[] = {
        {convertCAP_toString, 0x0000, "Unknown CAP 0x:0000"},
        {convertCAP_toString, 0x103E, "Unknown CAP 0x:103E"},
        {convertCAP_toString, 0x1102, "Unknown CAP 0x:1102"},
        {convertCAP_toString, 0x8001, "Custom CAP 0x:8001"},
        {convertConditionCode_toString, 7, "ConditionCode 0x:0007"},
        {convertContainerType_toString, 2, "DataArgumentType 0x:0002"},
        {convertDataArgType_toString, 0x000B, "DataArgumentType 0x:000B"},
        {convertDataGroup_toString, 3, "DataGroup 0x:0003"},
        {convertMessage_toString, 0, "Message 0x:0000"},
        {convertReturnCode_toString, 10, "ReturnCode 0x:000A"},
        {convertTWTY_toString, 16, "Unknown TWTY 0x:0010"},
        {convertEOJ_toString, 8, "Un-recognized FileType 0x0008"},
        {convertFileType_toString, 9, "Un-recognized FileType 0x0009"},
        {convertTWEI_BARCODEROTATION_toString, 5, "Unknown TWBCOR 0x:0005"},
        {convertTWEI_DESKEWSTATUS_toString, 4, "Unknown TWDSK 0x:0004"},
        {convertTWEI_MAGTYPE_toString, 3, "Unknown TWMD 0x:0003"},
        {convertTWEI_PAGESIDE_toString, 0, "Unknown TWCS 0x:0000"},
        {convertTWEI_PATCHCODE_toString, 6, "Unknown TWPCH 0x:0006"},
        {convertCAP_ALARMS_toString, 9, "Unknown TWAL 0x:0009"},
        {convertCAP_CAMERASIDE_toString, 3, "Unknown TWCS 0x:0003"},
        {convertCAP_CLEARBUFFERS_toString, 3, "Unknown TWCB 0x:0003"},
        {convertCAP_DEVICEEVENT_toString, 17, "Unknown TWDE 0x:0011"},
        {convertCAP_DUPLEX_toString, 3, "Unknown TWDX 0x:0003"},
        {convertCAP_FEEDERALIGNMENT_toString, 4, "Unknown TWFA 0x:0004"},
        {convertCAP_FEEDERORDER_toString, 2, "Unknown TWFO 0x:0002"},
        {convertCAP_FEEDERPOCKET_toString, 17, "Unknown TWFP 0x:0011"},
        {convertCAP_JOBCONTROL_toString, 5, "Unknown TWJC 0x:0005"},
        {convertCAP_POWERSUPPLY_toString, 2, "Unknown TWPS 0x:0002"},
        {convertCAP_PRINTERMODE_toString, 3, "Unknown TWPM 0x:0003"},
        {convertCAP_PRINTER_toString, 8, "Unknown TWPR 0x:0008"},
        {convertCAP_SEGMENTED_toString, 2, "Unknown TWSG 0x:0002"},
        {convertICAP_AUTODISCARDBLANKPAGES_toString, 0, "Unknown TWBP 0x:0000"},
        {convertICAP_AUTOSIZE_toString, 3, "Unknown TWAS 0x:0003"},
        {convertICAP_BARCODESEARCHMODE_toString, 4, "Unknown TWBD 0x:0004"},
        {convertICAP_BITDEPTHREDUCTION_toString, 4, "Unknown TWBR 0x:0004"},
        {convertICAP_BITORDER_toString, 2, "Unknown TWBO 0x:0002"},
        {convertICAP_COMPRESSION_toString, 13, "Unknown TWCP 0x:000D"},
        {convertICAP_FEEDERTYPE_toString, 2, "Unknown TWFE 0x:0002"},
        {convertICAP_FILTER_toString, 9, "Unknown TWFT 0x:0009"},
        {convertICAP_FLASHUSED2_toString, 5, "Unknown TWFL 0x:0005"},
        {convertICAP_FLIPROTATION_toString, 2, "Unknown TWFR 0x:0002"},
        {convertICAP_ICCPROFILE_toString, 3, "Unknown TWIC 0x:0003"},
        {convertICAP_IMAGEFILEFORMAT_toString, 17, "Unknown TWFF 0x:0011"},
        {convertICAP_IMAGEFILTER_toString, 5, "Unknown TWIF 0x:0005"},
        {convertICAP_IMAGEMERGE_toString, 5, "Unknown TWIM 0x:0005"},
        {convertICAP_LIGHTPATH_toString, 2, "Unknown TWLP 0x:0002"},
        {convertICAP_LIGHTSOURCE_toString, 7, "Unknown TWLS 0x:0007"},
        {convertICAP_NOISEFILTER_toString, 4, "Unknown TWNF 0x:0004"},
        {convertICAP_ORIENTATION_toString, 7, "Unknown TWOR 0x:0007"},
        {convertICAP_OVERSCAN_toString, 5, "Unknown TWOV 0x:0005"},
        {convertICAP_PIXELFLAVOR_toString, 2, "Unknown TWPF 0x:0002"},
        {convertICAP_PIXELTYPE_toString, 9, "Unknown TWPT 0x:0009"},
        {convertICAP_PLANARCHUNKY_toString, 2, "Unknown TWPC 0x:0002"},
        {convertICAP_SUPPORTEDBARCODETYPES_toString, 20, "Unknown TWBT 0x:0014"},
        {convertICAP_UNITS_toString, 7, "Unknown TWUN 0x:0007"},
        {convertICAP_XFERMECH_toString, 3, "Unknown TWSX 0x:0003"},
        {convertTWEI_FILESYSTEM_toString, 9, "Unknown TWFY 0x:0009"},
        {convertICAP_SUPPORTEDSIZES_toString, 8, "Unknown TWSS 0x:0008"},
        {convertICAP_IMAGEFILEFORMAT_toExt, 17, ".0x:0011"},
        {convertICAP_JPEGQUALITY_toString, 75, "75"},
        {convertICAP_JPEGQUALITY_toString, 65535, "65535"},
    };
    // Same check as the named table. Here a named result fails, because the expected text is the
    // fallback.
    for (const TextCase& c : cases)
        EXPECT_STREQ(c.convert(c.value), c.expected) << c.value;
    // 0x1237 lies between named runs of extended-image-info identifiers but has no name of its
    // own, so it falls back.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1237), "ExtImageInfo ID 0x:1237");
    // The identifiers that only the items of ICAP_SUPPORTEDEXTIMAGEINFO name, at both ends of each gap.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1240), "ExtImageInfo ID 0x:1240");
    // 0x1240 and 0x1242 are the two ends of the unnamed gap 0x1240-0x1242 that sits just below the
    // named 0x1243-0x1245.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1242), "ExtImageInfo ID 0x:1242");
    // 0x1243 is the first named identifier after the gap, so the boundary is checked from both
    // sides.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1243), "TWEI_MAGDATA");
    // 0x1246 is the first unnamed identifier after the named run ends at 0x1245.
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1246), "ExtImageInfo ID 0x:1246");
    EXPECT_STREQ(convertExtImageInfoName_toString(0x1248), "ExtImageInfo ID 0x:1248");
    // -1 as a TW_INT32 comes out as all 32 bits, eight F digits. Four digits is therefore a
    // minimum width, not a fixed one.
    EXPECT_STREQ(convertExtImageInfoName_toString(-1), "ExtImageInfo ID 0x:FFFFFFFF");
}

// The values of 0 to `last` that get a name rather than the fallback starting with `fallback`.
template <typename Convert>
std::set<unsigned> namedValues(Convert convert, unsigned last, const char* fallback)
{
    // Collects every value from 0 to last, inclusive, whose text does not start with the fallback
    // prefix. strncmp over strlen(fallback) is a starts-with test. With "ConditionCode 0x:", value
    // 7 gives "ConditionCode 0x:0007" and is left out, while 3 gives "TWCC_NODS" and is kept.
    std::set<unsigned> named;
    // Convert is a template parameter so that lambdas can widen the unsigned loop value to
    // TW_UINT16 or TW_INT32. With last = 0xFFFF the unsigned counter reaches 0x10000 and stops.
    for (unsigned value = 0; value <= last; ++value)
        if (std::strncmp(convert(value), fallback, std::strlen(fallback)) != 0)
            named.insert(value);
    return named;
}

// Expands inclusive pairs into one set, so {{0, 6}, {9, 29}} holds 0 to 6 and 9 to 29, 28 values
// in all. A pair whose first exceeds its second adds nothing.
std::set<unsigned> ranges(std::initializer_list<std::pair<unsigned, unsigned>> list)
{
    std::set<unsigned> values;
    for (const auto& range : list)
        for (unsigned v = range.first; v <= range.second; ++v)
            values.insert(v);
    return values;
}

// Scans the whole 16-bit range of each converter and requires the named values to equal the listed
// ranges exactly. Adding or removing a name anywhere fails the test, not only at the values the
// other tables pick.
TEST(ValueToText, NamesExactlyTheListedIdentifiers)
{
    // The 18 ranges hold 146 values: 1 + 4 + 35 + 1 + 9 + 1 + 11 + 2 + 8 + 3 + 5 + 19 + 8 + 1 + 20
    // + 15 + 2 + 1.
    const std::set<unsigned> capabilities = ranges({{0x0001, 0x0001},
                                                    {0x0100, 0x0103},
                                                    {0x1000, 0x1022},
                                                    {0x1024, 0x1024},
                                                    {0x1026, 0x102E},
                                                    {0x1030, 0x1030},
                                                    {0x1032, 0x103C},
                                                    {0x1100, 0x1101},
                                                    {0x1103, 0x110A},
                                                    {0x110C, 0x110E},
                                                    {0x1110, 0x1114},
                                                    {0x1116, 0x1128},
                                                    {0x112A, 0x1131},
                                                    {0x1134, 0x1134},
                                                    {0x1136, 0x1149},
                                                    {0x1150, 0x115E},
                                                    {0x1201, 0x1202},
                                                    {0x8000, 0x8000}});
    // Guards the table above against a mistyped bound, which would otherwise change both sides of
    // the later comparison unnoticed.
    EXPECT_EQ(capabilities.size(), 146u);
    auto capName = [](unsigned v) { return convertCAP_toString(static_cast<TW_UINT16>(v)); };
    std::set<unsigned> named;
    // All 65536 values are converted, so a capability name outside the listed ranges cannot slip
    // through.
    for (unsigned v = 0; v <= 0xFFFF; ++v)
    {
        const std::string text = capName(v);
        // rfind with position 0 only matches at the start, so it acts as a starts-with test. A
        // text is named when it starts with neither fallback prefix.
        if (text.rfind("Unknown CAP ", 0) != 0 && text.rfind("Custom CAP ", 0) != 0)
            named.insert(v);
        else
            EXPECT_EQ(text.rfind(v > 0x8000 ? "Custom CAP 0x:" : "Unknown CAP 0x:", 0), 0u) << v;
    }
    // Set equality fails on a missing name and on an extra one alike, and gtest prints both sets.
    EXPECT_EQ(named, capabilities);

    // Adapts a Converter to take an unsigned, so namedValues can feed it 0 to 0xFFFF. The inner
    // lambda captures the function pointer by value, so it stays usable after wide returns.
    auto wide = [](Converter convert)
    { return [convert](unsigned v) { return convert(static_cast<TW_UINT16>(v)); }; };
    EXPECT_EQ(namedValues(wide(convertConditionCode_toString), 0xFFFF, "ConditionCode 0x:"),
              ranges({{0, 6}, {9, 29}}));
    EXPECT_EQ(namedValues(wide(convertDataArgType_toString), 0xFFFF, "DataArgumentType 0x:"),
              ranges({{0, 10}, {12, 17}, {0x101, 0x10B}, {0x201, 0x203}, {0x401, 0x403}}));
    EXPECT_EQ(namedValues(wide(convertMessage_toString), 0xFFFF, "Message 0x:"), ranges({{1, 11},
                                                                                         {0x101, 0x104},
                                                                                         {0x301, 0x302},
                                                                                         {0x401, 0x403},
                                                                                         {0x501, 0x503},
                                                                                         {0x601, 0x601},
                                                                                         {0x701, 0x702},
                                                                                         {0x801, 0x80B},
                                                                                         {0x901, 0x902},
                                                                                         {0xA01, 0xA01}}));
    // The extended-image-info converter takes TW_INT32 and so gets its own lambda. Its named set
    // skips 0x1237 and the gap 0x1240-0x1242.
    EXPECT_EQ(namedValues([](unsigned v)
                          { return convertExtImageInfoName_toString(static_cast<TW_INT32>(v)); },
                          0xFFFF, "ExtImageInfo ID 0x:"),
              ranges({{0x1200, 0x1236}, {0x1238, 0x123F}, {0x1243, 0x1245}}));
    // Supported sizes name 0 to 54 except 8, matching the fallback for 8 in the table above.
    EXPECT_EQ(namedValues(wide(convertICAP_SUPPORTEDSIZES_toString), 0xFFFF, "Unknown TWSS 0x:"),
              ranges({{0, 7}, {9, 54}}));
    // Device events name 0 to 16 and only 32768 above that.
    EXPECT_EQ(namedValues(wide(convertCAP_DEVICEEVENT_toString), 0xFFFF, "Unknown TWDE 0x:"),
              ranges({{0, 16}, {32768, 32768}}));
}

// The extension converter returns three letters with no dot, and 0xFFFF gives "bin". Across all of
// these calls it must not take a pool buffer.
TEST(ValueToText, GivesThreeLetterExtensionsWithoutThePool)
{
    // The index is the format value: 0 and 6 give "tif", 10, 15 and 16 give "pdf", 17 gives "bin".
    const char* const extensions[] = {"tif", "pct", "bmp", "xbm", "jpg", "fpx", "tif", "png", "spf",
                                      "xif", "pdf", "jp2", "bin", "jpx", "djv", "pdf", "pdf", "bin"};
    // Takes one pool buffer and marks it, so that the position of the rotation can be checked
    // after the extension calls.
    char* marker = nextTempBuffer();
    std::strcpy(marker, "marker");
    for (unsigned format = 0; format < sizeof extensions / sizeof extensions[0]; ++format)
        EXPECT_STREQ(convertFileFmt_toExtension(static_cast<TW_UINT16>(format)), extensions[format])
            << format;
    EXPECT_STREQ(convertFileFmt_toExtension(0xFFFF), "bin");
    // A pool text would have moved the rotation on: the next three buffers exclude the marker's.
    EXPECT_NE(nextTempBuffer(), marker);
    EXPECT_NE(nextTempBuffer(), marker);
    // The third request comes back round to the marked buffer, which confirms that all 19
    // extension calls left the rotation where it was.
    EXPECT_EQ(nextTempBuffer(), marker);
}

// Each fallback text takes the next of three buffers. A pointer returned by one conversion is
// overwritten after three more fallback conversions.
TEST(ValueToText, PoolRotatesThroughThreeBuffers)
{
    const char* first = convertCAP_toString(0x103E);
    const char* second = convertConditionCode_toString(7);
    // Named values take no buffer.
    EXPECT_STREQ(convertCAP_toString(0x1005), "CAP_SUPPORTEDCAPS");
    const char* third = convertMessage_toString(0);
    EXPECT_STREQ(first, "Unknown CAP 0x:103E");
    EXPECT_STREQ(second, "ConditionCode 0x:0007");
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);

    // The fourth fallback reuses the first buffer. first now reads the return-code text, while
    // second keeps its own.
    const char* fourth = convertReturnCode_toString(10);
    EXPECT_EQ(fourth, first);
    EXPECT_STREQ(first, "ReturnCode 0x:000A");
    EXPECT_STREQ(second, "ConditionCode 0x:0007");

    // nextTempBuffer hands out the next buffer in turn, here second's, with its first byte set to
    // '\0'.
    char* buffer = nextTempBuffer();
    EXPECT_EQ(buffer, second);
    EXPECT_EQ(buffer[0], '\0');
}

// Arguments are buffer, byte size, character count and format. On success it returns the number of
// characters written: "ab-12" gives 5.
TEST(ValueToText, SsnprintfNeverWritesPastItsLimits)
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SSNPRINTF(buffer, sizeof buffer, sizeof buffer, "%s-%d", "ab", 12), 5);
    EXPECT_STREQ(buffer, "ab-12");

    // The count limits the characters, the size the bytes; a cut text is terminated and gives -1.
    std::memset(buffer, 'x', sizeof buffer);
    // The count limits the output to "abc" even though the buffer holds 16 bytes, and the return
    // is -1.
    EXPECT_EQ(SSNPRINTF(buffer, sizeof buffer, 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "abc");
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 allows three characters plus the terminator, and byte 4 keeps its 'x'.
    EXPECT_EQ(SSNPRINTF(buffer, 4, 100, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    // A size of 0 returns -1. No byte of the buffer is checked afterwards.
    EXPECT_EQ(SSNPRINTF(buffer, 0, 10, "%s", "a"), -1);
}

} // namespace
