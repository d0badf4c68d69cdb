// Texts of TWAIN values for the log, and the pool of rotating buffers for unnamed values.
#include "twain/ValueToText.h"

#include "twain/TwainNames.h"

#include <cstdarg>
#include <cstdio>

using namespace twainnames;

namespace
{

// The three pool buffers and the index of the one handed out last.
char g_TempBuffers[3][kTempBufferSize];
// Starts at 0 and is advanced before use, so the buffers are handed out in the order 1, 2, 0, 1,
// and so on.
int g_nTempBufferIndex = 0;

// The body of SSNPRINTF, shared with the pool formatter below.
int formatInto(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));
// Writes at most `count` characters, and never more than `size` bytes with the terminator: limit
// is count + 1 when count < size, else size. For example, size 10 and count 4 give limit 5, so
// "hello" writes "hell" and returns -1. A null buffer or a zero size returns -1 without writing.
int formatInto(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args)
{
    if (buffer == nullptr || size == 0)
        return -1;
    const std::size_t limit = count < size ? count + 1 : size;
    const int written = std::vsnprintf(buffer, limit, format, args);
    if (written < 0)
    {
        // An encoding error leaves an empty text rather than whatever vsnprintf wrote.
        buffer[0] = '\0';
        return -1;
    }
    // A text that did not fit is cut (vsnprintf terminates what fitted) and reported as -1.
    return static_cast<std::size_t>(written) < limit ? written : -1;
}

// Formats one unnamed value into the next pool buffer.
const char* formatInPool(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* formatInPool(const char* format, ...)
{
    // The return value of formatInto is dropped, so a cut text is still handed back.
    char* buffer = nextTempBuffer();
    va_list args;
    va_start(args, format);
    formatInto(buffer, kTempBufferSize, kTempBufferSize, format, args);
    va_end(args);
    return buffer;
}

// The name of a named value, else "<label> 0x:%04X" in the pool.
template <std::size_t N> const char* nameOr(const NamedValue (&table)[N], TW_UINT16 value, const char* label)
{
    if (const char* name = findName(table, value))
        return name;
    return formatInPool("%s 0x:%04X", label, unsigned{value});
}

// The descriptive text of a value, else "<label> 0x:%04X" in the pool.
template <std::size_t N> const char* textOr(const NamedValue (&table)[N], TW_UINT16 value, const char* label)
{
    // Works like nameOr, but takes the descriptive text column through findText, which is the form
    // used for capability items.
    if (const char* text = findText(table, value))
        return text;
    return formatInPool("%s 0x:%04X", label, unsigned{value});
}

// The file extension of each image file format, held in the name column.
constexpr NamedValue kICAP_IMAGEFILEFORMAT_Extensions[] = {
    {0x0000, ".tiff"}, {0x0001, ".pict"}, {0x0002, ".bmp"}, {0x0003, ".xbm"},   {0x0004, ".jpeg"},
    {0x0005, ".fpx"},  {0x0006, ".tiff"}, {0x0007, ".png"}, {0x0008, ".spiff"}, {0x0009, ".exif"},
    {0x000A, ".pdf"},  {0x000B, ".jp2"},  {0x000C, ".jpn"}, {0x000D, ".jpx"},   {0x000E, ".dejavu"},
    {0x000F, ".pdf"},  {0x0010, ".pdf"},
};

// Breaks the build unless the table stays ordered by value, so a new format must be inserted in
// its place.
static_assert(isSorted(kICAP_IMAGEFILEFORMAT_Extensions), "extensions sorted by value");

} // namespace

// Rotates through the three buffers, so a text stays valid until three more have been taken, and
// the fourth call reuses the first buffer. The first byte is cleared so a caller that writes
// nothing returns an empty text.
char* nextTempBuffer()
{
    ++g_nTempBufferIndex;
    if (g_nTempBufferIndex >= 3)
        g_nTempBufferIndex = 0;
    char* buffer = g_TempBuffers[g_nTempBufferIndex];
    buffer[0] = '\0';
    return buffer;
}

// Returns the number of characters written, or -1 when the text was cut, formatting failed, or the
// buffer is null or of zero size.
int SSNPRINTF(char* buffer, std::size_t size, std::size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = formatInto(buffer, size, count, format, args);
    va_end(args);
    return written;
}

// For example, 0x8001 without a name gives "Custom CAP 0x:8001". The test is strict, so
// CAP_CUSTOMBASE itself, when it has no name, counts as unknown.
const char* convertCAP_toString(TW_UINT16 cap)
{
    if (const char* name = findName(kCapabilityNames, cap))
        return name;
    if (cap > CAP_CUSTOMBASE)
        return formatInPool("Custom CAP 0x:%04X", unsigned{cap});
    return formatInPool("Unknown CAP 0x:%04X", unsigned{cap});
}

// Unlike convertCAP_toString, this returns null for a capability without a name and takes no pool
// buffer.
const char* findCapabilityName(TW_UINT16 cap)
{
    return findName(kCapabilityNames, cap);
}

const char* convertContainerType_toString(TW_UINT16 conType)
{
    switch (conType)
    {
    case TWON_ARRAY:
        return "TWON_ARRAY";
    case TWON_ENUMERATION:
        return "TWON_ENUMERATION";
    case TWON_ONEVALUE:
        return "TWON_ONEVALUE";
    case TWON_RANGE:
        return "TWON_RANGE";
    default:
        // Any other container type prints its number in the pool.
        return formatInPool("DataArgumentType 0x:%04X", unsigned{conType});
    }
}

const char* convertExtImageInfoName_toString(TW_INT32 infoId)
{
    // The identifier names stop short of the shared table: 0x1240-0x1242 and 0x1246-0x1248 are named
    // only in the texts of ICAP_SUPPORTEDEXTIMAGEINFO items, and print as numbers here.
    const bool named = infoId >= 0 && (infoId < 0x1240 || (infoId >= 0x1243 && infoId <= 0x1245));
    if (named)
        if (const char* name = findName(kExtImageInfoNames, static_cast<unsigned>(infoId)))
            return name;
    // A negative identifier is never looked up, and its unsigned form prints all eight hex digits:
    // -1 gives "ExtImageInfo ID 0x:FFFFFFFF".
    return formatInPool("ExtImageInfo ID 0x:%04X", static_cast<unsigned>(infoId));
}

// Looks the value up in the end-of-job table; a value without a name prints its number in the
// pool.
const char* convertEOJ_toString(TW_UINT16 eoj)
{
    if (const char* name = findName(kEndOfJobNames, eoj))
        return name;
    return formatInPool("Un-recognized FileType 0x%04X", unsigned{eoj});
}

const char* convertFileType_toString(TW_UINT16 fileType)
{
    if (const char* name = findName(kFileTypeNames, fileType))
        return name;
    return formatInPool("Un-recognized FileType 0x%04X", unsigned{fileType});
}

// Returns extensions without a dot, unlike convertICAP_IMAGEFILEFORMAT_toExt, and takes no pool
// buffer. Several formats share one extension: 0 and 6 give "tif", and 10, 15 and 16 give "pdf".
// Any value not listed, such as 12, gives "bin".
const char* convertFileFmt_toExtension(TW_UINT16 format)
{
    switch (format)
    {
    case 0:
    case 6:
        return "tif";
    case 1:
        return "pct";
    case 2:
        return "bmp";
    case 3:
        return "xbm";
    case 4:
        return "jpg";
    case 5:
        return "fpx";
    case 7:
        return "png";
    case 8:
        return "spf";
    case 9:
        return "xif";
    case 10:
    case 15:
    case 16:
        return "pdf";
    case 11:
        return "jp2";
    case 13:
        return "jpx";
    case 14:
        return "djv";
    default:
        return "bin";
    }
}

// There is no name table, so the value prints in decimal: 75 gives "75".
const char* convertICAP_JPEGQUALITY_toString(TW_UINT16 value)
{
    return formatInPool("%d", int{value});
}

const char* convertConditionCode_toString(TW_UINT16 value)
{
    return nameOr(kConditionCodeNames, value, "ConditionCode");
}

const char* convertDataArgType_toString(TW_UINT16 value)
{
    return nameOr(kDataArgTypeNames, value, "DataArgumentType");
}

const char* convertDataGroup_toString(TW_UINT16 value)
{
    return nameOr(kDataGroupNames, value, "DataGroup");
}

const char* convertMessage_toString(TW_UINT16 value)
{
    return nameOr(kMessageNames, value, "Message");
}

const char* convertReturnCode_toString(TW_UINT16 value)
{
    return nameOr(kReturnCodeNames, value, "ReturnCode");
}

const char* convertTWTY_toString(TW_UINT16 value)
{
    return nameOr(kItemTypeNames, value, "Unknown TWTY");
}

const char* convertTWEI_BARCODEROTATION_toString(TW_UINT16 value)
{
    return nameOr(kBarcodeRotationNames, value, "Unknown TWBCOR");
}

const char* convertTWEI_DESKEWSTATUS_toString(TW_UINT16 value)
{
    return nameOr(kDeskewStatusNames, value, "Unknown TWDSK");
}

const char* convertTWEI_MAGTYPE_toString(TW_UINT16 value)
{
    return nameOr(kMagTypeNames, value, "Unknown TWMD");
}

const char* convertTWEI_PAGESIDE_toString(TW_UINT16 value)
{
    // The page side names only the two sides: 0 (TWCS_BOTH) has no name here.
    if (value != 0)
        if (const char* text = findName(kCameraSideNames, value))
            return text;
    // So 0 gives "Unknown TWCS 0x:0000".
    return formatInPool("Unknown TWCS 0x:%04X", unsigned{value});
}

const char* convertTWEI_PATCHCODE_toString(TW_UINT16 value)
{
    return nameOr(kPatchCodeNames, value, "Unknown TWPCH");
}

// Each capability function from here on is textOr over that capability's table, with its own
// prefix for unknown values.
const char* convertCAP_ALARMS_toString(TW_UINT16 value)
{
    return textOr(kAlarmNames, value, "Unknown TWAL");
}

const char* convertCAP_CAMERASIDE_toString(TW_UINT16 value)
{
    return textOr(kCameraSideNames, value, "Unknown TWCS");
}

const char* convertCAP_CLEARBUFFERS_toString(TW_UINT16 value)
{
    return textOr(kClearBufferNames, value, "Unknown TWCB");
}

const char* convertCAP_DEVICEEVENT_toString(TW_UINT16 value)
{
    return textOr(kDeviceEventNames, value, "Unknown TWDE");
}

const char* convertCAP_DUPLEX_toString(TW_UINT16 value)
{
    return textOr(kDuplexNames, value, "Unknown TWDX");
}

const char* convertCAP_FEEDERALIGNMENT_toString(TW_UINT16 value)
{
    return textOr(kFeederAlignmentNames, value, "Unknown TWFA");
}

const char* convertCAP_FEEDERORDER_toString(TW_UINT16 value)
{
    return textOr(kFeederOrderNames, value, "Unknown TWFO");
}

const char* convertCAP_FEEDERPOCKET_toString(TW_UINT16 value)
{
    return textOr(kFeederPocketNames, value, "Unknown TWFP");
}

const char* convertCAP_JOBCONTROL_toString(TW_UINT16 value)
{
    return textOr(kJobControlNames, value, "Unknown TWJC");
}

const char* convertCAP_POWERSUPPLY_toString(TW_UINT16 value)
{
    return textOr(kPowerSupplyNames, value, "Unknown TWPS");
}

const char* convertCAP_PRINTERMODE_toString(TW_UINT16 value)
{
    return textOr(kPrinterModeNames, value, "Unknown TWPM");
}

const char* convertCAP_PRINTER_toString(TW_UINT16 value)
{
    return textOr(kPrinterNames, value, "Unknown TWPR");
}

const char* convertCAP_SEGMENTED_toString(TW_UINT16 value)
{
    return textOr(kSegmentedNames, value, "Unknown TWSG");
}

const char* convertICAP_AUTODISCARDBLANKPAGES_toString(TW_UINT16 value)
{
    // No table is consulted, so every value takes the unknown form: 1 gives "Unknown TWBP
    // 0x:0001".
    return formatInPool("Unknown TWBP 0x:%04X", unsigned{value});
}

const char* convertICAP_AUTOSIZE_toString(TW_UINT16 value)
{
    return textOr(kAutoSizeNames, value, "Unknown TWAS");
}

const char* convertICAP_BARCODESEARCHMODE_toString(TW_UINT16 value)
{
    return textOr(kBarcodeSearchModeNames, value, "Unknown TWBD");
}

const char* convertICAP_BITDEPTHREDUCTION_toString(TW_UINT16 value)
{
    return textOr(kBitDepthReductionNames, value, "Unknown TWBR");
}

const char* convertICAP_BITORDER_toString(TW_UINT16 value)
{
    return textOr(kBitOrderNames, value, "Unknown TWBO");
}

const char* convertICAP_COMPRESSION_toString(TW_UINT16 value)
{
    return textOr(kCompressionNames, value, "Unknown TWCP");
}

const char* convertICAP_FEEDERTYPE_toString(TW_UINT16 value)
{
    return textOr(kFeederTypeNames, value, "Unknown TWFE");
}

const char* convertICAP_FILTER_toString(TW_UINT16 value)
{
    return textOr(kFilterNames, value, "Unknown TWFT");
}

const char* convertICAP_FLASHUSED2_toString(TW_UINT16 value)
{
    return textOr(kFlashUsedNames, value, "Unknown TWFL");
}

const char* convertICAP_FLIPROTATION_toString(TW_UINT16 value)
{
    return textOr(kFlipRotationNames, value, "Unknown TWFR");
}

const char* convertICAP_ICCPROFILE_toString(TW_UINT16 value)
{
    return textOr(kIccProfileNames, value, "Unknown TWIC");
}

const char* convertICAP_IMAGEFILEFORMAT_toString(TW_UINT16 value)
{
    return textOr(kFileFormatNames, value, "Unknown TWFF");
}

const char* convertICAP_IMAGEFILTER_toString(TW_UINT16 value)
{
    return textOr(kImageFilterNames, value, "Unknown TWIF");
}

const char* convertICAP_IMAGEMERGE_toString(TW_UINT16 value)
{
    return textOr(kImageMergeNames, value, "Unknown TWIM");
}

const char* convertICAP_LIGHTPATH_toString(TW_UINT16 value)
{
    return textOr(kLightPathNames, value, "Unknown TWLP");
}

const char* convertICAP_LIGHTSOURCE_toString(TW_UINT16 value)
{
    return textOr(kLightSourceNames, value, "Unknown TWLS");
}

const char* convertICAP_NOISEFILTER_toString(TW_UINT16 value)
{
    return textOr(kNoiseFilterNames, value, "Unknown TWNF");
}

const char* convertICAP_ORIENTATION_toString(TW_UINT16 value)
{
    return textOr(kOrientationNames, value, "Unknown TWOR");
}

const char* convertICAP_OVERSCAN_toString(TW_UINT16 value)
{
    return textOr(kOverscanNames, value, "Unknown TWOV");
}

const char* convertICAP_PIXELFLAVOR_toString(TW_UINT16 value)
{
    return textOr(kPixelFlavorNames, value, "Unknown TWPF");
}

const char* convertICAP_PIXELTYPE_toString(TW_UINT16 value)
{
    return textOr(kPixelTypeNames, value, "Unknown TWPT");
}

const char* convertICAP_PLANARCHUNKY_toString(TW_UINT16 value)
{
    return textOr(kPlanarChunkyNames, value, "Unknown TWPC");
}

const char* convertICAP_SUPPORTEDBARCODETYPES_toString(TW_UINT16 value)
{
    return textOr(kBarcodeTypeNames, value, "Unknown TWBT");
}

const char* convertICAP_UNITS_toString(TW_UINT16 value)
{
    return textOr(kUnitNames, value, "Unknown TWUN");
}

const char* convertICAP_XFERMECH_toString(TW_UINT16 value)
{
    return textOr(kTransferMechanismNames, value, "Unknown TWSX");
}

const char* convertTWEI_FILESYSTEM_toString(TW_UINT16 value)
{
    // Uses the same file-type table as convertFileType_toString, but takes its descriptive texts
    // instead of its names.
    return textOr(kFileTypeNames, value, "Unknown TWFY");
}

const char* convertICAP_SUPPORTEDSIZES_toString(TW_UINT16 value)
{
    return textOr(kPaperSizeNames, value, "Unknown TWSS");
}

const char* convertICAP_IMAGEFILEFORMAT_toExt(TW_UINT16 value)
{
    // Extensions keep their dot, and a value not listed, such as 0x0011, gives ".0x:0011" in the
    // pool.
    if (const char* text = findName(kICAP_IMAGEFILEFORMAT_Extensions, value))
        return text;
    return formatInPool(".0x:%04X", unsigned{value});
}
