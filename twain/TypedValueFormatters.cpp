// Texts of typed TWAIN values for the log.
#include "twain/TypedValueFormatters.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "twain/TwainNames.h"
#include "twain/ValueToText.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace twainnames;

namespace
{

// Formats into the next pool buffer.
template <typename... Args> const char* poolText(const char* format, Args... args)
{
    // Each call takes the next of the three rotating pool buffers, so the returned text is
    // overwritten once three more pool texts have been taken. A result longer than the buffer is
    // cut by SSNPRINTF and is still returned.
    char* buffer = nextTempBuffer();
    SSNPRINTF(buffer, kTempBufferSize, kTempBufferSize, format, args...);
    return buffer;
}

// How the values of a capability read, for item types that do not print as themselves.
enum class ValueKind
{
    Named,          // a name of its table
    Text,           // the item is a zero-terminated text
    CapabilityName, // the value is a capability identifier
    Decimal,        // a plain number
    Unnamed,        // a capability whose values have no names
};

// One row of kCapabilityRules, telling CapabilityValueToString how the values of capability `cap`
// read. `names` and `count` describe the name table for ValueKind::Named; for every other kind
// they are null and zero.
struct CapabilityRule
{
    TW_UINT16 cap;
    ValueKind kind;
    const NamedValue* names;
    std::size_t count;
};

// Builds a Named rule and takes the count from the array's own extent, so the table and its length
// cannot disagree.
template <std::size_t N> constexpr CapabilityRule named(TW_UINT16 cap, const NamedValue (&table)[N])
{
    return {cap, ValueKind::Named, table, N};
}
// Builds a rule that needs no name table, so the table pointer stays null and the count stays
// zero.
constexpr CapabilityRule rule(TW_UINT16 cap, ValueKind kind)
{
    return {cap, kind, nullptr, 0};
}

// findRule searches this table front to back, so if a capability were listed twice only its first
// row would count. A capability missing here prints as unrecognized in CapabilityValueToString.
constexpr CapabilityRule kCapabilityRules[] = {
    named(ICAP_COMPRESSION, kCompressionNames),
    named(ICAP_PIXELTYPE, kPixelTypeNames),
    named(ICAP_UNITS, kUnitNames),
    named(ICAP_XFERMECH, kTransferMechanismNames),
    rule(CAP_AUTHOR, ValueKind::Text),
    rule(CAP_CAPTION, ValueKind::Text),
    rule(CAP_TIMEDATE, ValueKind::Text),
    rule(CAP_SUPPORTEDCAPS, ValueKind::CapabilityName),
    rule(CAP_EXTENDEDCAPS, ValueKind::CapabilityName),
    named(CAP_DUPLEX, kDuplexNames),
    named(CAP_JOBCONTROL, kJobControlNames),
    named(CAP_ALARMS, kAlarmNames),
    named(CAP_CLEARBUFFERS, kClearBufferNames),
    named(CAP_POWERSUPPLY, kPowerSupplyNames),
    named(CAP_DEVICEEVENT, kDeviceEventNames),
    named(CAP_PRINTER, kPrinterNames),
    named(CAP_PRINTERMODE, kPrinterModeNames),
    named(CAP_LANGUAGE, kLanguageNames),
    named(CAP_FEEDERALIGNMENT, kFeederAlignmentNames),
    named(CAP_FEEDERORDER, kFeederOrderNames),
    named(CAP_CAMERASIDE, kCameraSideNames),
    named(CAP_SEGMENTED, kSegmentedNames),
    named(CAP_FEEDERPOCKET, kFeederPocketNames),
    rule(CAP_CUSTOMINTERFACEGUID, ValueKind::Text),
    named(ICAP_FILTER, kFilterNames),
    rule(ICAP_HALFTONES, ValueKind::Text),
    named(ICAP_IMAGEFILEFORMAT, kFileFormatNames),
    named(ICAP_LIGHTSOURCE, kLightSourceNames),
    named(ICAP_ORIENTATION, kOrientationNames),
    rule(ICAP_MAXFRAMES, ValueKind::Decimal),
    named(ICAP_BITORDER, kBitOrderNames),
    named(ICAP_LIGHTPATH, kLightPathNames),
    named(ICAP_PIXELFLAVOR, kPixelFlavorNames),
    named(ICAP_PLANARCHUNKY, kPlanarChunkyNames),
    named(ICAP_SUPPORTEDSIZES, kPaperSizeNames),
    rule(ICAP_BITDEPTH, ValueKind::Decimal),
    named(ICAP_BITDEPTHREDUCTION, kBitDepthReductionNames),
    rule(ICAP_AUTODISCARDBLANKPAGES, ValueKind::Unnamed),
    named(ICAP_FLIPROTATION, kFlipRotationNames),
    named(ICAP_SUPPORTEDBARCODETYPES, kBarcodeTypeNames),
    named(ICAP_BARCODESEARCHMODE, kBarcodeSearchModeNames),
    named(ICAP_FLASHUSED2, kFlashUsedNames),
    named(ICAP_IMAGEFILTER, kImageFilterNames),
    named(ICAP_NOISEFILTER, kNoiseFilterNames),
    named(ICAP_OVERSCAN, kOverscanNames),
    rule(ICAP_JPEGQUALITY, ValueKind::Unnamed),
    named(ICAP_FEEDERTYPE, kFeederTypeNames),
    named(ICAP_ICCPROFILE, kIccProfileNames),
    named(ICAP_AUTOSIZE, kAutoSizeNames),
    named(ICAP_IMAGEMERGE, kImageMergeNames),
    named(ICAP_SUPPORTEDEXTIMAGEINFO, kExtImageInfoNames),
};

// Scans kCapabilityRules in order and returns the first row for `cap`, or null when the capability
// has no rule.
const CapabilityRule* findRule(TW_UINT16 cap)
{
    for (const CapabilityRule& rule : kCapabilityRules)
        if (rule.cap == cap)
            return &rule;
    return nullptr;
}

// The capabilities whose items have a descriptive text of their own.
struct DescriptiveText
{
    TW_UINT16 cap;
    const char* (*describe)(TW_UINT16 value);
};

// convertCAP_Item_toString scans this table in order and hands the describing function only the
// low 16 bits of the item.
constexpr DescriptiveText kDescriptiveTexts[] = {
    {CAP_ALARMS, convertCAP_ALARMS_toString},
    {CAP_CAMERASIDE, convertCAP_CAMERASIDE_toString},
    {CAP_CLEARBUFFERS, convertCAP_CLEARBUFFERS_toString},
    {CAP_DEVICEEVENT, convertCAP_DEVICEEVENT_toString},
    {CAP_DUPLEX, convertCAP_DUPLEX_toString},
    {CAP_FEEDERALIGNMENT, convertCAP_FEEDERALIGNMENT_toString},
    {CAP_FEEDERORDER, convertCAP_FEEDERORDER_toString},
    {CAP_FEEDERPOCKET, convertCAP_FEEDERPOCKET_toString},
    {CAP_JOBCONTROL, convertCAP_JOBCONTROL_toString},
    {CAP_POWERSUPPLY, convertCAP_POWERSUPPLY_toString},
    {CAP_PRINTERMODE, convertCAP_PRINTERMODE_toString},
    {CAP_PRINTER, convertCAP_PRINTER_toString},
    {CAP_SEGMENTED, convertCAP_SEGMENTED_toString},
    {ICAP_AUTODISCARDBLANKPAGES, convertICAP_AUTODISCARDBLANKPAGES_toString},
    {ICAP_AUTOSIZE, convertICAP_AUTOSIZE_toString},
    {ICAP_BARCODESEARCHMODE, convertICAP_BARCODESEARCHMODE_toString},
    {ICAP_BITDEPTHREDUCTION, convertICAP_BITDEPTHREDUCTION_toString},
    {ICAP_BITORDER, convertICAP_BITORDER_toString},
    {ICAP_COMPRESSION, convertICAP_COMPRESSION_toString},
    {ICAP_FEEDERTYPE, convertICAP_FEEDERTYPE_toString},
    {ICAP_FILTER, convertICAP_FILTER_toString},
    {ICAP_FLASHUSED2, convertICAP_FLASHUSED2_toString},
    {ICAP_FLIPROTATION, convertICAP_FLIPROTATION_toString},
    {ICAP_ICCPROFILE, convertICAP_ICCPROFILE_toString},
    {ICAP_IMAGEFILEFORMAT, convertICAP_IMAGEFILEFORMAT_toString},
    {ICAP_IMAGEFILTER, convertICAP_IMAGEFILTER_toString},
    {ICAP_IMAGEMERGE, convertICAP_IMAGEMERGE_toString},
    {ICAP_LIGHTPATH, convertICAP_LIGHTPATH_toString},
    {ICAP_LIGHTSOURCE, convertICAP_LIGHTSOURCE_toString},
    {ICAP_NOISEFILTER, convertICAP_NOISEFILTER_toString},
    {ICAP_ORIENTATION, convertICAP_ORIENTATION_toString},
    {ICAP_OVERSCAN, convertICAP_OVERSCAN_toString},
    {ICAP_PIXELFLAVOR, convertICAP_PIXELFLAVOR_toString},
    {ICAP_PIXELTYPE, convertICAP_PIXELTYPE_toString},
    {ICAP_PLANARCHUNKY, convertICAP_PLANARCHUNKY_toString},
    {ICAP_SUPPORTEDBARCODETYPES, convertICAP_SUPPORTEDBARCODETYPES_toString},
    {ICAP_UNITS, convertICAP_UNITS_toString},
    {ICAP_XFERMECH, convertICAP_XFERMECH_toString},
    {ICAP_SUPPORTEDSIZES, convertICAP_SUPPORTEDSIZES_toString},
    {ICAP_JPEGQUALITY, convertICAP_JPEGQUALITY_toString},
};
// Breaks the build when a row is added or removed without the count being updated.
static_assert(sizeof kDescriptiveTexts / sizeof kDescriptiveTexts[0] == 40,
              "every descriptive text function");

// The first 16 bits of an item as an unsigned value; an 8-bit item is read alone, so that the
// byte after it (the next item of an array) does not leak into the value.
TW_UINT16 low16Of(const TW_UINT8* item, TW_UINT16 itemType)
{
    // Items of size 1 read one byte. Every other type reads two bytes, so a 32-bit item keeps only
    // its first two bytes in memory order.
    if (getTWTYsize(itemType) == 1)
        return item[0];
    TW_UINT16 value;
    std::memcpy(&value, item, sizeof value);
    return value;
}

// A text item, never read past its item's size (nothing for a type of unknown size): an
// application's text need not be terminated.
const char* textOf(const TW_UINT8* item, TW_UINT16 itemType)
{
    // The precision bounds the read to getTWTYsize(itemType) bytes, and the text also stops at an
    // earlier zero byte.
    return poolText("%.*s", getTWTYsize(itemType), reinterpret_cast<const char*>(item));
}

// One integer item of its type's width, read little-endian and widened: signed types
// sign-extended.
std::int64_t integerAt(const TW_UINT8* at, TW_UINT16 itemType)
{
    // The width read here must match getTWTYsize for the same type, because appendItems steps
    // through the array by that size.
    switch (itemType)
    {
    case TWTY_INT8:
        return static_cast<TW_INT8>(at[0]);
    case TWTY_UINT8:
        return at[0];
    case TWTY_INT16:
    {
        TW_INT16 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case TWTY_INT32:
    {
        TW_INT32 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case TWTY_UINT32:
    {
        TW_UINT32 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    // Any other type that reaches this branch is also read as two bytes.
    default: // TWTY_UINT16, TWTY_BOOL
    {
        TW_UINT16 v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    }
}

// Appends the text of each item to `text` (of `size` bytes, empty on entry), each followed by a
// blank, until the items or the space run out. `readable` tells whether the first n items can be
// read.
template <typename Readable>
void appendItems(char* text, std::size_t size, const TW_INFO& info, const TW_UINT8* items, Readable readable)
{
    // Items lie back to back, so item i starts i * itemSize bytes in.
    const std::size_t itemSize = static_cast<std::size_t>(getTWTYsize(info.ItemType));
    std::size_t used = 0;
    // readable(i + 1) is asked before item i is read. A block that holds only part of the array
    // therefore ends the list at the last whole item instead of reading past the block.
    for (std::size_t i = 0; i < info.NumItems && readable(i + 1); ++i)
    {
        const std::int64_t value = integerAt(items + i * itemSize, info.ItemType);
        // `used` stays below `size` because a piece is counted only when it fitted together with
        // its terminator, so `left` is at least one.
        const std::size_t left = size - used;
        int written = -1;
        switch (info.ItemType)
        {
        case TWTY_INT8:
        case TWTY_INT16:
        case TWTY_INT32:
            written = SSNPRINTF(text + used, left, left, "%d ", static_cast<int>(value));
            break;
        case TWTY_UINT8:
            written = SSNPRINTF(text + used, left, left, "%u ", static_cast<unsigned>(value));
            break;
        case TWTY_UINT16:
        case TWTY_UINT32:
            // The info identifier may give the value a name, for example a barcode type. When
            // convertEI_Item_toString returns null, the number prints in decimal.
            if (const char* name = convertEI_Item_toString(info.InfoID, static_cast<TW_UINT32>(value)))
                written = SSNPRINTF(text + used, left, left, "%s ", name);
            else
                written = SSNPRINTF(text + used, left, left, "%u ", static_cast<unsigned>(value));
            break;
        default: // TWTY_BOOL
            written = SSNPRINTF(text + used, left, left, "%s ", value != 0 ? "True" : "False");
            break;
        }
        // A piece that did not fit was cut at the end of the buffer: the list ends there.
        if (written < 0)
            break;
        used += static_cast<std::size_t>(written);
    }
}

// The text of an entry that reports its items, formatted into `text` of `size` bytes.
void describeItems(char* text, std::size_t size, const TW_INFO& info)
{
    // Leaves `text` empty when a block cannot be opened or is too short. Frames, texts and handles
    // print on their own; other types up to TWTY_BOOL go through appendItems.
    const TW_UINT16 itemType = info.ItemType;
    // When the items do not fit in the Item field, that field holds the handle of their block.
    const TW_HANDLE handle = reinterpret_cast<TW_HANDLE>(info.Item);
    switch (itemType)
    {
    case TWTY_FRAME:
    {
        CContainerBlock block(handle);
        // A block smaller than one TW_FRAME leaves the text empty rather than reading part of a
        // frame.
        if (!block.holds(sizeof(TW_FRAME)))
            return;
        TW_FRAME frame;
        std::memcpy(&frame, block.at(0), sizeof frame);
        SSNPRINTF(text, size, size, "%0.2f  %.2f  %.2f  %.2f", static_cast<double>(FIX32ToFloat(frame.Left)),
                  static_cast<double>(FIX32ToFloat(frame.Top)),
                  static_cast<double>(FIX32ToFloat(frame.Right)),
                  static_cast<double>(FIX32ToFloat(frame.Bottom)));
        return;
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
    case TWTY_STR1024:
    {
        CContainerBlock block(handle);
        if (!block.isOpen())
            return;
        // A block shorter than its item type is read only to its end.
        std::size_t length = static_cast<std::size_t>(getTWTYsize(itemType));
        // Shrinks the length one byte at a time until the block holds that many bytes. A block the
        // length shrinks to zero for gives an empty text.
        while (length > 0 && !block.holds(length))
            --length;
        SSNPRINTF(text, size, size, "%.*s", static_cast<int>(length),
                  reinterpret_cast<const char*>(block.at(0)));
        return;
    }
    case TWTY_HANDLE:
        // A wider handle value prints only its low 32 bits.
        SSNPRINTF(text, size, size, "Handle 0x:%8X", static_cast<unsigned>(info.Item & 0xFFFFFFFFu));
        return;
    default:
        break;
    }
    // Reached by every type numbered above TWTY_BOOL, such as TWTY_FIX32. These types get an
    // unsupported-type text instead of a list.
    if (itemType > TWTY_BOOL)
    {
        SSNPRINTF(text, size, size, "Unsupporetd Type 0x:%04X", unsigned{itemType});
        return;
    }

    // For example, two TWTY_UINT16 items take 4 bytes and are read from the Item field, while
    // three take 6 bytes and are read through the handle. NumItems of zero gives 0 bytes, so
    // nothing is read and the text stays empty.
    const std::size_t bytes = static_cast<std::size_t>(getTWTYsize(itemType)) * info.NumItems;
    if (bytes <= 4)
    {
        // Small lists travel in the Item field itself, one item after another from its first byte.
        const TW_UINTPTR field = info.Item;
        // Copying the field into a byte array lets the items be read by offset. Because bytes <=
        // 4, no read goes past the copied field.
        TW_UINT8 items[sizeof field];
        std::memcpy(items, &field, sizeof field);
        // Every inline item is readable, so only NumItems and the text space limit the list.
        appendItems(text, size, info, items, [](std::size_t) { return true; });
        return;
    }
    CContainerBlock block(handle);
    if (!block.isOpen())
        return;
    const std::size_t itemSize = static_cast<std::size_t>(getTWTYsize(itemType));
    // The lambda keeps each read inside the block: item n-1 is read only if the block holds n *
    // itemSize bytes.
    appendItems(text, size, info, block.at(0),
                [&block, itemSize](std::size_t n) { return block.holds(n * itemSize); });
}

} // namespace

// A null item gives the constant empty text. Types that print as themselves are handled first;
// anything else, including TWTY_UINT16, TWTY_UINT32 and TWTY_STR1024, goes by the capability. For
// example, ICAP_BITDEPTH with a TWTY_UINT16 item of 8 gives "8", and ICAP_UNITS with 0x0009
// missing from kUnitNames gives "0x0009".
const char* CapabilityValueToString(TW_UINT16 cap, TW_UINT16 itemType, const void* pItem)
{
    if (pItem == nullptr)
        return "";
    const auto* item = static_cast<const TW_UINT8*>(pItem);
    switch (itemType)
    {
    case TWTY_INT16:
    {
        TW_INT16 value;
        // memcpy reads the item whatever its alignment.
        std::memcpy(&value, item, sizeof value);
        return poolText("%d", int{value});
    }
    case TWTY_BOOL:
    {
        TW_UINT16 value;
        std::memcpy(&value, item, sizeof value);
        // Any nonzero 16-bit value counts as true.
        return value != 0 ? "TRUE" : "FALSE";
    }
    case TWTY_FIX32:
    {
        TW_FIX32 value;
        std::memcpy(&value, item, sizeof value);
        return poolText("%.2f", static_cast<double>(FIX32ToFloat(value)));
    }
    case TWTY_FRAME:
    {
        TW_FRAME frame;
        std::memcpy(&frame, item, sizeof frame);
        return poolText("%.2f,%.2f,%.2f,%.2f", static_cast<double>(FIX32ToFloat(frame.Left)),
                        static_cast<double>(FIX32ToFloat(frame.Top)),
                        static_cast<double>(FIX32ToFloat(frame.Right)),
                        static_cast<double>(FIX32ToFloat(frame.Bottom)));
    }
    case TWTY_STR32:
    case TWTY_STR64:
    case TWTY_STR128:
    case TWTY_STR255:
        // TWTY_STR1024 is not listed here, so it goes by the capability rule instead.
        return textOf(item, itemType);
    default:
        break;
    }

    const CapabilityRule* rule = findRule(cap);
    // A capability absent from kCapabilityRules prints its own identifier, not its value.
    if (rule == nullptr)
        return poolText("Un-recognized Capability 0x%04X", unsigned{cap});
    // Text capabilities are read as text whatever the item type, for example CAP_AUTHOR with a
    // TWTY_STR1024 item.
    if (rule->kind == ValueKind::Text)
        return textOf(item, itemType);

    // From here on only the first 16 bits matter. The Unnamed kind, and any value without a name,
    // fall through to the hex form below.
    const TW_UINT16 value = low16Of(item, itemType);
    switch (rule->kind)
    {
    case ValueKind::Named:
        if (const char* name = findName(rule->names, rule->count, value))
            return name;
        break;
    case ValueKind::CapabilityName:
        // Only image and common capabilities are named here: the audio ones and the custom base
        // print as numbers.
        if (value != 0x1201 && value != 0x1202 && value != CAP_CUSTOMBASE)
            if (const char* name = findCapabilityName(value))
                return name;
        break;
    case ValueKind::Decimal:
        // Prints the 16-bit value in decimal, so 0x0018 prints as 24.
        return poolText("%d", int{value});
    default:
        break;
    }
    return poolText("0x%04X", unsigned{value});
}

const char* convertFileFormat_toString(TW_UINT16 format)
{
    // Goes through the ICAP_IMAGEFILEFORMAT rule, so a format without a name prints as 0x and four
    // hex digits.
    return CapabilityValueToString(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, &format);
}

// The descriptive table is tried first, then three capabilities with their own formatting, then
// the item type. For example, CAP_DUPLEX with item 0x00010001 describes only 0x0001, while
// ICAP_BITDEPTH prints the whole 32-bit item.
const char* convertCAP_Item_toString(TW_UINT16 cap, TW_UINT32 item, TW_UINT16 itemType)
{
    const auto low = static_cast<TW_UINT16>(item & 0xFFFFu);
    for (const DescriptiveText& text : kDescriptiveTexts)
        if (text.cap == cap)
            return text.describe(low);
    switch (cap)
    {
    case CAP_EXTENDEDCAPS:
        return convertCAP_toString(low);
    case ICAP_SUPPORTEDEXTIMAGEINFO:
        return convertExtImageInfoName_toString(low);
    case ICAP_BITDEPTH:
        return poolText("%u", unsigned{item});
    default:
        break;
    }
    switch (itemType)
    {
    case TWTY_INT8:
    case TWTY_INT16:
    case TWTY_INT32:
        // The item is reinterpreted as a signed 32-bit value, so 0xFFFFFFFF prints as -1.
        return poolText("%d", static_cast<int>(static_cast<TW_INT32>(item)));
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_UINT32:
        // Prints decimal, then hex, so 255 gives "255 [0xff]".
        return poolText("%u [0x%x]", unsigned{item}, unsigned{item});
    case TWTY_BOOL:
        // Only the low 16 bits decide.
        return low != 0 ? "True" : "False";
    default:
        // Returns an empty pool buffer, since nextTempBuffer clears its first byte.
        return nextTempBuffer();
    }
}

// Returns null for identifiers not listed here, and appendItems then prints the number. Only the
// low 16 bits of the item are named.
const char* convertEI_Item_toString(TW_UINT16 infoId, TW_UINT32 item)
{
    auto low = static_cast<TW_UINT16>(item & 0xFFFFu);
    switch (infoId)
    {
    case TWEI_BARCODETYPE:
        // Passes the address of the local 16-bit copy, so CapabilityValueToString reads one whole
        // TWTY_UINT16 item.
        return CapabilityValueToString(ICAP_SUPPORTEDBARCODETYPES, TWTY_UINT16, &low);
    case TWEI_PATCHCODE:
        return convertTWEI_PATCHCODE_toString(low);
    case TWEI_BARCODEROTATION:
        return convertTWEI_BARCODEROTATION_toString(low);
    case TWEI_DESKEWSTATUS:
        return convertTWEI_DESKEWSTATUS_toString(low);
    case TWEI_PIXELFLAVOR:
        return CapabilityValueToString(ICAP_PIXELFLAVOR, TWTY_UINT16, &low);
    case TWEI_MAGTYPE:
        return convertTWEI_MAGTYPE_toString(low);
    case TWEI_PAGESIDE:
        // Through the capability's names, which name 0 too (TWCS_BOTH).
        return CapabilityValueToString(CAP_CAMERASIDE, TWTY_UINT16, &low);
    case TWEI_FILESYSTEMSOURCE:
        return convertFileType_toString(low);
    default:
        return nullptr;
    }
}

const char* convertExtImageInfoItem_toString(const TW_INFO& info)
{
    // The text is put together here and only then copied into a pool buffer: the item texts may
    // take pool buffers of their own, and a list of three such items would otherwise overwrite
    // the buffer it is being written into.
    char text[kTempBufferSize];
    // Stays empty when describeItems writes nothing, for example when a block cannot be opened.
    text[0] = '\0';
    switch (info.ReturnCode)
    {
    case TWRC_SUCCESS:
        describeItems(text, sizeof text, info);
        break;
    case TWRC_INFONOTSUPPORTED:
        SSNPRINTF(text, sizeof text, sizeof text, "%s", "Unsupporetd");
        break;
    case TWRC_DATANOTAVAILABLE:
        SSNPRINTF(text, sizeof text, sizeof text, "%s", "Data Not Available");
        break;
    default:
        SSNPRINTF(text, sizeof text, sizeof text, "unknown failure %d", int{info.ReturnCode});
        break;
    }
    char* buffer = nextTempBuffer();
    // The text was bounded by sizeof text, which equals kTempBufferSize, so the text and its
    // terminator fit in the pool buffer.
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

// Bits are listed in table order, not mask order. Bits outside the five are ignored, so a mask
// holding only such bits gives "NONE". For example, TWQC_GET | TWQC_SET gives "TWQC_GET|TWQC_SET".
const char* convertQuerySupport_toString(TW_UINT32 querySupport)
{
    static const NamedValue kBits[] = {
        {TWQC_GET, "TWQC_GET"},
        {TWQC_SET, "TWQC_SET"},
        {TWQC_GETDEFAULT, "TWQC_GETDEFAULT"},
        {TWQC_GETCURRENT, "TWQC_GETCURRENT"},
        {TWQC_RESET, "TWQC_RESET"},
    };
    std::string names;
    for (const NamedValue& bit : kBits)
    {
        if ((querySupport & bit.value) == 0)
            continue;
        if (!names.empty())
            names += '|';
        names += bit.name;
    }
    if (names.empty())
        return "NONE";
    // Copied into a pool buffer because `names` is destroyed on return. A joined text longer than
    // the buffer is cut.
    return poolText("%s", names.c_str());
}
