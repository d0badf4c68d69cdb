// The tables of TWAIN value names shared by the log texts: each value with its TWAIN identifier name and,
// where the log describes it in words, its descriptive text.
#pragma once

#include <cstddef>

namespace twainnames
{

// One named value. `name` is the identifier as TWAIN spells it; `text` is the descriptive text of the
// value, null where the value has none (the identifier tables, and values newer than the descriptions).
struct NamedValue
{
    // This is the key that findValue and isSorted compare. It holds the protocol's numeric code as
    // an unsigned value, and each table keeps these keys in strictly rising order.
    unsigned value;
    // Every row in the shown tables sets a name, so findName returns null only when the value has
    // no row.
    const char* name;
    // Rows written with two initialisers leave this at its default of null. That is how the
    // identifier tables and the later values of some capability tables end up without text.
    const char* text = nullptr;
};

// Tables are searched by halving, so each one is sorted by value; TwainNames.cpp checks them all at
// compile time.
template <std::size_t N> constexpr bool isSorted(const NamedValue (&table)[N])
{
    // The comparison is >= rather than >, so two rows with the same value also count as unsorted.
    // With one row the loop never runs and the table passes.
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].value >= table[i].value)
            return false;
    // The result is constexpr, so the static_assert in TwainNames.cpp evaluates it during
    // compilation and no check remains at run time.
    return true;
}

// The row of `value` in a sorted table of `count` rows, or null.
const NamedValue* findValue(const NamedValue* table, std::size_t count, unsigned value);

// The TWAIN name of `value`, or null when the table does not hold it.
inline const char* findName(const NamedValue* table, std::size_t count, unsigned value)
{
    // A null result means only that the value has no row. This overload trusts count, so a count
    // larger than the array would let findValue read past its end.
    const NamedValue* row = findValue(table, count, value);
    return row != nullptr ? row->name : nullptr;
}
// N is deduced from the array's type, so the row count cannot disagree with the table. This
// overload accepts only a real array such as kMessageNames, not a pointer to its first row.
template <std::size_t N> const char* findName(const NamedValue (&table)[N], unsigned value)
{
    return findName(table, N, value);
}

// The descriptive text of `value`, or null when the table has none for it.
template <std::size_t N> const char* findText(const NamedValue (&table)[N], unsigned value)
{
    // Null comes back in two cases: the value has no row, or its row has no text. Example:
    // findText(kPixelTypeNames, 0x0009) is null while findName gives "TWPT_LAB". Calling findName
    // tells the two cases apart.
    const NamedValue* row = findValue(table, N, value);
    return row != nullptr ? row->text : nullptr;
}

// Identifiers and codes of the protocol.

inline constexpr NamedValue kCapabilityNames[] = {
    {0x0001, "CAP_XFERCOUNT"},
    {0x0100, "ICAP_COMPRESSION"},
    {0x0101, "ICAP_PIXELTYPE"},
    {0x0102, "ICAP_UNITS"},
    {0x0103, "ICAP_XFERMECH"},
    {0x1000, "CAP_AUTHOR"},
    {0x1001, "CAP_CAPTION"},
    {0x1002, "CAP_FEEDERENABLED"},
    {0x1003, "CAP_FEEDERLOADED"},
    {0x1004, "CAP_TIMEDATE"},
    {0x1005, "CAP_SUPPORTEDCAPS"},
    {0x1006, "CAP_EXTENDEDCAPS"},
    {0x1007, "CAP_AUTOFEED"},
    {0x1008, "CAP_CLEARPAGE"},
    {0x1009, "CAP_FEEDPAGE"},
    {0x100A, "CAP_REWINDPAGE"},
    {0x100B, "CAP_INDICATORS"},
    {0x100C, "CAP_SUPPORTEDCAPSEXT"},
    {0x100D, "CAP_PAPERDETECTABLE"},
    {0x100E, "CAP_UICONTROLLABLE"},
    {0x100F, "CAP_DEVICEONLINE"},
    {0x1010, "CAP_AUTOSCAN"},
    {0x1011, "CAP_THUMBNAILSENABLED"},
    {0x1012, "CAP_DUPLEX"},
    {0x1013, "CAP_DUPLEXENABLED"},
    {0x1014, "CAP_ENABLEDSUIONLY"},
    {0x1015, "CAP_CUSTOMDSDATA"},
    {0x1016, "CAP_ENDORSER"},
    {0x1017, "CAP_JOBCONTROL"},
    {0x1018, "CAP_ALARMS"},
    {0x1019, "CAP_ALARMVOLUME"},
    {0x101A, "CAP_AUTOMATICCAPTURE"},
    {0x101B, "CAP_TIMEBEFOREFIRSTCAPTURE"},
    {0x101C, "CAP_TIMEBETWEENCAPTURES"},
    {0x101D, "CAP_CLEARBUFFERS"},
    {0x101E, "CAP_MAXBATCHBUFFERS"},
    {0x101F, "CAP_DEVICETIMEDATE"},
    {0x1020, "CAP_POWERSUPPLY"},
    {0x1021, "CAP_CAMERAPREVIEWUI"},
    {0x1022, "CAP_DEVICEEVENT"},
    {0x1024, "CAP_SERIALNUMBER"},
    {0x1026, "CAP_PRINTER"},
    {0x1027, "CAP_PRINTERENABLED"},
    {0x1028, "CAP_PRINTERINDEX"},
    {0x1029, "CAP_PRINTERMODE"},
    {0x102A, "CAP_PRINTERSTRING"},
    {0x102B, "CAP_PRINTERSUFFIX"},
    {0x102C, "CAP_LANGUAGE"},
    {0x102D, "CAP_FEEDERALIGNMENT"},
    {0x102E, "CAP_FEEDERORDER"},
    {0x1030, "CAP_REACQUIREALLOWED"},
    {0x1032, "CAP_BATTERYMINUTES"},
    {0x1033, "CAP_BATTERYPERCENTAGE"},
    {0x1034, "CAP_CAMERASIDE"},
    {0x1035, "CAP_SEGMENTED"},
    {0x1036, "CAP_CAMERAENABLED"},
    {0x1037, "CAP_CAMERAORDER"},
    {0x1038, "CAP_MICRENABLED"},
    {0x1039, "CAP_FEEDERPREP"},
    {0x103A, "CAP_FEEDERPOCKET"},
    {0x103B, "CAP_AUTOMATICSENSEMEDIUM"},
    {0x103C, "CAP_CUSTOMINTERFACEGUID"},
    {0x1100, "ICAP_AUTOBRIGHT"},
    {0x1101, "ICAP_BRIGHTNESS"},
    {0x1103, "ICAP_CONTRAST"},
    {0x1104, "ICAP_CUSTHALFTONE"},
    {0x1105, "ICAP_EXPOSURETIME"},
    {0x1106, "ICAP_FILTER"},
    {0x1107, "ICAP_FLASHUSED"},
    {0x1108, "ICAP_GAMMA"},
    {0x1109, "ICAP_HALFTONES"},
    {0x110A, "ICAP_HIGHLIGHT"},
    {0x110C, "ICAP_IMAGEFILEFORMAT"},
    {0x110D, "ICAP_LAMPSTATE"},
    {0x110E, "ICAP_LIGHTSOURCE"},
    {0x1110, "ICAP_ORIENTATION"},
    {0x1111, "ICAP_PHYSICALWIDTH"},
    {0x1112, "ICAP_PHYSICALHEIGHT"},
    {0x1113, "ICAP_SHADOW"},
    {0x1114, "ICAP_FRAMES"},
    {0x1116, "ICAP_XNATIVERESOLUTION"},
    {0x1117, "ICAP_YNATIVERESOLUTION"},
    {0x1118, "ICAP_XRESOLUTION"},
    {0x1119, "ICAP_YRESOLUTION"},
    {0x111A, "ICAP_MAXFRAMES"},
    {0x111B, "ICAP_TILES"},
    {0x111C, "ICAP_BITORDER"},
    {0x111D, "ICAP_CCITTKFACTOR"},
    {0x111E, "ICAP_LIGHTPATH"},
    {0x111F, "ICAP_PIXELFLAVOR"},
    {0x1120, "ICAP_PLANARCHUNKY"},
    {0x1121, "ICAP_ROTATION"},
    {0x1122, "ICAP_SUPPORTEDSIZES"},
    {0x1123, "ICAP_THRESHOLD"},
    {0x1124, "ICAP_XSCALING"},
    {0x1125, "ICAP_YSCALING"},
    {0x1126, "ICAP_BITORDERCODES"},
    {0x1127, "ICAP_PIXELFLAVORCODES"},
    {0x1128, "ICAP_JPEGPIXELTYPE"},
    {0x112A, "ICAP_TIMEFILL"},
    {0x112B, "ICAP_BITDEPTH"},
    {0x112C, "ICAP_BITDEPTHREDUCTION"},
    {0x112D, "ICAP_UNDEFINEDIMAGESIZE"},
    {0x112E, "ICAP_IMAGEDATASET"},
    {0x112F, "ICAP_EXTIMAGEINFO"},
    {0x1130, "ICAP_MINIMUMHEIGHT"},
    {0x1131, "ICAP_MINIMUMWIDTH"},
    {0x1134, "ICAP_AUTODISCARDBLANKPAGES"},
    {0x1136, "ICAP_FLIPROTATION"},
    {0x1137, "ICAP_BARCODEDETECTIONENABLED"},
    {0x1138, "ICAP_SUPPORTEDBARCODETYPES"},
    {0x1139, "ICAP_BARCODEMAXSEARCHPRIORITIES"},
    {0x113A, "ICAP_BARCODESEARCHPRIORITIES"},
    {0x113B, "ICAP_BARCODESEARCHMODE"},
    {0x113C, "ICAP_BARCODEMAXRETRIES"},
    {0x113D, "ICAP_BARCODETIMEOUT"},
    {0x113E, "ICAP_ZOOMFACTOR"},
    {0x113F, "ICAP_PATCHCODEDETECTIONENABLED"},
    {0x1140, "ICAP_SUPPORTEDPATCHCODETYPES"},
    {0x1141, "ICAP_PATCHCODEMAXSEARCHPRIORITIES"},
    {0x1142, "ICAP_PATCHCODESEARCHPRIORITIES"},
    {0x1143, "ICAP_PATCHCODESEARCHMODE"},
    {0x1144, "ICAP_PATCHCODEMAXRETRIES"},
    {0x1145, "ICAP_PATCHCODETIMEOUT"},
    {0x1146, "ICAP_FLASHUSED2"},
    {0x1147, "ICAP_IMAGEFILTER"},
    {0x1148, "ICAP_NOISEFILTER"},
    {0x1149, "ICAP_OVERSCAN"},
    {0x1150, "ICAP_AUTOMATICBORDERDETECTION"},
    {0x1151, "ICAP_AUTOMATICDESKEW"},
    {0x1152, "ICAP_AUTOMATICROTATE"},
    {0x1153, "ICAP_JPEGQUALITY"},
    {0x1154, "ICAP_FEEDERTYPE"},
    {0x1155, "ICAP_ICCPROFILE"},
    {0x1156, "ICAP_AUTOSIZE"},
    {0x1157, "ICAP_AUTOMATICCROPUSESFRAME"},
    {0x1158, "ICAP_AUTOMATICLENGTHDETECTION"},
    {0x1159, "ICAP_AUTOMATICCOLORENABLED"},
    {0x115A, "ICAP_AUTOMATICCOLORNONCOLORPIXELTYPE"},
    {0x115B, "ICAP_COLORMANAGEMENTENABLED"},
    {0x115C, "ICAP_IMAGEMERGE"},
    {0x115D, "ICAP_IMAGEMERGEHEIGHTTHRESHOLD"},
    {0x115E, "ICAP_SUPPORTEDEXTIMAGEINFO"},
    {0x1201, "ACAP_AUDIOFILEFORMAT"},
    {0x1202, "ACAP_XFERMECH"},
    {0x8000, "CAP_CUSTOMBASE"},
};

// No row has text, so findText is null for every condition code. Values 0x0007 and 0x0008 have no
// row, so findName(kConditionCodeNames, 7) returns null.
inline constexpr NamedValue kConditionCodeNames[] = {
    {0x0000, "TWCC_SUCCESS"},         {0x0001, "TWCC_BUMMER"},
    {0x0002, "TWCC_LOWMEMORY"},       {0x0003, "TWCC_NODS"},
    {0x0004, "TWCC_MAXCONNECTIONS"},  {0x0005, "TWCC_OPERATIONERROR"},
    {0x0006, "TWCC_BADCAP"},          {0x0009, "TWCC_BADPROTOCOL"},
    {0x000A, "TWCC_BADVALUE"},        {0x000B, "TWCC_SEQERROR"},
    {0x000C, "TWCC_BADDEST"},         {0x000D, "TWCC_CAPUNSUPPORTED"},
    {0x000E, "TWCC_CAPBADOPERATION"}, {0x000F, "TWCC_CAPSEQERROR"},
    {0x0010, "TWCC_DENIED"},          {0x0011, "TWCC_FILEEXISTS"},
    {0x0012, "TWCC_FILENOTFOUND"},    {0x0013, "TWCC_NOTEMPTY"},
    {0x0014, "TWCC_PAPERJAM"},        {0x0015, "TWCC_PAPERDOUBLEFEED"},
    {0x0016, "TWCC_FILEWRITEERROR"},  {0x0017, "TWCC_CHECKDEVICEONLINE"},
    {0x0018, "TWCC_INTERLOCK"},       {0x0019, "TWCC_DAMAGEDCORNER"},
    {0x001A, "TWCC_FOCUSERROR"},      {0x001B, "TWCC_DOCTOOLIGHT"},
    {0x001C, "TWCC_DOCTOODARK"},      {0x001D, "TWCC_NOMEDIA"},
};

// 0x000B has no row, and the values jump from 0x0011 to 0x0101, then 0x0201, then 0x0401. A new
// row must go at its numeric position inside these blocks, not at the end, or the sorted check
// fails.
inline constexpr NamedValue kDataArgTypeNames[] = {
    {0x0000, "DAT_NULL"},
    {0x0001, "DAT_CAPABILITY"},
    {0x0002, "DAT_EVENT"},
    {0x0003, "DAT_IDENTITY"},
    {0x0004, "DAT_PARENT"},
    {0x0005, "DAT_PENDINGXFERS"},
    {0x0006, "DAT_SETUPMEMXFER"},
    {0x0007, "DAT_SETUPFILEXFER"},
    {0x0008, "DAT_STATUS"},
    {0x0009, "DAT_USERINTERFACE"},
    {0x000A, "DAT_XFERGROUP"},
    {0x000C, "DAT_CUSTOMDSDATA"},
    {0x000D, "DAT_DEVICEEVENT"},
    {0x000E, "DAT_FILESYSTEM"},
    {0x000F, "DAT_PASSTHRU"},
    {0x0010, "DAT_CALLBACK"},
    {0x0011, "DAT_STATUSUTF8"},
    {0x0101, "DAT_IMAGEINFO"},
    {0x0102, "DAT_IMAGELAYOUT"},
    {0x0103, "DAT_IMAGEMEMXFER"},
    {0x0104, "DAT_IMAGENATIVEXFER"},
    {0x0105, "DAT_IMAGEFILEXFER"},
    {0x0106, "DAT_CIECOLOR"},
    {0x0107, "DAT_GRAYRESPONSE"},
    {0x0108, "DAT_RGBRESPONSE"},
    {0x0109, "DAT_JPEGCOMPRESSION"},
    {0x010A, "DAT_PALETTE8"},
    {0x010B, "DAT_EXTIMAGEINFO"},
    {0x0201, "DAT_AUDIOFILEXFER"},
    {0x0202, "DAT_AUDIOINFO"},
    {0x0203, "DAT_AUDIONATIVEXFER"},
    {0x0401, "DAT_ICCPROFILE"},
    {0x0402, "DAT_IMAGEMEMFILEXFER"},
    {0x0403, "DAT_ENTRYPOINT"},
};

// findValue matches exact values only, so a combined value such as 0x0003 finds no row and both
// lookups return null.
inline constexpr NamedValue kDataGroupNames[] = {
    {0x0001, "DG_CONTROL"},
    {0x0002, "DG_IMAGE"},
    {0x0004, "DG_AUDIO"},
};

// There are 40 rows, grouped by high byte. Example: for 0x0502, mid visits rows 20, 30, 25, 23, 22
// and 21 and settles on row 21, so six comparisons cover the table. A new message is placed by its
// full value.
inline constexpr NamedValue kMessageNames[] = {
    {0x0001, "MSG_GET"},
    {0x0002, "MSG_GETCURRENT"},
    {0x0003, "MSG_GETDEFAULT"},
    {0x0004, "MSG_GETFIRST"},
    {0x0005, "MSG_GETNEXT"},
    {0x0006, "MSG_SET"},
    {0x0007, "MSG_RESET"},
    {0x0008, "MSG_QUERYSUPPORT"},
    {0x0009, "MSG_GETHELP"},
    {0x000A, "MSG_GETLABEL"},
    {0x000B, "MSG_GETLABELENUM"},
    {0x0101, "MSG_XFERREADY"},
    {0x0102, "MSG_CLOSEDSREQ"},
    {0x0103, "MSG_CLOSEDSOK"},
    {0x0104, "MSG_DEVICEEVENT"},
    {0x0301, "MSG_OPENDSM"},
    {0x0302, "MSG_CLOSEDSM"},
    {0x0401, "MSG_OPENDS"},
    {0x0402, "MSG_CLOSEDS"},
    {0x0403, "MSG_USERSELECT"},
    {0x0501, "MSG_DISABLEDS"},
    {0x0502, "MSG_ENABLEDS"},
    {0x0503, "MSG_ENABLEDSUIONLY"},
    {0x0601, "MSG_PROCESSEVENT"},
    {0x0701, "MSG_ENDXFER"},
    {0x0702, "MSG_STOPFEEDER"},
    {0x0801, "MSG_CHANGEDIRECTORY"},
    {0x0802, "MSG_CREATEDIRECTORY"},
    {0x0803, "MSG_DELETE"},
    {0x0804, "MSG_FORMATMEDIA"},
    {0x0805, "MSG_GETCLOSE"},
    {0x0806, "MSG_GETFIRSTFILE"},
    {0x0807, "MSG_GETINFO"},
    {0x0808, "MSG_GETNEXTFILE"},
    {0x0809, "MSG_RENAME"},
    {0x080A, "MSG_COPY"},
    {0x080B, "MSG_AUTOMATICCAPTUREDIRECTORY"},
    {0x0901, "MSG_PASSTHRU"},
    {0x0902, "MSG_REGISTER_CALLBACK"},
    {0x0A01, "MSG_RESETALL"},
};

// The rows cover 0x0000 to 0x0009 with no gap and carry no text, so findText is always null here.
// findName is null for any value above 9.
inline constexpr NamedValue kReturnCodeNames[] = {
    {0x0000, "TWRC_SUCCESS"},          {0x0001, "TWRC_FAILURE"},   {0x0002, "TWRC_CHECKSTATUS"},
    {0x0003, "TWRC_CANCEL"},           {0x0004, "TWRC_DSEVENT"},   {0x0005, "TWRC_NOTDSEVENT"},
    {0x0006, "TWRC_XFERDONE"},         {0x0007, "TWRC_ENDOFLIST"}, {0x0008, "TWRC_INFONOTSUPPORTED"},
    {0x0009, "TWRC_DATANOTAVAILABLE"},
};

// There are sixteen rows for 0x0000 through 0x000F with no gap and no text. Because they are
// contiguous, each row's index equals its value, although lookups still search.
inline constexpr NamedValue kItemTypeNames[] = {
    {0x0000, "TWTY_INT8"},   {0x0001, "TWTY_INT16"},   {0x0002, "TWTY_INT32"},  {0x0003, "TWTY_UINT8"},
    {0x0004, "TWTY_UINT16"}, {0x0005, "TWTY_UINT32"},  {0x0006, "TWTY_BOOL"},   {0x0007, "TWTY_FIX32"},
    {0x0008, "TWTY_FRAME"},  {0x0009, "TWTY_STR32"},   {0x000A, "TWTY_STR64"},  {0x000B, "TWTY_STR128"},
    {0x000C, "TWTY_STR255"}, {0x000D, "TWTY_STR1024"}, {0x000E, "TWTY_UNI512"}, {0x000F, "TWTY_HANDLE"},
};

// The values of the capabilities, in the order of the capability identifiers.

inline constexpr NamedValue kCompressionNames[] = {
    {0x0000, "TWCP_NONE", "None"},           {0x0001, "TWCP_PACKBITS", "PACKBITS"},
    {0x0002, "TWCP_GROUP31D", "GROUP31D"},   {0x0003, "TWCP_GROUP31DEOL", "GROUP31DEOL"},
    {0x0004, "TWCP_GROUP32D", "GROUP32D"},   {0x0005, "TWCP_GROUP4", "GROUP4"},
    {0x0006, "TWCP_JPEG", "JPEG"},           {0x0007, "TWCP_LZW", "LZW"},
    {0x0008, "TWCP_JBIG", "JBIG"},           {0x0009, "TWCP_PNG", "PNG"},
    {0x000A, "TWCP_RLE4", "RLE4"},           {0x000B, "TWCP_RLE8", "RLE8"},
    {0x000C, "TWCP_BITFIELDS", "BITFIELDS"},
};

// Only the rows up to 0x0008 have text. Rows 0x0009 to 0x000B and 0x0010 have a name only, so
// findText is null for them. Values 0x000C to 0x000F have no row, so both lookups are null.
inline constexpr NamedValue kPixelTypeNames[] = {
    {0x0000, "TWPT_BW", "BW"},
    {0x0001, "TWPT_GRAY", "GRAY"},
    {0x0002, "TWPT_RGB", "RGB"},
    {0x0003, "TWPT_PALETTE", "PALETTE"},
    {0x0004, "TWPT_CMY", "CMY"},
    {0x0005, "TWPT_CMYK", "CMYK"},
    {0x0006, "TWPT_YUV", "YUV"},
    {0x0007, "TWPT_YUVK", "YUVK"},
    {0x0008, "TWPT_CIEXYZ", "CIEXYZ"},
    {0x0009, "TWPT_LAB"},
    {0x000A, "TWPT_SRGB"},
    {0x000B, "TWPT_SCRGB"},
    {0x0010, "TWPT_INFRARED"},
};

// Every row has text, so for 0x0000 to 0x0006 findText and findName both succeed. Any larger value
// gives null from both.
inline constexpr NamedValue kUnitNames[] = {
    {0x0000, "TWUN_INCHES", "Inches"},
    {0x0001, "TWUN_CENTIMETERS", "Centimeters"},
    {0x0002, "TWUN_PICAS", "Picas"},
    {0x0003, "TWUN_POINTS", "Points"},
    {0x0004, "TWUN_TWIPS", "Twips"},
    {0x0005, "TWUN_PIXELS", "Pixels"},
    {0x0006, "TWUN_MILLIMETERS", "Millimeters"},
};

// 0x0003 has no row while 0x0004 does, so the table is not contiguous.
// findName(kTransferMechanismNames, 3) is null.
inline constexpr NamedValue kTransferMechanismNames[] = {
    {0x0000, "TWSX_NATIVE", "Native"},
    {0x0001, "TWSX_FILE", "File"},
    {0x0002, "TWSX_MEMORY", "Memory"},
    {0x0004, "TWSX_MEMFILE", "Memory of File"},
};

// There are three contiguous rows, 0x0000 to 0x0002, each with text. Anything from 3 up finds no
// row.
inline constexpr NamedValue kDuplexNames[] = {
    {0x0000, "TWDX_NONE", "None"},
    {0x0001, "TWDX_1PASSDUPLEX", "1 Pass Duplex"},
    {0x0002, "TWDX_2PASSDUPLEX", "2 Pass Duplex"},
};

// There are five rows, 0x0000 to 0x0004, and each has text. The text is the name without its
// prefix, apart from row 0, whose text is "None".
inline constexpr NamedValue kJobControlNames[] = {
    {0x0000, "TWJC_NONE", "None"}, {0x0001, "TWJC_JSIC", "JSIC"}, {0x0002, "TWJC_JSIS", "JSIS"},
    {0x0003, "TWJC_JSXC", "JSXC"}, {0x0004, "TWJC_JSXS", "JSXS"},
};

// Nine contiguous rows, 0x0000 to 0x0008, all with text. The text is returned as written, spaces
// included.
inline constexpr NamedValue kAlarmNames[] = {
    {0x0000, "TWAL_ALARM", "Alarm"},
    {0x0001, "TWAL_FEEDERERROR", "Feeder Error"},
    {0x0002, "TWAL_FEEDERWARNING", "Feeder Warning"},
    {0x0003, "TWAL_BARCODE", "Barcode"},
    {0x0004, "TWAL_DOUBLEFEED", "Double Feed"},
    {0x0005, "TWAL_JAM", "Paper Jam"},
    {0x0006, "TWAL_PATCHCODE", "Patch Code"},
    {0x0007, "TWAL_POWER", "Power"},
    {0x0008, "TWAL_SKEW", "Skew"},
};

// Three rows, 0x0000 to 0x0002, each with text. Any value from 3 up finds no row in either lookup.
inline constexpr NamedValue kClearBufferNames[] = {
    {0x0000, "TWCB_AUTO", "Auto"},
    {0x0001, "TWCB_CLEAR", "Clear"},
    {0x0002, "TWCB_NOCLEAR", "No Clear"},
};

// Two rows only, so the search takes at most two halvings. Any value other than 0 or 1 gives null.
inline constexpr NamedValue kPowerSupplyNames[] = {
    {0x0000, "TWPS_EXTERNAL", "External"},
    {0x0001, "TWPS_BATTERY", "Battery"},
};

// The values 0x0011 to 0x7FFF have no row, and the last row is 0x8000. Example: a search for
// 0x8001 ends with low equal to the row count, 18, and the bounds test in findValue returns null
// without reading past the end.
inline constexpr NamedValue kDeviceEventNames[] = {
    {0x0000, "TWDE_CHECKAUTOMATICCAPTURE", "Check Automatic Capture"},
    {0x0001, "TWDE_CHECKBATTERY", "Check Battery"},
    {0x0002, "TWDE_CHECKDEVICEONLINE", "Check Device Online"},
    {0x0003, "TWDE_CHECKFLASH", "Check Flash"},
    {0x0004, "TWDE_CHECKPOWERSUPPLY", "Check Power Supply"},
    {0x0005, "TWDE_CHECKRESOLUTION", "Check Resolution"},
    {0x0006, "TWDE_DEVICEADDED", "Device Added"},
    {0x0007, "TWDE_DEVICEOFFLINE", "Device Offline"},
    {0x0008, "TWDE_DEVICEREADY", "Device Ready"},
    {0x0009, "TWDE_DEVICEREMOVED", "Device Removed"},
    {0x000A, "TWDE_IMAGECAPTURED", "Image Captured"},
    {0x000B, "TWDE_IMAGEDELETED", "Image Deleted"},
    {0x000C, "TWDE_PAPERDOUBLEFEED", "Paper Doublefeed"},
    {0x000D, "TWDE_PAPERJAM", "Paperjam"},
    {0x000E, "TWDE_LAMPFAILURE", "Lamp Failure"},
    {0x000F, "TWDE_POWERSAVE", "Power Save"},
    {0x0010, "TWDE_POWERSAVENOTIFY", "Power Save Notify"},
    {0x8000, "TWDE_CUSTOMEVENTS", "Custom Events"},
};

// Eight contiguous rows, 0x0000 to 0x0007, each with text.
inline constexpr NamedValue kPrinterNames[] = {
    {0x0000, "TWPR_IMPRINTERTOPBEFORE", "Imprinter Top Before"},
    {0x0001, "TWPR_IMPRINTERTOPAFTER", "Imprinter Top After"},
    {0x0002, "TWPR_IMPRINTERBOTTOMBEFORE", "Imprinter Bottom Before"},
    {0x0003, "TWPR_IMPRINTERBOTTOMAFTER", "Imprinter Bottom After"},
    {0x0004, "TWPR_ENDORSERTOPBEFORE", "Endorser Top Before"},
    {0x0005, "TWPR_ENDORSERTOPAFTER", "Endorser Top After"},
    {0x0006, "TWPR_ENDORSERBOTTOMBEFORE", "Endorser Bottom Before"},
    {0x0007, "TWPR_ENDORSERBOTTOMAFTER", "Endorser Bottom After"},
};

// Three rows, 0x0000 to 0x0002, each with text.
inline constexpr NamedValue kPrinterModeNames[] = {
    {0x0000, "TWPM_SINGLESTRING", "Single String"},
    {0x0001, "TWPM_MULTISTRING", "Multi String"},
    {0x0002, "TWPM_COMPOUNDSTRING", "Compound String"},
};

// There are 114 rows with values 0x0000 to 0x0071 and no gap. The count static_assert in
// TwainNames.cpp catches an added or dropped row. No row has text, so findText is always null
// here.
inline constexpr NamedValue kLanguageNames[] = {
    {0x0000, "TWLG_DANISH"},
    {0x0001, "TWLG_DUTCH"},
    {0x0002, "TWLG_ENGLISH"},
    {0x0003, "TWLG_FRENCH_CANADIAN"},
    {0x0004, "TWLG_FINNISH"},
    {0x0005, "TWLG_FRENCH"},
    {0x0006, "TWLG_GERMAN"},
    {0x0007, "TWLG_ICELANDIC"},
    {0x0008, "TWLG_ITALIAN"},
    {0x0009, "TWLG_NORWEGIAN"},
    {0x000A, "TWLG_PORTUGUESE"},
    {0x000B, "TWLG_SPANISH"},
    {0x000C, "TWLG_SWEDISH"},
    {0x000D, "TWLG_ENGLISH_USA"},
    {0x000E, "TWLG_AFRIKAANS"},
    {0x000F, "TWLG_ALBANIA"},
    {0x0010, "TWLG_ARABIC"},
    {0x0011, "TWLG_ARABIC_ALGERIA"},
    {0x0012, "TWLG_ARABIC_BAHRAIN"},
    {0x0013, "TWLG_ARABIC_EGYPT"},
    {0x0014, "TWLG_ARABIC_IRAQ"},
    {0x0015, "TWLG_ARABIC_JORDAN"},
    {0x0016, "TWLG_ARABIC_KUWAIT"},
    {0x0017, "TWLG_ARABIC_LEBANON"},
    {0x0018, "TWLG_ARABIC_LIBYA"},
    {0x0019, "TWLG_ARABIC_MOROCCO"},
    {0x001A, "TWLG_ARABIC_OMAN"},
    {0x001B, "TWLG_ARABIC_QATAR"},
    {0x001C, "TWLG_ARABIC_SAUDIARABIA"},
    {0x001D, "TWLG_ARABIC_SYRIA"},
    {0x001E, "TWLG_ARABIC_TUNISIA"},
    {0x001F, "TWLG_ARABIC_UAE"},
    {0x0020, "TWLG_ARABIC_YEMEN"},
    {0x0021, "TWLG_BASQUE"},
    {0x0022, "TWLG_BYELORUSSIAN"},
    {0x0023, "TWLG_BULGARIAN"},
    {0x0024, "TWLG_CATALAN"},
    {0x0025, "TWLG_CHINESE"},
    {0x0026, "TWLG_CHINESE_HONGKONG"},
    {0x0027, "TWLG_CHINESE_PRC"},
    {0x0028, "TWLG_CHINESE_SINGAPORE"},
    {0x0029, "TWLG_CHINESE_SIMPLIFIED"},
    {0x002A, "TWLG_CHINESE_TAIWAN"},
    {0x002B, "TWLG_CHINESE_TRADITIONAL"},
    {0x002C, "TWLG_CROATIA"},
    {0x002D, "TWLG_CZECH"},
    {0x002E, "TWLG_DUTCH_BELGIAN"},
    {0x002F, "TWLG_ENGLISH_AUSTRALIAN"},
    {0x0030, "TWLG_ENGLISH_CANADIAN"},
    {0x0031, "TWLG_ENGLISH_IRELAND"},
    {0x0032, "TWLG_ENGLISH_NEWZEALAND"},
    {0x0033, "TWLG_ENGLISH_SOUTHAFRICA"},
    {0x0034, "TWLG_ENGLISH_UK"},
    {0x0035, "TWLG_ESTONIAN"},
    {0x0036, "TWLG_FAEROESE"},
    {0x0037, "TWLG_FARSI"},
    {0x0038, "TWLG_FRENCH_BELGIAN"},
    {0x0039, "TWLG_FRENCH_LUXEMBOURG"},
    {0x003A, "TWLG_FRENCH_SWISS"},
    {0x003B, "TWLG_GERMAN_AUSTRIAN"},
    {0x003C, "TWLG_GERMAN_LUXEMBOURG"},
    {0x003D, "TWLG_GERMAN_LIECHTENSTEIN"},
    {0x003E, "TWLG_GERMAN_SWISS"},
    {0x003F, "TWLG_GREEK"},
    {0x0040, "TWLG_HEBREW"},
    {0x0041, "TWLG_HUNGARIAN"},
    {0x0042, "TWLG_INDONESIAN"},
    {0x0043, "TWLG_ITALIAN_SWISS"},
    {0x0044, "TWLG_JAPANESE"},
    {0x0045, "TWLG_KOREAN"},
    {0x0046, "TWLG_KOREAN_JOHAB"},
    {0x0047, "TWLG_LATVIAN"},
    {0x0048, "TWLG_LITHUANIAN"},
    {0x0049, "TWLG_NORWEGIAN_BOKMAL"},
    {0x004A, "TWLG_NORWEGIAN_NYNORSK"},
    {0x004B, "TWLG_POLISH"},
    {0x004C, "TWLG_PORTUGUESE_BRAZIL"},
    {0x004D, "TWLG_ROMANIAN"},
    {0x004E, "TWLG_RUSSIAN"},
    {0x004F, "TWLG_SERBIAN_LATIN"},
    {0x0050, "TWLG_SLOVAK"},
    {0x0051, "TWLG_SLOVENIAN"},
    {0x0052, "TWLG_SPANISH_MEXICAN"},
    {0x0053, "TWLG_SPANISH_MODERN"},
    {0x0054, "TWLG_THAI"},
    {0x0055, "TWLG_TURKISH"},
    {0x0056, "TWLG_UKRANIAN"},
    {0x0057, "TWLG_ASSAMESE"},
    {0x0058, "TWLG_BENGALI"},
    {0x0059, "TWLG_BIHARI"},
    {0x005A, "TWLG_BODO"},
    {0x005B, "TWLG_DOGRI"},
    {0x005C, "TWLG_GUJARATI"},
    {0x005D, "TWLG_HARYANVI"},
    {0x005E, "TWLG_HINDI"},
    {0x005F, "TWLG_KANNADA"},
    {0x0060, "TWLG_KASHMIRI"},
    {0x0061, "TWLG_MALAYALAM"},
    {0x0062, "TWLG_MARATHI"},
    {0x0063, "TWLG_MARWARI"},
    {0x0064, "TWLG_MEGHALAYAN"},
    {0x0065, "TWLG_MIZO"},
    {0x0066, "TWLG_NAGA"},
    {0x0067, "TWLG_ORISSI"},
    {0x0068, "TWLG_PUNJABI"},
    {0x0069, "TWLG_PUSHTU"},
    {0x006A, "TWLG_SERBIAN_CYRILLIC"},
    {0x006B, "TWLG_SIKKIMI"},
    {0x006C, "TWLG_SWEDISH_FINLAND"},
    {0x006D, "TWLG_TAMIL"},
    {0x006E, "TWLG_TELUGU"},
    {0x006F, "TWLG_TRIPURI"},
    {0x0070, "TWLG_URDU"},
    {0x0071, "TWLG_VIETNAMESE"},
};

// Four rows, 0x0000 to 0x0003, each with text.
inline constexpr NamedValue kFeederAlignmentNames[] = {
    {0x0000, "TWFA_NONE", "None"},
    {0x0001, "TWFA_LEFT", "Left"},
    {0x0002, "TWFA_CENTER", "Center"},
    {0x0003, "TWFA_RIGHT", "Right"},
};

// Two rows, 0 and 1, each with text. Any other value gives null.
inline constexpr NamedValue kFeederOrderNames[] = {
    {0x0000, "TWFO_FIRSTPAGEFIRST", "First Page First"},
    {0x0001, "TWFO_LASTPAGEFIRST", "Last Page First"},
};

// Three rows, 0x0000 to 0x0002, each with text.
inline constexpr NamedValue kCameraSideNames[] = {
    {0x0000, "TWCS_BOTH", "Both"},
    {0x0001, "TWCS_TOP", "Top"},
    {0x0002, "TWCS_BOTTOM", "Bottom"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kSegmentedNames[] = {
    {0x0000, "TWSG_NONE", "None"},
    {0x0001, "TWSG_AUTO", "Auto"},
};

// There are seventeen contiguous rows, 0x0000 to 0x0010. The number in each row's text equals its
// value, except for row 0.
inline constexpr NamedValue kFeederPocketNames[] = {
    {0x0000, "TWFP_POCKETERROR", "Pocket Error"}, {0x0001, "TWFP_POCKET1", "Pocket 1"},
    {0x0002, "TWFP_POCKET2", "Pocket 2"},         {0x0003, "TWFP_POCKET3", "Pocket 3"},
    {0x0004, "TWFP_POCKET4", "Pocket 4"},         {0x0005, "TWFP_POCKET5", "Pocket 5"},
    {0x0006, "TWFP_POCKET6", "Pocket 6"},         {0x0007, "TWFP_POCKET7", "Pocket 7"},
    {0x0008, "TWFP_POCKET8", "Pocket 8"},         {0x0009, "TWFP_POCKET9", "Pocket 9"},
    {0x000A, "TWFP_POCKET10", "Pocket 10"},       {0x000B, "TWFP_POCKET11", "Pocket 11"},
    {0x000C, "TWFP_POCKET12", "Pocket 12"},       {0x000D, "TWFP_POCKET13", "Pocket 13"},
    {0x000E, "TWFP_POCKET14", "Pocket 14"},       {0x000F, "TWFP_POCKET15", "Pocket 15"},
    {0x0010, "TWFP_POCKET16", "Pocket 16"},
};

// Nine rows, 0x0000 to 0x0008. The first five names line up with kLightSourceNames, but the tables
// are separate, so each is searched on its own.
inline constexpr NamedValue kFilterNames[] = {
    {0x0000, "TWFT_RED", "Red"},         {0x0001, "TWFT_GREEN", "Green"},   {0x0002, "TWFT_BLUE", "Blue"},
    {0x0003, "TWFT_NONE", "None"},       {0x0004, "TWFT_WHITE", "White"},   {0x0005, "TWFT_CYAN", "Cyan"},
    {0x0006, "TWFT_MAGENTA", "Magenta"}, {0x0007, "TWFT_YELLOW", "Yellow"}, {0x0008, "TWFT_BLACK", "Black"},
};

// There are seventeen rows, 0x0000 to 0x0010. The text does not always repeat the name and mixes
// letter case. For example, TWFF_JFIF has the text "jpeg", and findText returns it exactly as
// written.
inline constexpr NamedValue kFileFormatNames[] = {
    {0x0000, "TWFF_TIFF", "tiff"},
    {0x0001, "TWFF_PICT", "pict"},
    {0x0002, "TWFF_BMP", "bmp"},
    {0x0003, "TWFF_XBM", "xbm"},
    {0x0004, "TWFF_JFIF", "jpeg"},
    {0x0005, "TWFF_FPX", "fpx"},
    {0x0006, "TWFF_TIFFMULTI", "multi image tiff"},
    {0x0007, "TWFF_PNG", "png"},
    {0x0008, "TWFF_SPIFF", "spiff"},
    {0x0009, "TWFF_EXIF", "exif"},
    {0x000A, "TWFF_PDF", "PDF"},
    {0x000B, "TWFF_JP2", "JP2"},
    {0x000C, "TWFF_JPN", "JPN"},
    {0x000D, "TWFF_JPX", "JPX"},
    {0x000E, "TWFF_DEJAVU", "DEJAVU"},
    {0x000F, "TWFF_PDFA", "PDF-A1"},
    {0x0010, "TWFF_PDFA2", "PDF-A2"},
};

// Seven rows, 0x0000 to 0x0006, each with text. Lookups here never consult kFilterNames, even for
// the shared low values.
inline constexpr NamedValue kLightSourceNames[] = {
    {0x0000, "TWLS_RED", "Red"},   {0x0001, "TWLS_GREEN", "Green"}, {0x0002, "TWLS_BLUE", "Blue"},
    {0x0003, "TWLS_NONE", "None"}, {0x0004, "TWLS_WHITE", "White"}, {0x0005, "TWLS_UV", "UV"},
    {0x0006, "TWLS_IR", "IR"},
};

// Seven rows, 0x0000 to 0x0006, each with text.
inline constexpr NamedValue kOrientationNames[] = {
    {0x0000, "TWOR_PORTRAIT", "Portrait"},
    {0x0001, "TWOR_ROT90", "Orientation 90"},
    {0x0002, "TWOR_ROT180", "Orientation 180"},
    {0x0003, "TWOR_LANDSCAPE", "Landscape"},
    {0x0004, "TWOR_AUTO", "Auto"},
    {0x0005, "TWOR_AUTOTEXT", "Auto Text"},
    {0x0006, "TWOR_AUTOPICTURE", "Auto Picture"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kBitOrderNames[] = {
    {0x0000, "TWBO_LSBFIRST", "LSB first"},
    {0x0001, "TWBO_MSBFIRST", "MSB first"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kLightPathNames[] = {
    {0x0000, "TWLP_REFLECTIVE", "Reflective"},
    {0x0001, "TWLP_TRANSMISSIVE", "Transmissive"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kPixelFlavorNames[] = {
    {0x0000, "TWPF_CHOCOLATE", "Chocolate"},
    {0x0001, "TWPF_VANILLA", "Vanilla"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kPlanarChunkyNames[] = {
    {0x0000, "TWPC_CHUNKY", "Chunky"},
    {0x0001, "TWPC_PLANAR", "Planar"},
};

// 0x0008 has no row, so findName(kPaperSizeNames, 8) is null. This gap is why 0x0000 to 0x0036
// holds 54 rows, the count asserted in TwainNames.cpp.
inline constexpr NamedValue kPaperSizeNames[] = {
    {0x0000, "TWSS_NONE", "None"},
    {0x0001, "TWSS_A4", "A4"},
    {0x0002, "TWSS_JISB5", "JIS B5"},
    {0x0003, "TWSS_USLETTER", "US Letter"},
    {0x0004, "TWSS_USLEGAL", "US Legal"},
    {0x0005, "TWSS_A5", "A5"},
    {0x0006, "TWSS_ISOB4", "ISO B4"},
    {0x0007, "TWSS_ISOB6", "ISO B6"},
    {0x0009, "TWSS_USLEDGER", "US Ledger"},
    {0x000A, "TWSS_USEXECUTIVE", "US Executive"},
    {0x000B, "TWSS_A3", "A3"},
    {0x000C, "TWSS_ISOB3", "ISO B3"},
    {0x000D, "TWSS_A6", "A6"},
    {0x000E, "TWSS_C4", "C4"},
    {0x000F, "TWSS_C5", "C5"},
    {0x0010, "TWSS_C6", "C6"},
    {0x0011, "TWSS_4A0", "4A0"},
    {0x0012, "TWSS_2A0", "2A0"},
    {0x0013, "TWSS_A0", "A0"},
    {0x0014, "TWSS_A1", "A1"},
    {0x0015, "TWSS_A2", "A2"},
    {0x0016, "TWSS_A7", "A7"},
    {0x0017, "TWSS_A8", "A8"},
    {0x0018, "TWSS_A9", "A9"},
    {0x0019, "TWSS_A10", "A10"},
    {0x001A, "TWSS_ISOB0", "ISO B0"},
    {0x001B, "TWSS_ISOB1", "ISO B1"},
    {0x001C, "TWSS_ISOB2", "ISO B2"},
    {0x001D, "TWSS_ISOB5", "ISO B5"},
    {0x001E, "TWSS_ISOB7", "ISO B7"},
    {0x001F, "TWSS_ISOB8", "ISO B8"},
    {0x0020, "TWSS_ISOB9", "ISO B9"},
    {0x0021, "TWSS_ISOB10", "ISO B10"},
    {0x0022, "TWSS_JISB0", "JIS B0"},
    {0x0023, "TWSS_JISB1", "JIS B1"},
    {0x0024, "TWSS_JISB2", "JIS B2"},
    {0x0025, "TWSS_JISB3", "JIS B3"},
    {0x0026, "TWSS_JISB4", "JIS B4"},
    {0x0027, "TWSS_JISB6", "JIS B6"},
    {0x0028, "TWSS_JISB7", "JIS B7"},
    {0x0029, "TWSS_JISB8", "JIS B8"},
    {0x002A, "TWSS_JISB9", "JIS B9"},
    {0x002B, "TWSS_JISB10", "JIS B10"},
    {0x002C, "TWSS_C0", "C0"},
    {0x002D, "TWSS_C1", "C1"},
    {0x002E, "TWSS_C2", "C2"},
    {0x002F, "TWSS_C3", "C3"},
    {0x0030, "TWSS_C7", "C7"},
    {0x0031, "TWSS_C8", "C8"},
    {0x0032, "TWSS_C9", "C9"},
    {0x0033, "TWSS_C10", "C10"},
    {0x0034, "TWSS_USSTATEMENT", "US Statement"},
    {0x0035, "TWSS_BUSINESSCARD", "Business Card"},
    {0x0036, "TWSS_MAXSIZE", "MAX size"},
};

// Four rows, 0x0000 to 0x0003, each with text.
inline constexpr NamedValue kBitDepthReductionNames[] = {
    {0x0000, "TWBR_THRESHOLD", "Threshold"},
    {0x0001, "TWBR_HALFTONE", "Halftone"},
    {0x0002, "TWBR_CUSTHALFTONE", "Custom Halftone"},
    {0x0003, "TWBR_DIFFUSION", "Diffusion"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kFlipRotationNames[] = {
    {0x0000, "TWFR_BOOK", "Book"},
    {0x0001, "TWFR_FANFOLD", "Fanfold"},
};

// Twenty contiguous rows, 0x0000 to 0x0013, each with text. The text is returned verbatim,
// including its mixed case.
inline constexpr NamedValue kBarcodeTypeNames[] = {
    {0x0000, "TWBT_3OF9", "3of9"},
    {0x0001, "TWBT_2OF5INTERLEAVED", "2of5 interleaved"},
    {0x0002, "TWBT_2OF5NONINTERLEAVED", "2of5 noninterleaved"},
    {0x0003, "TWBT_CODE93", "code93"},
    {0x0004, "TWBT_CODE128", "code128"},
    {0x0005, "TWBT_UCC128", "UCC128"},
    {0x0006, "TWBT_CODABAR", "Codebar"},
    {0x0007, "TWBT_UPCA", "UPCA"},
    {0x0008, "TWBT_UPCE", "UPCE"},
    {0x0009, "TWBT_EAN8", "EAN8"},
    {0x000A, "TWBT_EAN13", "EAN13"},
    {0x000B, "TWBT_POSTNET", "POSTNET"},
    {0x000C, "TWBT_PDF417", "PDF417"},
    {0x000D, "TWBT_2OF5INDUSTRIAL", "2of5 industrial"},
    {0x000E, "TWBT_2OF5MATRIX", "2of5 matrix"},
    {0x000F, "TWBT_2OF5DATALOGIC", "2of5 datalogic"},
    {0x0010, "TWBT_2OF5IATA", "2of5 IATA"},
    {0x0011, "TWBT_3OF9FULLASCII", "3of9 fullASCII"},
    {0x0012, "TWBT_CODABARWITHSTARTSTOP", "Codabar with start stop"},
    {0x0013, "TWBT_MAXICODE", "MAXICODE"},
};

// Four rows, 0x0000 to 0x0003, each with text.
inline constexpr NamedValue kBarcodeSearchModeNames[] = {
    {0x0000, "TWBD_HORZ", "Horizontal"},
    {0x0001, "TWBD_VERT", "Vertical"},
    {0x0002, "TWBD_HORZVERT", "Horz Vert"},
    {0x0003, "TWBD_VERTHORZ", "Vert Horz"},
};

// Five rows, 0x0000 to 0x0004, each with text.
inline constexpr NamedValue kFlashUsedNames[] = {
    {0x0000, "TWFL_NONE", "None"}, {0x0001, "TWFL_OFF", "Off"},       {0x0002, "TWFL_ON", "On"},
    {0x0003, "TWFL_AUTO", "Auto"}, {0x0004, "TWFL_REDEYE", "Redeye"},
};

// Five rows, 0x0000 to 0x0004, each with text.
inline constexpr NamedValue kImageFilterNames[] = {
    {0x0000, "TWIF_NONE", "None"},          {0x0001, "TWIF_AUTO", "Auto"},
    {0x0002, "TWIF_LOWPASS", "Low Pass"},   {0x0003, "TWIF_BANDPASS", "Band Pass"},
    {0x0004, "TWIF_HIGHPASS", "High Pass"},
};

// Four rows, 0x0000 to 0x0003, each with text.
inline constexpr NamedValue kNoiseFilterNames[] = {
    {0x0000, "TWNF_NONE", "None"},
    {0x0001, "TWNF_AUTO", "Auto"},
    {0x0002, "TWNF_LONEPIXEL", "Low Pixel"},
    {0x0003, "TWNF_MAJORITYRULE", "Majoriry Rule"},
};

// Five rows, 0x0000 to 0x0004, each with text.
inline constexpr NamedValue kOverscanNames[] = {
    {0x0000, "TWOV_NONE", "None"},
    {0x0001, "TWOV_AUTO", "Auto"},
    {0x0002, "TWOV_TOPBOTTOM", "Top Bottom"},
    {0x0003, "TWOV_LEFTRIGHT", "Left Right"},
    {0x0004, "TWOV_ALL", "All"},
};

// Two rows, 0 and 1, each with text.
inline constexpr NamedValue kFeederTypeNames[] = {
    {0x0000, "TWFE_GENERAL", "General"},
    {0x0001, "TWFE_PHOTO", "Photo"},
};

// Three rows, 0x0000 to 0x0002, each with text.
inline constexpr NamedValue kIccProfileNames[] = {
    {0x0000, "TWIC_NONE", "None"},
    {0x0001, "TWIC_LINK", "Link"},
    {0x0002, "TWIC_EMBED", "Embed"},
};

// Three rows, 0x0000 to 0x0002, each with text.
inline constexpr NamedValue kAutoSizeNames[] = {
    {0x0000, "TWAS_NONE", "None"},
    {0x0001, "TWAS_AUTO", "Auto"},
    {0x0002, "TWAS_CURRENT", "Current"},
};

// Five rows, 0x0000 to 0x0004, each with text.
inline constexpr NamedValue kImageMergeNames[] = {
    {0x0000, "TWIM_NONE", "None"},
    {0x0001, "TWIM_FRONTONTOP", "Front on Top"},
    {0x0002, "TWIM_FRONTONBOTTOM", "Front on Bottom"},
    {0x0003, "TWIM_FRONTONLEFT", "Front on Left"},
    {0x0004, "TWIM_FRONTONRIGHT", "Front on Right"},
};

// Extended image information: the identifiers, and the values of some of them.

inline constexpr NamedValue kExtImageInfoNames[] = {
    {0x1200, "TWEI_BARCODEX"},
    {0x1201, "TWEI_BARCODEY"},
    {0x1202, "TWEI_BARCODETEXT"},
    {0x1203, "TWEI_BARCODETYPE"},
    {0x1204, "TWEI_DESHADETOP"},
    {0x1205, "TWEI_DESHADELEFT"},
    {0x1206, "TWEI_DESHADEHEIGHT"},
    {0x1207, "TWEI_DESHADEWIDTH"},
    {0x1208, "TWEI_DESHADESIZE"},
    {0x1209, "TWEI_SPECKLESREMOVED"},
    {0x120A, "TWEI_HORZLINEXCOORD"},
    {0x120B, "TWEI_HORZLINEYCOORD"},
    {0x120C, "TWEI_HORZLINELENGTH"},
    {0x120D, "TWEI_HORZLINETHICKNESS"},
    {0x120E, "TWEI_VERTLINEXCOORD"},
    {0x120F, "TWEI_VERTLINEYCOORD"},
    {0x1210, "TWEI_VERTLINELENGTH"},
    {0x1211, "TWEI_VERTLINETHICKNESS"},
    {0x1212, "TWEI_PATCHCODE"},
    {0x1213, "TWEI_ENDORSEDTEXT"},
    {0x1214, "TWEI_FORMCONFIDENCE"},
    {0x1215, "TWEI_FORMTEMPLATEMATCH"},
    {0x1216, "TWEI_FORMTEMPLATEPAGEMATCH"},
    {0x1217, "TWEI_FORMHORZDOCOFFSET"},
    {0x1218, "TWEI_FORMVERTDOCOFFSET"},
    {0x1219, "TWEI_BARCODECOUNT"},
    {0x121A, "TWEI_BARCODECONFIDENCE"},
    {0x121B, "TWEI_BARCODEROTATION"},
    {0x121C, "TWEI_BARCODETEXTLENGTH"},
    {0x121D, "TWEI_DESHADECOUNT"},
    {0x121E, "TWEI_DESHADEBLACKCOUNTOLD"},
    {0x121F, "TWEI_DESHADEBLACKCOUNTNEW"},
    {0x1220, "TWEI_DESHADEBLACKRLMIN"},
    {0x1221, "TWEI_DESHADEBLACKRLMAX"},
    {0x1222, "TWEI_DESHADEWHITECOUNTOLD"},
    {0x1223, "TWEI_DESHADEWHITECOUNTNEW"},
    {0x1224, "TWEI_DESHADEWHITERLMIN"},
    {0x1225, "TWEI_DESHADEWHITERLAVE"},
    {0x1226, "TWEI_DESHADEWHITERLMAX"},
    {0x1227, "TWEI_BLACKSPECKLESREMOVED"},
    {0x1228, "TWEI_WHITESPECKLESREMOVED"},
    {0x1229, "TWEI_HORZLINECOUNT"},
    {0x122A, "TWEI_VERTLINECOUNT"},
    {0x122B, "TWEI_DESKEWSTATUS"},
    {0x122C, "TWEI_SKEWORIGINALANGLE"},
    {0x122D, "TWEI_SKEWFINALANGLE"},
    {0x122E, "TWEI_SKEWCONFIDENCE"},
    {0x122F, "TWEI_SKEWWINDOWX1"},
    {0x1230, "TWEI_SKEWWINDOWY1"},
    {0x1231, "TWEI_SKEWWINDOWX2"},
    {0x1232, "TWEI_SKEWWINDOWY2"},
    {0x1233, "TWEI_SKEWWINDOWX3"},
    {0x1234, "TWEI_SKEWWINDOWY3"},
    {0x1235, "TWEI_SKEWWINDOWX4"},
    {0x1236, "TWEI_SKEWWINDOWY4"},
    {0x1238, "TWEI_BOOKNAME"},
    {0x1239, "TWEI_CHAPTERNUMBER"},
    {0x123A, "TWEI_DOCUMENTNUMBER"},
    {0x123B, "TWEI_PAGENUMBER"},
    {0x123C, "TWEI_CAMERA"},
    {0x123D, "TWEI_FRAMENUMBER"},
    {0x123E, "TWEI_FRAME"},
    {0x123F, "TWEI_PIXELFLAVOR"},
    {0x1240, "TWEI_ICCPROFILE"},
    {0x1241, "TWEI_LASTSEGMENT"},
    {0x1242, "TWEI_SEGMENTNUMBER"},
    {0x1243, "TWEI_MAGDATA"},
    {0x1244, "TWEI_MAGTYPE"},
    {0x1245, "TWEI_PAGESIDE"},
    {0x1246, "TWEI_FILESYSTEMSOURCE"},
    {0x1247, "TWEI_IMAGEMERGED"},
    {0x1248, "TWEI_MAGDATALENGTH"},
};

// Five rows, 0x0000 to 0x0004, with no text, so only findName gives a result here.
inline constexpr NamedValue kBarcodeRotationNames[] = {
    {0x0000, "TWBCOR_ROT0"},   {0x0001, "TWBCOR_ROT90"}, {0x0002, "TWBCOR_ROT180"},
    {0x0003, "TWBCOR_ROT270"}, {0x0004, "TWBCOR_ROTX"},
};

// Four rows, 0x0000 to 0x0003, with no text, so findText is always null.
inline constexpr NamedValue kDeskewStatusNames[] = {
    {0x0000, "TWDSK_SUCCESS"},
    {0x0001, "TWDSK_REPORTONLY"},
    {0x0002, "TWDSK_FAIL"},
    {0x0003, "TWDSK_DISABLED"},
};

// Three rows, 0x0000 to 0x0002, with no text.
inline constexpr NamedValue kMagTypeNames[] = {
    {0x0000, "TWMD_MICR"},
    {0x0001, "TWMD_RAW"},
    {0x0002, "TWMD_INVALID"},
};

// Six rows, 0x0000 to 0x0005, with no text. Values run in order here even where the numbers inside
// the names skip.
inline constexpr NamedValue kPatchCodeNames[] = {
    {0x0000, "TWPCH_PATCH1"}, {0x0001, "TWPCH_PATCH2"}, {0x0002, "TWPCH_PATCH3"},
    {0x0003, "TWPCH_PATCH4"}, {0x0004, "TWPCH_PATCH6"}, {0x0005, "TWPCH_PATCHT"},
};

// Nine rows, 0x0000 to 0x0008, each with text.
inline constexpr NamedValue kFileTypeNames[] = {
    {0x0000, "TWFY_CAMERA", "Camera"},
    {0x0001, "TWFY_CAMERATOP", "Camera Top"},
    {0x0002, "TWFY_CAMERABOTTOM", "Camera Bottom"},
    {0x0003, "TWFY_CAMERAPREVIEW", "Camera Preview"},
    {0x0004, "TWFY_DOMAIN", "Domain"},
    {0x0005, "TWFY_HOST", "Host"},
    {0x0006, "TWFY_DIRECTORY", "Directory"},
    {0x0007, "TWFY_IMAGE", "Image"},
    {0x0008, "TWFY_UNKNOWN", "Unknown"},
};

// Eight rows, 0x0000 to 0x0007, with no text, so findText is always null and findName is null
// above 7.
inline constexpr NamedValue kEndOfJobNames[] = {
    {0x0000, "TWEJ_NONE"},   {0x0001, "TWEJ_MIDSEPARATOR"}, {0x0002, "TWEJ_PATCH1"}, {0x0003, "TWEJ_PATCH2"},
    {0x0004, "TWEJ_PATCH3"}, {0x0005, "TWEJ_PATCH4"},       {0x0006, "TWEJ_PATCH6"}, {0x0007, "TWEJ_PATCHT"},
};
} // namespace twainnames
