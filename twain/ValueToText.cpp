// Texts of TWAIN values for the log, and the pool of rotating buffers for unnamed values.
#include "twain/ValueToText.h"

#include <cstdarg>
#include <cstdio>

namespace
{

struct NamedValue
{
    unsigned value;
    const char* text;
};

// The tables are searched by halving, so each must be sorted by value; checked at compile time.
template <std::size_t N> constexpr bool isSorted(const NamedValue (&table)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].value >= table[i].value)
            return false;
    return true;
}

template <std::size_t N> const char* findName(const NamedValue (&table)[N], unsigned value)
{
    std::size_t low = 0;
    std::size_t high = N;
    while (low < high)
    {
        const std::size_t mid = low + (high - low) / 2;
        if (table[mid].value < value)
            low = mid + 1;
        else
            high = mid;
    }
    return low < N && table[low].value == value ? table[low].text : nullptr;
}

// The three pool buffers and the index of the one handed out last.
char g_TempBuffers[3][kTempBufferSize];
int g_nTempBufferIndex = 0;

// The body of SSNPRINTF, shared with the pool formatter below.
int formatInto(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));
int formatInto(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args)
{
    if (buffer == nullptr || size == 0)
        return -1;
    const std::size_t limit = count < size ? count + 1 : size;
    const int written = std::vsnprintf(buffer, limit, format, args);
    if (written < 0)
    {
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
    char* buffer = nextTempBuffer();
    va_list args;
    va_start(args, format);
    formatInto(buffer, kTempBufferSize, kTempBufferSize, format, args);
    va_end(args);
    return buffer;
}

constexpr NamedValue kCapabilityNames[] = {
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

constexpr NamedValue kConditionCodeNames[] = {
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

constexpr NamedValue kDataArgTypeNames[] = {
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

constexpr NamedValue kMessageNames[] = {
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

constexpr NamedValue kReturnCodeNames[] = {
    {0x0000, "TWRC_SUCCESS"},          {0x0001, "TWRC_FAILURE"},   {0x0002, "TWRC_CHECKSTATUS"},
    {0x0003, "TWRC_CANCEL"},           {0x0004, "TWRC_DSEVENT"},   {0x0005, "TWRC_NOTDSEVENT"},
    {0x0006, "TWRC_XFERDONE"},         {0x0007, "TWRC_ENDOFLIST"}, {0x0008, "TWRC_INFONOTSUPPORTED"},
    {0x0009, "TWRC_DATANOTAVAILABLE"},
};

constexpr NamedValue kItemTypeNames[] = {
    {0x0000, "TWTY_INT8"},   {0x0001, "TWTY_INT16"},   {0x0002, "TWTY_INT32"},  {0x0003, "TWTY_UINT8"},
    {0x0004, "TWTY_UINT16"}, {0x0005, "TWTY_UINT32"},  {0x0006, "TWTY_BOOL"},   {0x0007, "TWTY_FIX32"},
    {0x0008, "TWTY_FRAME"},  {0x0009, "TWTY_STR32"},   {0x000A, "TWTY_STR64"},  {0x000B, "TWTY_STR128"},
    {0x000C, "TWTY_STR255"}, {0x000D, "TWTY_STR1024"}, {0x000E, "TWTY_UNI512"}, {0x000F, "TWTY_HANDLE"},
};

constexpr NamedValue kExtImageInfoNames[] = {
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
    {0x1243, "TWEI_MAGDATA"},
    {0x1244, "TWEI_MAGTYPE"},
    {0x1245, "TWEI_PAGESIDE"},
};

constexpr NamedValue kEndOfJobNames[] = {
    {0x0000, "TWEJ_NONE"},   {0x0001, "TWEJ_MIDSEPARATOR"}, {0x0002, "TWEJ_PATCH1"}, {0x0003, "TWEJ_PATCH2"},
    {0x0004, "TWEJ_PATCH3"}, {0x0005, "TWEJ_PATCH4"},       {0x0006, "TWEJ_PATCH6"}, {0x0007, "TWEJ_PATCHT"},
};

constexpr NamedValue kFileTypeNames[] = {
    {0x0000, "TWFY_CAMERA"},        {0x0001, "TWFY_CAMERATOP"}, {0x0002, "TWFY_CAMERABOTTOM"},
    {0x0003, "TWFY_CAMERAPREVIEW"}, {0x0004, "TWFY_DOMAIN"},    {0x0005, "TWFY_HOST"},
    {0x0006, "TWFY_DIRECTORY"},     {0x0007, "TWFY_IMAGE"},     {0x0008, "TWFY_UNKNOWN"},
};

constexpr NamedValue kBarcodeRotationNames[] = {
    {0x0000, "TWBCOR_ROT0"},   {0x0001, "TWBCOR_ROT90"}, {0x0002, "TWBCOR_ROT180"},
    {0x0003, "TWBCOR_ROT270"}, {0x0004, "TWBCOR_ROTX"},
};

constexpr NamedValue kDeskewStatusNames[] = {
    {0x0000, "TWDSK_SUCCESS"},
    {0x0001, "TWDSK_REPORTONLY"},
    {0x0002, "TWDSK_FAIL"},
    {0x0003, "TWDSK_DISABLED"},
};

constexpr NamedValue kMagTypeNames[] = {
    {0x0000, "TWMD_MICR"},
    {0x0001, "TWMD_RAW"},
    {0x0002, "TWMD_INVALID"},
};

constexpr NamedValue kPageSideNames[] = {
    {0x0001, "TWCS_TOP"},
    {0x0002, "TWCS_BOTTOM"},
};

constexpr NamedValue kPatchCodeNames[] = {
    {0x0000, "TWPCH_PATCH1"}, {0x0001, "TWPCH_PATCH2"}, {0x0002, "TWPCH_PATCH3"},
    {0x0003, "TWPCH_PATCH4"}, {0x0004, "TWPCH_PATCH6"}, {0x0005, "TWPCH_PATCHT"},
};

constexpr NamedValue kDataGroupNames[] = {
    {0x0001, "DG_CONTROL"},
    {0x0002, "DG_IMAGE"},
    {0x0004, "DG_AUDIO"},
};

constexpr NamedValue kCAP_ALARMS_Texts[] = {
    {0x0000, "Alarm"},      {0x0001, "Feeder Error"}, {0x0002, "Feeder Warning"},
    {0x0003, "Barcode"},    {0x0004, "Double Feed"},  {0x0005, "Paper Jam"},
    {0x0006, "Patch Code"}, {0x0007, "Power"},        {0x0008, "Skew"},
};

constexpr NamedValue kCAP_CAMERASIDE_Texts[] = {
    {0x0000, "Both"},
    {0x0001, "Top"},
    {0x0002, "Bottom"},
};

constexpr NamedValue kCAP_CLEARBUFFERS_Texts[] = {
    {0x0000, "Auto"},
    {0x0001, "Clear"},
    {0x0002, "No Clear"},
};

constexpr NamedValue kCAP_DEVICEEVENT_Texts[] = {
    {0x0000, "Check Automatic Capture"},
    {0x0001, "Check Battery"},
    {0x0002, "Check Device Online"},
    {0x0003, "Check Flash"},
    {0x0004, "Check Power Supply"},
    {0x0005, "Check Resolution"},
    {0x0006, "Device Added"},
    {0x0007, "Device Offline"},
    {0x0008, "Device Ready"},
    {0x0009, "Device Removed"},
    {0x000A, "Image Captured"},
    {0x000B, "Image Deleted"},
    {0x000C, "Paper Doublefeed"},
    {0x000D, "Paperjam"},
    {0x000E, "Lamp Failure"},
    {0x000F, "Power Save"},
    {0x0010, "Power Save Notify"},
    {0x8000, "Custom Events"},
};

constexpr NamedValue kCAP_DUPLEX_Texts[] = {
    {0x0000, "None"},
    {0x0001, "1 Pass Duplex"},
    {0x0002, "2 Pass Duplex"},
};

constexpr NamedValue kCAP_FEEDERALIGNMENT_Texts[] = {
    {0x0000, "None"},
    {0x0001, "Left"},
    {0x0002, "Center"},
    {0x0003, "Right"},
};

constexpr NamedValue kCAP_FEEDERORDER_Texts[] = {
    {0x0000, "First Page First"},
    {0x0001, "Last Page First"},
};

constexpr NamedValue kCAP_FEEDERPOCKET_Texts[] = {
    {0x0000, "Pocket Error"}, {0x0001, "Pocket 1"},  {0x0002, "Pocket 2"},  {0x0003, "Pocket 3"},
    {0x0004, "Pocket 4"},     {0x0005, "Pocket 5"},  {0x0006, "Pocket 6"},  {0x0007, "Pocket 7"},
    {0x0008, "Pocket 8"},     {0x0009, "Pocket 9"},  {0x000A, "Pocket 10"}, {0x000B, "Pocket 11"},
    {0x000C, "Pocket 12"},    {0x000D, "Pocket 13"}, {0x000E, "Pocket 14"}, {0x000F, "Pocket 15"},
    {0x0010, "Pocket 16"},
};

constexpr NamedValue kCAP_JOBCONTROL_Texts[] = {
    {0x0000, "None"}, {0x0001, "JSIC"}, {0x0002, "JSIS"}, {0x0003, "JSXC"}, {0x0004, "JSXS"},
};

constexpr NamedValue kCAP_POWERSUPPLY_Texts[] = {
    {0x0000, "External"},
    {0x0001, "Battery"},
};

constexpr NamedValue kCAP_PRINTERMODE_Texts[] = {
    {0x0000, "Single String"},
    {0x0001, "Multi String"},
    {0x0002, "Compound String"},
};

constexpr NamedValue kCAP_PRINTER_Texts[] = {
    {0x0000, "Imprinter Top Before"},    {0x0001, "Imprinter Top After"},
    {0x0002, "Imprinter Bottom Before"}, {0x0003, "Imprinter Bottom After"},
    {0x0004, "Endorser Top Before"},     {0x0005, "Endorser Top After"},
    {0x0006, "Endorser Bottom Before"},  {0x0007, "Endorser Bottom After"},
};

constexpr NamedValue kCAP_SEGMENTED_Texts[] = {
    {0x0000, "None"},
    {0x0001, "Auto"},
};

constexpr NamedValue kICAP_AUTOSIZE_Texts[] = {
    {0x0000, "None"},
    {0x0001, "Auto"},
    {0x0002, "Current"},
};

constexpr NamedValue kICAP_BARCODESEARCHMODE_Texts[] = {
    {0x0000, "Horizontal"},
    {0x0001, "Vertical"},
    {0x0002, "Horz Vert"},
    {0x0003, "Vert Horz"},
};

constexpr NamedValue kICAP_BITDEPTHREDUCTION_Texts[] = {
    {0x0000, "Threshold"},
    {0x0001, "Halftone"},
    {0x0002, "Custom Halftone"},
    {0x0003, "Diffusion"},
};

constexpr NamedValue kICAP_BITORDER_Texts[] = {
    {0x0000, "LSB first"},
    {0x0001, "MSB first"},
};

constexpr NamedValue kICAP_COMPRESSION_Texts[] = {
    {0x0000, "None"},      {0x0001, "PACKBITS"}, {0x0002, "GROUP31D"}, {0x0003, "GROUP31DEOL"},
    {0x0004, "GROUP32D"},  {0x0005, "GROUP4"},   {0x0006, "JPEG"},     {0x0007, "LZW"},
    {0x0008, "JBIG"},      {0x0009, "PNG"},      {0x000A, "RLE4"},     {0x000B, "RLE8"},
    {0x000C, "BITFIELDS"},
};

constexpr NamedValue kICAP_FEEDERTYPE_Texts[] = {
    {0x0000, "General"},
    {0x0001, "Photo"},
};

constexpr NamedValue kICAP_FILTER_Texts[] = {
    {0x0000, "Red"},  {0x0001, "Green"},   {0x0002, "Blue"},   {0x0003, "None"},  {0x0004, "White"},
    {0x0005, "Cyan"}, {0x0006, "Magenta"}, {0x0007, "Yellow"}, {0x0008, "Black"},
};

constexpr NamedValue kICAP_FLASHUSED2_Texts[] = {
    {0x0000, "None"}, {0x0001, "Off"}, {0x0002, "On"}, {0x0003, "Auto"}, {0x0004, "Redeye"},
};

constexpr NamedValue kICAP_FLIPROTATION_Texts[] = {
    {0x0000, "Book"},
    {0x0001, "Fanfold"},
};

constexpr NamedValue kICAP_ICCPROFILE_Texts[] = {
    {0x0000, "None"},
    {0x0001, "Link"},
    {0x0002, "Embed"},
};

constexpr NamedValue kICAP_IMAGEFILEFORMAT_Texts[] = {
    {0x0000, "tiff"},
    {0x0001, "pict"},
    {0x0002, "bmp"},
    {0x0003, "xbm"},
    {0x0004, "jpeg"},
    {0x0005, "fpx"},
    {0x0006, "multi image tiff"},
    {0x0007, "png"},
    {0x0008, "spiff"},
    {0x0009, "exif"},
    {0x000A, "PDF"},
    {0x000B, "JP2"},
    {0x000C, "JPN"},
    {0x000D, "JPX"},
    {0x000E, "DEJAVU"},
    {0x000F, "PDF-A1"},
    {0x0010, "PDF-A2"},
};

constexpr NamedValue kICAP_IMAGEFILTER_Texts[] = {
    {0x0000, "None"}, {0x0001, "Auto"}, {0x0002, "Low Pass"}, {0x0003, "Band Pass"}, {0x0004, "High Pass"},
};

constexpr NamedValue kICAP_IMAGEMERGE_Texts[] = {
    {0x0000, "None"},          {0x0001, "Front on Top"},   {0x0002, "Front on Bottom"},
    {0x0003, "Front on Left"}, {0x0004, "Front on Right"},
};

constexpr NamedValue kICAP_LIGHTPATH_Texts[] = {
    {0x0000, "Reflective"},
    {0x0001, "Transmissive"},
};

constexpr NamedValue kICAP_LIGHTSOURCE_Texts[] = {
    {0x0000, "Red"},   {0x0001, "Green"}, {0x0002, "Blue"}, {0x0003, "None"},
    {0x0004, "White"}, {0x0005, "UV"},    {0x0006, "IR"},
};

constexpr NamedValue kICAP_NOISEFILTER_Texts[] = {
    {0x0000, "None"},
    {0x0001, "Auto"},
    {0x0002, "Low Pixel"},
    {0x0003, "Majoriry Rule"},
};

constexpr NamedValue kICAP_ORIENTATION_Texts[] = {
    {0x0000, "Portrait"}, {0x0001, "Orientation 90"}, {0x0002, "Orientation 180"}, {0x0003, "Landscape"},
    {0x0004, "Auto"},     {0x0005, "Auto Text"},      {0x0006, "Auto Picture"},
};

constexpr NamedValue kICAP_OVERSCAN_Texts[] = {
    {0x0000, "None"}, {0x0001, "Auto"}, {0x0002, "Top Bottom"}, {0x0003, "Left Right"}, {0x0004, "All"},
};

constexpr NamedValue kICAP_PIXELFLAVOR_Texts[] = {
    {0x0000, "Chocolate"},
    {0x0001, "Vanilla"},
};

constexpr NamedValue kICAP_PIXELTYPE_Texts[] = {
    {0x0000, "BW"},   {0x0001, "GRAY"}, {0x0002, "RGB"},  {0x0003, "PALETTE"}, {0x0004, "CMY"},
    {0x0005, "CMYK"}, {0x0006, "YUV"},  {0x0007, "YUVK"}, {0x0008, "CIEXYZ"},
};

constexpr NamedValue kICAP_PLANARCHUNKY_Texts[] = {
    {0x0000, "Chunky"},
    {0x0001, "Planar"},
};

constexpr NamedValue kICAP_SUPPORTEDBARCODETYPES_Texts[] = {
    {0x0000, "3of9"},
    {0x0001, "2of5 interleaved"},
    {0x0002, "2of5 noninterleaved"},
    {0x0003, "code93"},
    {0x0004, "code128"},
    {0x0005, "UCC128"},
    {0x0006, "Codebar"},
    {0x0007, "UPCA"},
    {0x0008, "UPCE"},
    {0x0009, "EAN8"},
    {0x000A, "EAN13"},
    {0x000B, "POSTNET"},
    {0x000C, "PDF417"},
    {0x000D, "2of5 industrial"},
    {0x000E, "2of5 matrix"},
    {0x000F, "2of5 datalogic"},
    {0x0010, "2of5 IATA"},
    {0x0011, "3of9 fullASCII"},
    {0x0012, "Codabar with start stop"},
    {0x0013, "MAXICODE"},
};

constexpr NamedValue kICAP_UNITS_Texts[] = {
    {0x0000, "Inches"}, {0x0001, "Centimeters"}, {0x0002, "Picas"},       {0x0003, "Points"},
    {0x0004, "Twips"},  {0x0005, "Pixels"},      {0x0006, "Millimeters"},
};

constexpr NamedValue kICAP_XFERMECH_Texts[] = {
    {0x0000, "Native"},
    {0x0001, "File"},
    {0x0002, "Memory"},
    {0x0004, "Memory of File"},
};

constexpr NamedValue kTWEI_FILESYSTEM_Texts[] = {
    {0x0000, "Camera"},         {0x0001, "Camera Top"}, {0x0002, "Camera Bottom"},
    {0x0003, "Camera Preview"}, {0x0004, "Domain"},     {0x0005, "Host"},
    {0x0006, "Directory"},      {0x0007, "Image"},      {0x0008, "Unknown"},
};

constexpr NamedValue kICAP_SUPPORTEDSIZES_Texts[] = {
    {0x0000, "None"},
    {0x0001, "A4"},
    {0x0002, "JIS B5"},
    {0x0003, "US Letter"},
    {0x0004, "US Legal"},
    {0x0005, "A5"},
    {0x0006, "ISO B4"},
    {0x0007, "ISO B6"},
    {0x0009, "US Ledger"},
    {0x000A, "US Executive"},
    {0x000B, "A3"},
    {0x000C, "ISO B3"},
    {0x000D, "A6"},
    {0x000E, "C4"},
    {0x000F, "C5"},
    {0x0010, "C6"},
    {0x0011, "4A0"},
    {0x0012, "2A0"},
    {0x0013, "A0"},
    {0x0014, "A1"},
    {0x0015, "A2"},
    {0x0016, "A7"},
    {0x0017, "A8"},
    {0x0018, "A9"},
    {0x0019, "A10"},
    {0x001A, "ISO B0"},
    {0x001B, "ISO B1"},
    {0x001C, "ISO B2"},
    {0x001D, "ISO B5"},
    {0x001E, "ISO B7"},
    {0x001F, "ISO B8"},
    {0x0020, "ISO B9"},
    {0x0021, "ISO B10"},
    {0x0022, "JIS B0"},
    {0x0023, "JIS B1"},
    {0x0024, "JIS B2"},
    {0x0025, "JIS B3"},
    {0x0026, "JIS B4"},
    {0x0027, "JIS B6"},
    {0x0028, "JIS B7"},
    {0x0029, "JIS B8"},
    {0x002A, "JIS B9"},
    {0x002B, "JIS B10"},
    {0x002C, "C0"},
    {0x002D, "C1"},
    {0x002E, "C2"},
    {0x002F, "C3"},
    {0x0030, "C7"},
    {0x0031, "C8"},
    {0x0032, "C9"},
    {0x0033, "C10"},
    {0x0034, "US Statement"},
    {0x0035, "Business Card"},
    {0x0036, "MAX size"},
};

constexpr NamedValue kICAP_IMAGEFILEFORMAT_Extensions[] = {
    {0x0000, ".tiff"}, {0x0001, ".pict"}, {0x0002, ".bmp"}, {0x0003, ".xbm"},   {0x0004, ".jpeg"},
    {0x0005, ".fpx"},  {0x0006, ".tiff"}, {0x0007, ".png"}, {0x0008, ".spiff"}, {0x0009, ".exif"},
    {0x000A, ".pdf"},  {0x000B, ".jp2"},  {0x000C, ".jpn"}, {0x000D, ".jpx"},   {0x000E, ".dejavu"},
    {0x000F, ".pdf"},  {0x0010, ".pdf"},
};

static_assert(sizeof kCapabilityNames / sizeof kCapabilityNames[0] == 146, "every named capability");
static_assert(isSorted(kCapabilityNames) && isSorted(kConditionCodeNames) && isSorted(kDataArgTypeNames) &&
                  isSorted(kMessageNames) && isSorted(kReturnCodeNames) && isSorted(kItemTypeNames) &&
                  isSorted(kExtImageInfoNames) && isSorted(kEndOfJobNames) && isSorted(kFileTypeNames) &&
                  isSorted(kBarcodeRotationNames) && isSorted(kDeskewStatusNames) &&
                  isSorted(kMagTypeNames) && isSorted(kPageSideNames) && isSorted(kPatchCodeNames) &&
                  isSorted(kDataGroupNames),
              "name tables sorted by value");
static_assert(isSorted(kCAP_ALARMS_Texts) && isSorted(kCAP_CAMERASIDE_Texts) &&
                  isSorted(kCAP_CLEARBUFFERS_Texts) && isSorted(kCAP_DEVICEEVENT_Texts) &&
                  isSorted(kCAP_DUPLEX_Texts) && isSorted(kCAP_FEEDERALIGNMENT_Texts) &&
                  isSorted(kCAP_FEEDERORDER_Texts) && isSorted(kCAP_FEEDERPOCKET_Texts) &&
                  isSorted(kCAP_JOBCONTROL_Texts) && isSorted(kCAP_POWERSUPPLY_Texts) &&
                  isSorted(kCAP_PRINTERMODE_Texts) && isSorted(kCAP_PRINTER_Texts) &&
                  isSorted(kCAP_SEGMENTED_Texts) && isSorted(kICAP_AUTOSIZE_Texts) &&
                  isSorted(kICAP_BARCODESEARCHMODE_Texts) && isSorted(kICAP_BITDEPTHREDUCTION_Texts) &&
                  isSorted(kICAP_BITORDER_Texts) && isSorted(kICAP_COMPRESSION_Texts) &&
                  isSorted(kICAP_FEEDERTYPE_Texts) && isSorted(kICAP_FILTER_Texts) &&
                  isSorted(kICAP_FLASHUSED2_Texts) && isSorted(kICAP_FLIPROTATION_Texts) &&
                  isSorted(kICAP_ICCPROFILE_Texts) && isSorted(kICAP_IMAGEFILEFORMAT_Texts) &&
                  isSorted(kICAP_IMAGEFILTER_Texts) && isSorted(kICAP_IMAGEMERGE_Texts) &&
                  isSorted(kICAP_LIGHTPATH_Texts) && isSorted(kICAP_LIGHTSOURCE_Texts) &&
                  isSorted(kICAP_NOISEFILTER_Texts) && isSorted(kICAP_ORIENTATION_Texts) &&
                  isSorted(kICAP_OVERSCAN_Texts) && isSorted(kICAP_PIXELFLAVOR_Texts) &&
                  isSorted(kICAP_PIXELTYPE_Texts) && isSorted(kICAP_PLANARCHUNKY_Texts) &&
                  isSorted(kICAP_SUPPORTEDBARCODETYPES_Texts) && isSorted(kICAP_UNITS_Texts) &&
                  isSorted(kICAP_XFERMECH_Texts) && isSorted(kTWEI_FILESYSTEM_Texts) &&
                  isSorted(kICAP_SUPPORTEDSIZES_Texts) && isSorted(kICAP_IMAGEFILEFORMAT_Extensions),
              "text tables sorted by value");

} // namespace

char* nextTempBuffer()
{
    ++g_nTempBufferIndex;
    if (g_nTempBufferIndex >= 3)
        g_nTempBufferIndex = 0;
    char* buffer = g_TempBuffers[g_nTempBufferIndex];
    buffer[0] = '\0';
    return buffer;
}

int SSNPRINTF(char* buffer, std::size_t size, std::size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = formatInto(buffer, size, count, format, args);
    va_end(args);
    return written;
}

const char* convertCAP_toString(TW_UINT16 cap)
{
    if (const char* name = findName(kCapabilityNames, cap))
        return name;
    if (cap > CAP_CUSTOMBASE)
        return formatInPool("Custom CAP 0x:%04X", unsigned{cap});
    return formatInPool("Unknown CAP 0x:%04X", unsigned{cap});
}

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
        return formatInPool("DataArgumentType 0x:%04X", unsigned{conType});
    }
}

const char* convertExtImageInfoName_toString(TW_INT32 infoId)
{
    if (infoId >= 0)
        if (const char* name = findName(kExtImageInfoNames, static_cast<unsigned>(infoId)))
            return name;
    return formatInPool("ExtImageInfo ID 0x:%04X", static_cast<unsigned>(infoId));
}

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

const char* convertICAP_JPEGQUALITY_toString(TW_UINT16 value)
{
    return formatInPool("%d", int{value});
}

const char* convertConditionCode_toString(TW_UINT16 value)
{
    if (const char* text = findName(kConditionCodeNames, value))
        return text;
    return formatInPool("ConditionCode 0x:%04X", unsigned{value});
}

const char* convertDataArgType_toString(TW_UINT16 value)
{
    if (const char* text = findName(kDataArgTypeNames, value))
        return text;
    return formatInPool("DataArgumentType 0x:%04X", unsigned{value});
}

const char* convertDataGroup_toString(TW_UINT16 value)
{
    if (const char* text = findName(kDataGroupNames, value))
        return text;
    return formatInPool("DataGroup 0x:%04X", unsigned{value});
}

const char* convertMessage_toString(TW_UINT16 value)
{
    if (const char* text = findName(kMessageNames, value))
        return text;
    return formatInPool("Message 0x:%04X", unsigned{value});
}

const char* convertReturnCode_toString(TW_UINT16 value)
{
    if (const char* text = findName(kReturnCodeNames, value))
        return text;
    return formatInPool("ReturnCode 0x:%04X", unsigned{value});
}

const char* convertTWTY_toString(TW_UINT16 value)
{
    if (const char* text = findName(kItemTypeNames, value))
        return text;
    return formatInPool("Unknown TWTY 0x:%04X", unsigned{value});
}

const char* convertTWEI_BARCODEROTATION_toString(TW_UINT16 value)
{
    if (const char* text = findName(kBarcodeRotationNames, value))
        return text;
    return formatInPool("Unknown TWBCOR 0x:%04X", unsigned{value});
}

const char* convertTWEI_DESKEWSTATUS_toString(TW_UINT16 value)
{
    if (const char* text = findName(kDeskewStatusNames, value))
        return text;
    return formatInPool("Unknown TWDSK 0x:%04X", unsigned{value});
}

const char* convertTWEI_MAGTYPE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kMagTypeNames, value))
        return text;
    return formatInPool("Unknown TWMD 0x:%04X", unsigned{value});
}

const char* convertTWEI_PAGESIDE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kPageSideNames, value))
        return text;
    return formatInPool("Unknown TWCS 0x:%04X", unsigned{value});
}

const char* convertTWEI_PATCHCODE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kPatchCodeNames, value))
        return text;
    return formatInPool("Unknown TWPCH 0x:%04X", unsigned{value});
}

const char* convertCAP_ALARMS_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_ALARMS_Texts, value))
        return text;
    return formatInPool("Unknown TWAL 0x:%04X", unsigned{value});
}

const char* convertCAP_CAMERASIDE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_CAMERASIDE_Texts, value))
        return text;
    return formatInPool("Unknown TWCS 0x:%04X", unsigned{value});
}

const char* convertCAP_CLEARBUFFERS_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_CLEARBUFFERS_Texts, value))
        return text;
    return formatInPool("Unknown TWCB 0x:%04X", unsigned{value});
}

const char* convertCAP_DEVICEEVENT_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_DEVICEEVENT_Texts, value))
        return text;
    return formatInPool("Unknown TWDE 0x:%04X", unsigned{value});
}

const char* convertCAP_DUPLEX_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_DUPLEX_Texts, value))
        return text;
    return formatInPool("Unknown TWDX 0x:%04X", unsigned{value});
}

const char* convertCAP_FEEDERALIGNMENT_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_FEEDERALIGNMENT_Texts, value))
        return text;
    return formatInPool("Unknown TWFA 0x:%04X", unsigned{value});
}

const char* convertCAP_FEEDERORDER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_FEEDERORDER_Texts, value))
        return text;
    return formatInPool("Unknown TWFO 0x:%04X", unsigned{value});
}

const char* convertCAP_FEEDERPOCKET_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_FEEDERPOCKET_Texts, value))
        return text;
    return formatInPool("Unknown TWFP 0x:%04X", unsigned{value});
}

const char* convertCAP_JOBCONTROL_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_JOBCONTROL_Texts, value))
        return text;
    return formatInPool("Unknown TWJC 0x:%04X", unsigned{value});
}

const char* convertCAP_POWERSUPPLY_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_POWERSUPPLY_Texts, value))
        return text;
    return formatInPool("Unknown TWPS 0x:%04X", unsigned{value});
}

const char* convertCAP_PRINTERMODE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_PRINTERMODE_Texts, value))
        return text;
    return formatInPool("Unknown TWPM 0x:%04X", unsigned{value});
}

const char* convertCAP_PRINTER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_PRINTER_Texts, value))
        return text;
    return formatInPool("Unknown TWPR 0x:%04X", unsigned{value});
}

const char* convertCAP_SEGMENTED_toString(TW_UINT16 value)
{
    if (const char* text = findName(kCAP_SEGMENTED_Texts, value))
        return text;
    return formatInPool("Unknown TWSG 0x:%04X", unsigned{value});
}

const char* convertICAP_AUTODISCARDBLANKPAGES_toString(TW_UINT16 value)
{
    return formatInPool("Unknown TWBP 0x:%04X", unsigned{value});
}

const char* convertICAP_AUTOSIZE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_AUTOSIZE_Texts, value))
        return text;
    return formatInPool("Unknown TWAS 0x:%04X", unsigned{value});
}

const char* convertICAP_BARCODESEARCHMODE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_BARCODESEARCHMODE_Texts, value))
        return text;
    return formatInPool("Unknown TWBD 0x:%04X", unsigned{value});
}

const char* convertICAP_BITDEPTHREDUCTION_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_BITDEPTHREDUCTION_Texts, value))
        return text;
    return formatInPool("Unknown TWBR 0x:%04X", unsigned{value});
}

const char* convertICAP_BITORDER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_BITORDER_Texts, value))
        return text;
    return formatInPool("Unknown TWBO 0x:%04X", unsigned{value});
}

const char* convertICAP_COMPRESSION_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_COMPRESSION_Texts, value))
        return text;
    return formatInPool("Unknown TWCP 0x:%04X", unsigned{value});
}

const char* convertICAP_FEEDERTYPE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_FEEDERTYPE_Texts, value))
        return text;
    return formatInPool("Unknown TWFE 0x:%04X", unsigned{value});
}

const char* convertICAP_FILTER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_FILTER_Texts, value))
        return text;
    return formatInPool("Unknown TWFT 0x:%04X", unsigned{value});
}

const char* convertICAP_FLASHUSED2_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_FLASHUSED2_Texts, value))
        return text;
    return formatInPool("Unknown TWFL 0x:%04X", unsigned{value});
}

const char* convertICAP_FLIPROTATION_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_FLIPROTATION_Texts, value))
        return text;
    return formatInPool("Unknown TWFR 0x:%04X", unsigned{value});
}

const char* convertICAP_ICCPROFILE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_ICCPROFILE_Texts, value))
        return text;
    return formatInPool("Unknown TWIC 0x:%04X", unsigned{value});
}

const char* convertICAP_IMAGEFILEFORMAT_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_IMAGEFILEFORMAT_Texts, value))
        return text;
    return formatInPool("Unknown TWFF 0x:%04X", unsigned{value});
}

const char* convertICAP_IMAGEFILTER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_IMAGEFILTER_Texts, value))
        return text;
    return formatInPool("Unknown TWIF 0x:%04X", unsigned{value});
}

const char* convertICAP_IMAGEMERGE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_IMAGEMERGE_Texts, value))
        return text;
    return formatInPool("Unknown TWIM 0x:%04X", unsigned{value});
}

const char* convertICAP_LIGHTPATH_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_LIGHTPATH_Texts, value))
        return text;
    return formatInPool("Unknown TWLP 0x:%04X", unsigned{value});
}

const char* convertICAP_LIGHTSOURCE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_LIGHTSOURCE_Texts, value))
        return text;
    return formatInPool("Unknown TWLS 0x:%04X", unsigned{value});
}

const char* convertICAP_NOISEFILTER_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_NOISEFILTER_Texts, value))
        return text;
    return formatInPool("Unknown TWNF 0x:%04X", unsigned{value});
}

const char* convertICAP_ORIENTATION_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_ORIENTATION_Texts, value))
        return text;
    return formatInPool("Unknown TWOR 0x:%04X", unsigned{value});
}

const char* convertICAP_OVERSCAN_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_OVERSCAN_Texts, value))
        return text;
    return formatInPool("Unknown TWOV 0x:%04X", unsigned{value});
}

const char* convertICAP_PIXELFLAVOR_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_PIXELFLAVOR_Texts, value))
        return text;
    return formatInPool("Unknown TWPF 0x:%04X", unsigned{value});
}

const char* convertICAP_PIXELTYPE_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_PIXELTYPE_Texts, value))
        return text;
    return formatInPool("Unknown TWPT 0x:%04X", unsigned{value});
}

const char* convertICAP_PLANARCHUNKY_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_PLANARCHUNKY_Texts, value))
        return text;
    return formatInPool("Unknown TWPC 0x:%04X", unsigned{value});
}

const char* convertICAP_SUPPORTEDBARCODETYPES_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_SUPPORTEDBARCODETYPES_Texts, value))
        return text;
    return formatInPool("Unknown TWBT 0x:%04X", unsigned{value});
}

const char* convertICAP_UNITS_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_UNITS_Texts, value))
        return text;
    return formatInPool("Unknown TWUN 0x:%04X", unsigned{value});
}

const char* convertICAP_XFERMECH_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_XFERMECH_Texts, value))
        return text;
    return formatInPool("Unknown TWSX 0x:%04X", unsigned{value});
}

const char* convertTWEI_FILESYSTEM_toString(TW_UINT16 value)
{
    if (const char* text = findName(kTWEI_FILESYSTEM_Texts, value))
        return text;
    return formatInPool("Unknown TWFY 0x:%04X", unsigned{value});
}

const char* convertICAP_SUPPORTEDSIZES_toString(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_SUPPORTEDSIZES_Texts, value))
        return text;
    return formatInPool("Unknown TWSS 0x:%04X", unsigned{value});
}

const char* convertICAP_IMAGEFILEFORMAT_toExt(TW_UINT16 value)
{
    if (const char* text = findName(kICAP_IMAGEFILEFORMAT_Extensions, value))
        return text;
    return formatInPool(".0x:%04X", unsigned{value});
}
