// Texts of typed TWAIN values for the log.
#include "twain/TypedValueFormatters.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "twain/ValueToText.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

struct NamedValue
{
    unsigned value;
    const char* text;
};

template <std::size_t N> constexpr bool isSorted(const NamedValue (&table)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (table[i - 1].value >= table[i].value)
            return false;
    return true;
}

const char* findName(const NamedValue* table, std::size_t count, unsigned value)
{
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high)
    {
        const std::size_t mid = low + (high - low) / 2;
        if (table[mid].value < value)
            low = mid + 1;
        else
            high = mid;
    }
    return low < count && table[low].value == value ? table[low].text : nullptr;
}

// Formats into the next pool buffer.
template <typename... Args> const char* poolText(const char* format, Args... args)
{
    char* buffer = nextTempBuffer();
    SSNPRINTF(buffer, kTempBufferSize, kTempBufferSize, format, args...);
    return buffer;
}

// The TWAIN names of the values of each capability, sorted by value.
constexpr NamedValue kCompressionNames[] = {
    {0x0000, "TWCP_NONE"},        {0x0001, "TWCP_PACKBITS"}, {0x0002, "TWCP_GROUP31D"},
    {0x0003, "TWCP_GROUP31DEOL"}, {0x0004, "TWCP_GROUP32D"}, {0x0005, "TWCP_GROUP4"},
    {0x0006, "TWCP_JPEG"},        {0x0007, "TWCP_LZW"},      {0x0008, "TWCP_JBIG"},
    {0x0009, "TWCP_PNG"},         {0x000A, "TWCP_RLE4"},     {0x000B, "TWCP_RLE8"},
    {0x000C, "TWCP_BITFIELDS"},
};

constexpr NamedValue kPixelTypeNames[] = {
    {0x0000, "TWPT_BW"},       {0x0001, "TWPT_GRAY"}, {0x0002, "TWPT_RGB"},  {0x0003, "TWPT_PALETTE"},
    {0x0004, "TWPT_CMY"},      {0x0005, "TWPT_CMYK"}, {0x0006, "TWPT_YUV"},  {0x0007, "TWPT_YUVK"},
    {0x0008, "TWPT_CIEXYZ"},   {0x0009, "TWPT_LAB"},  {0x000A, "TWPT_SRGB"}, {0x000B, "TWPT_SCRGB"},
    {0x0010, "TWPT_INFRARED"},
};

constexpr NamedValue kUnitNames[] = {
    {0x0000, "TWUN_INCHES"},      {0x0001, "TWUN_CENTIMETERS"}, {0x0002, "TWUN_PICAS"},
    {0x0003, "TWUN_POINTS"},      {0x0004, "TWUN_TWIPS"},       {0x0005, "TWUN_PIXELS"},
    {0x0006, "TWUN_MILLIMETERS"},
};

constexpr NamedValue kDuplexNames[] = {
    {0x0000, "TWDX_NONE"},
    {0x0001, "TWDX_1PASSDUPLEX"},
    {0x0002, "TWDX_2PASSDUPLEX"},
};

constexpr NamedValue kJobControlNames[] = {
    {0x0000, "TWJC_NONE"}, {0x0001, "TWJC_JSIC"}, {0x0002, "TWJC_JSIS"},
    {0x0003, "TWJC_JSXC"}, {0x0004, "TWJC_JSXS"},
};

constexpr NamedValue kAlarmNames[] = {
    {0x0000, "TWAL_ALARM"},     {0x0001, "TWAL_FEEDERERROR"}, {0x0002, "TWAL_FEEDERWARNING"},
    {0x0003, "TWAL_BARCODE"},   {0x0004, "TWAL_DOUBLEFEED"},  {0x0005, "TWAL_JAM"},
    {0x0006, "TWAL_PATCHCODE"}, {0x0007, "TWAL_POWER"},       {0x0008, "TWAL_SKEW"},
};

constexpr NamedValue kClearBufferNames[] = {
    {0x0000, "TWCB_AUTO"},
    {0x0001, "TWCB_CLEAR"},
    {0x0002, "TWCB_NOCLEAR"},
};

constexpr NamedValue kPowerSupplyNames[] = {
    {0x0000, "TWPS_EXTERNAL"},
    {0x0001, "TWPS_BATTERY"},
};

constexpr NamedValue kDeviceEventNames[] = {
    {0x0000, "TWDE_CHECKAUTOMATICCAPTURE"}, {0x0001, "TWDE_CHECKBATTERY"},
    {0x0002, "TWDE_CHECKDEVICEONLINE"},     {0x0003, "TWDE_CHECKFLASH"},
    {0x0004, "TWDE_CHECKPOWERSUPPLY"},      {0x0005, "TWDE_CHECKRESOLUTION"},
    {0x0006, "TWDE_DEVICEADDED"},           {0x0007, "TWDE_DEVICEOFFLINE"},
    {0x0008, "TWDE_DEVICEREADY"},           {0x0009, "TWDE_DEVICEREMOVED"},
    {0x000A, "TWDE_IMAGECAPTURED"},         {0x000B, "TWDE_IMAGEDELETED"},
    {0x000C, "TWDE_PAPERDOUBLEFEED"},       {0x000D, "TWDE_PAPERJAM"},
    {0x000E, "TWDE_LAMPFAILURE"},           {0x000F, "TWDE_POWERSAVE"},
    {0x0010, "TWDE_POWERSAVENOTIFY"},       {0x8000, "TWDE_CUSTOMEVENTS"},
};

constexpr NamedValue kPrinterNames[] = {
    {0x0000, "TWPR_IMPRINTERTOPBEFORE"},    {0x0001, "TWPR_IMPRINTERTOPAFTER"},
    {0x0002, "TWPR_IMPRINTERBOTTOMBEFORE"}, {0x0003, "TWPR_IMPRINTERBOTTOMAFTER"},
    {0x0004, "TWPR_ENDORSERTOPBEFORE"},     {0x0005, "TWPR_ENDORSERTOPAFTER"},
    {0x0006, "TWPR_ENDORSERBOTTOMBEFORE"},  {0x0007, "TWPR_ENDORSERBOTTOMAFTER"},
};

constexpr NamedValue kPrinterModeNames[] = {
    {0x0000, "TWPM_SINGLESTRING"},
    {0x0001, "TWPM_MULTISTRING"},
    {0x0002, "TWPM_COMPOUNDSTRING"},
};

constexpr NamedValue kLanguageNames[] = {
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

constexpr NamedValue kFeederAlignmentNames[] = {
    {0x0000, "TWFA_NONE"},
    {0x0001, "TWFA_LEFT"},
    {0x0002, "TWFA_CENTER"},
    {0x0003, "TWFA_RIGHT"},
};

constexpr NamedValue kFeederOrderNames[] = {
    {0x0000, "TWFO_FIRSTPAGEFIRST"},
    {0x0001, "TWFO_LASTPAGEFIRST"},
};

constexpr NamedValue kCameraSideNames[] = {
    {0x0000, "TWCS_BOTH"},
    {0x0001, "TWCS_TOP"},
    {0x0002, "TWCS_BOTTOM"},
};

constexpr NamedValue kSegmentedNames[] = {
    {0x0000, "TWSG_NONE"},
    {0x0001, "TWSG_AUTO"},
};

constexpr NamedValue kFeederPocketNames[] = {
    {0x0000, "TWFP_POCKETERROR"}, {0x0001, "TWFP_POCKET1"},  {0x0002, "TWFP_POCKET2"},
    {0x0003, "TWFP_POCKET3"},     {0x0004, "TWFP_POCKET4"},  {0x0005, "TWFP_POCKET5"},
    {0x0006, "TWFP_POCKET6"},     {0x0007, "TWFP_POCKET7"},  {0x0008, "TWFP_POCKET8"},
    {0x0009, "TWFP_POCKET9"},     {0x000A, "TWFP_POCKET10"}, {0x000B, "TWFP_POCKET11"},
    {0x000C, "TWFP_POCKET12"},    {0x000D, "TWFP_POCKET13"}, {0x000E, "TWFP_POCKET14"},
    {0x000F, "TWFP_POCKET15"},    {0x0010, "TWFP_POCKET16"},
};

constexpr NamedValue kFilterNames[] = {
    {0x0000, "TWFT_RED"},     {0x0001, "TWFT_GREEN"},  {0x0002, "TWFT_BLUE"},
    {0x0003, "TWFT_NONE"},    {0x0004, "TWFT_WHITE"},  {0x0005, "TWFT_CYAN"},
    {0x0006, "TWFT_MAGENTA"}, {0x0007, "TWFT_YELLOW"}, {0x0008, "TWFT_BLACK"},
};

constexpr NamedValue kFileFormatNames[] = {
    {0x0000, "TWFF_TIFF"},  {0x0001, "TWFF_PICT"}, {0x0002, "TWFF_BMP"},       {0x0003, "TWFF_XBM"},
    {0x0004, "TWFF_JFIF"},  {0x0005, "TWFF_FPX"},  {0x0006, "TWFF_TIFFMULTI"}, {0x0007, "TWFF_PNG"},
    {0x0008, "TWFF_SPIFF"}, {0x0009, "TWFF_EXIF"}, {0x000A, "TWFF_PDF"},       {0x000B, "TWFF_JP2"},
    {0x000C, "TWFF_JPN"},   {0x000D, "TWFF_JPX"},  {0x000E, "TWFF_DEJAVU"},    {0x000F, "TWFF_PDFA"},
    {0x0010, "TWFF_PDFA2"},
};

constexpr NamedValue kLightSourceNames[] = {
    {0x0000, "TWLS_RED"},   {0x0001, "TWLS_GREEN"}, {0x0002, "TWLS_BLUE"}, {0x0003, "TWLS_NONE"},
    {0x0004, "TWLS_WHITE"}, {0x0005, "TWLS_UV"},    {0x0006, "TWLS_IR"},
};

constexpr NamedValue kBitOrderNames[] = {
    {0x0000, "TWBO_LSBFIRST"},
    {0x0001, "TWBO_MSBFIRST"},
};

constexpr NamedValue kLightPathNames[] = {
    {0x0000, "TWLP_REFLECTIVE"},
    {0x0001, "TWLP_TRANSMISSIVE"},
};

constexpr NamedValue kPixelFlavorNames[] = {
    {0x0000, "TWPF_CHOCOLATE"},
    {0x0001, "TWPF_VANILLA"},
};

constexpr NamedValue kPlanarChunkyNames[] = {
    {0x0000, "TWPC_CHUNKY"},
    {0x0001, "TWPC_PLANAR"},
};

constexpr NamedValue kPaperSizeNames[] = {
    {0x0000, "TWSS_NONE"},        {0x0001, "TWSS_A4"},           {0x0002, "TWSS_JISB5"},
    {0x0003, "TWSS_USLETTER"},    {0x0004, "TWSS_USLEGAL"},      {0x0005, "TWSS_A5"},
    {0x0006, "TWSS_ISOB4"},       {0x0007, "TWSS_ISOB6"},        {0x0009, "TWSS_USLEDGER"},
    {0x000A, "TWSS_USEXECUTIVE"}, {0x000B, "TWSS_A3"},           {0x000C, "TWSS_ISOB3"},
    {0x000D, "TWSS_A6"},          {0x000E, "TWSS_C4"},           {0x000F, "TWSS_C5"},
    {0x0010, "TWSS_C6"},          {0x0011, "TWSS_4A0"},          {0x0012, "TWSS_2A0"},
    {0x0013, "TWSS_A0"},          {0x0014, "TWSS_A1"},           {0x0015, "TWSS_A2"},
    {0x0016, "TWSS_A7"},          {0x0017, "TWSS_A8"},           {0x0018, "TWSS_A9"},
    {0x0019, "TWSS_A10"},         {0x001A, "TWSS_ISOB0"},        {0x001B, "TWSS_ISOB1"},
    {0x001C, "TWSS_ISOB2"},       {0x001D, "TWSS_ISOB5"},        {0x001E, "TWSS_ISOB7"},
    {0x001F, "TWSS_ISOB8"},       {0x0020, "TWSS_ISOB9"},        {0x0021, "TWSS_ISOB10"},
    {0x0022, "TWSS_JISB0"},       {0x0023, "TWSS_JISB1"},        {0x0024, "TWSS_JISB2"},
    {0x0025, "TWSS_JISB3"},       {0x0026, "TWSS_JISB4"},        {0x0027, "TWSS_JISB6"},
    {0x0028, "TWSS_JISB7"},       {0x0029, "TWSS_JISB8"},        {0x002A, "TWSS_JISB9"},
    {0x002B, "TWSS_JISB10"},      {0x002C, "TWSS_C0"},           {0x002D, "TWSS_C1"},
    {0x002E, "TWSS_C2"},          {0x002F, "TWSS_C3"},           {0x0030, "TWSS_C7"},
    {0x0031, "TWSS_C8"},          {0x0032, "TWSS_C9"},           {0x0033, "TWSS_C10"},
    {0x0034, "TWSS_USSTATEMENT"}, {0x0035, "TWSS_BUSINESSCARD"}, {0x0036, "TWSS_MAXSIZE"},
};

constexpr NamedValue kBitDepthReductionNames[] = {
    {0x0000, "TWBR_THRESHOLD"},
    {0x0001, "TWBR_HALFTONE"},
    {0x0002, "TWBR_CUSTHALFTONE"},
    {0x0003, "TWBR_DIFFUSION"},
};

constexpr NamedValue kFlipRotationNames[] = {
    {0x0000, "TWFR_BOOK"},
    {0x0001, "TWFR_FANFOLD"},
};

constexpr NamedValue kBarcodeTypeNames[] = {
    {0x0000, "TWBT_3OF9"},
    {0x0001, "TWBT_2OF5INTERLEAVED"},
    {0x0002, "TWBT_2OF5NONINTERLEAVED"},
    {0x0003, "TWBT_CODE93"},
    {0x0004, "TWBT_CODE128"},
    {0x0005, "TWBT_UCC128"},
    {0x0006, "TWBT_CODABAR"},
    {0x0007, "TWBT_UPCA"},
    {0x0008, "TWBT_UPCE"},
    {0x0009, "TWBT_EAN8"},
    {0x000A, "TWBT_EAN13"},
    {0x000B, "TWBT_POSTNET"},
    {0x000C, "TWBT_PDF417"},
    {0x000D, "TWBT_2OF5INDUSTRIAL"},
    {0x000E, "TWBT_2OF5MATRIX"},
    {0x000F, "TWBT_2OF5DATALOGIC"},
    {0x0010, "TWBT_2OF5IATA"},
    {0x0011, "TWBT_3OF9FULLASCII"},
    {0x0012, "TWBT_CODABARWITHSTARTSTOP"},
    {0x0013, "TWBT_MAXICODE"},
};

constexpr NamedValue kBarcodeSearchModeNames[] = {
    {0x0000, "TWBD_HORZ"},
    {0x0001, "TWBD_VERT"},
    {0x0002, "TWBD_HORZVERT"},
    {0x0003, "TWBD_VERTHORZ"},
};

constexpr NamedValue kFlashUsedNames[] = {
    {0x0000, "TWFL_NONE"}, {0x0001, "TWFL_OFF"},    {0x0002, "TWFL_ON"},
    {0x0003, "TWFL_AUTO"}, {0x0004, "TWFL_REDEYE"},
};

constexpr NamedValue kImageFilterNames[] = {
    {0x0000, "TWIF_NONE"},     {0x0001, "TWIF_AUTO"},     {0x0002, "TWIF_LOWPASS"},
    {0x0003, "TWIF_BANDPASS"}, {0x0004, "TWIF_HIGHPASS"},
};

constexpr NamedValue kNoiseFilterNames[] = {
    {0x0000, "TWNF_NONE"},
    {0x0001, "TWNF_AUTO"},
    {0x0002, "TWNF_LONEPIXEL"},
    {0x0003, "TWNF_MAJORITYRULE"},
};

constexpr NamedValue kOverscanNames[] = {
    {0x0000, "TWOV_NONE"},      {0x0001, "TWOV_AUTO"}, {0x0002, "TWOV_TOPBOTTOM"},
    {0x0003, "TWOV_LEFTRIGHT"}, {0x0004, "TWOV_ALL"},
};

constexpr NamedValue kFeederTypeNames[] = {
    {0x0000, "TWFE_GENERAL"},
    {0x0001, "TWFE_PHOTO"},
};

constexpr NamedValue kIccProfileNames[] = {
    {0x0000, "TWIC_NONE"},
    {0x0001, "TWIC_LINK"},
    {0x0002, "TWIC_EMBED"},
};

constexpr NamedValue kAutoSizeNames[] = {
    {0x0000, "TWAS_NONE"},
    {0x0001, "TWAS_AUTO"},
    {0x0002, "TWAS_CURRENT"},
};

constexpr NamedValue kImageMergeNames[] = {
    {0x0000, "TWIM_NONE"},        {0x0001, "TWIM_FRONTONTOP"},   {0x0002, "TWIM_FRONTONBOTTOM"},
    {0x0003, "TWIM_FRONTONLEFT"}, {0x0004, "TWIM_FRONTONRIGHT"},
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

constexpr NamedValue kTransferMechanismNames[] = {
    {0x0000, "TWSX_NATIVE"},
    {0x0001, "TWSX_FILE"},
    {0x0002, "TWSX_MEMORY"},
    {0x0004, "TWSX_MEMFILE"},
};

constexpr NamedValue kOrientationNames[] = {
    {0x0000, "TWOR_PORTRAIT"},    {0x0001, "TWOR_ROT90"}, {0x0002, "TWOR_ROT180"},
    {0x0003, "TWOR_LANDSCAPE"},   {0x0004, "TWOR_AUTO"},  {0x0005, "TWOR_AUTOTEXT"},
    {0x0006, "TWOR_AUTOPICTURE"},
};

// How the values of a capability read, for item types that do not print as themselves.
enum class ValueKind
{
    Named,          // a name of its table
    Text,           // the item is a zero-terminated text
    CapabilityName, // the value is a capability identifier
    Decimal,        // a plain number
    Unnamed,        // a capability whose values have no names
};

struct CapabilityRule
{
    TW_UINT16 cap;
    ValueKind kind;
    const NamedValue* names;
    std::size_t count;
};

template <std::size_t N> constexpr CapabilityRule named(TW_UINT16 cap, const NamedValue (&table)[N])
{
    return {cap, ValueKind::Named, table, N};
}
constexpr CapabilityRule rule(TW_UINT16 cap, ValueKind kind)
{
    return {cap, kind, nullptr, 0};
}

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

static_assert(isSorted(kCompressionNames) && isSorted(kPixelTypeNames) && isSorted(kUnitNames) &&
                  isSorted(kTransferMechanismNames) && isSorted(kDuplexNames) && isSorted(kJobControlNames) &&
                  isSorted(kAlarmNames) && isSorted(kClearBufferNames) && isSorted(kPowerSupplyNames) &&
                  isSorted(kDeviceEventNames) && isSorted(kPrinterNames) && isSorted(kPrinterModeNames) &&
                  isSorted(kLanguageNames) && isSorted(kFeederAlignmentNames) &&
                  isSorted(kFeederOrderNames) && isSorted(kCameraSideNames) && isSorted(kSegmentedNames) &&
                  isSorted(kFeederPocketNames) && isSorted(kFilterNames) && isSorted(kFileFormatNames) &&
                  isSorted(kLightSourceNames) && isSorted(kOrientationNames) && isSorted(kBitOrderNames) &&
                  isSorted(kLightPathNames) && isSorted(kPixelFlavorNames) && isSorted(kPlanarChunkyNames) &&
                  isSorted(kPaperSizeNames) && isSorted(kBitDepthReductionNames) &&
                  isSorted(kFlipRotationNames) && isSorted(kBarcodeTypeNames) &&
                  isSorted(kBarcodeSearchModeNames) && isSorted(kFlashUsedNames) &&
                  isSorted(kImageFilterNames) && isSorted(kNoiseFilterNames) && isSorted(kOverscanNames) &&
                  isSorted(kFeederTypeNames) && isSorted(kIccProfileNames) && isSorted(kAutoSizeNames) &&
                  isSorted(kImageMergeNames) && isSorted(kExtImageInfoNames),
              "names are searched by halving");
static_assert(sizeof kLanguageNames / sizeof kLanguageNames[0] == 114 &&
                  sizeof kPaperSizeNames / sizeof kPaperSizeNames[0] == 54 &&
                  sizeof kExtImageInfoNames / sizeof kExtImageInfoNames[0] == 72,
              "every named language, paper size and extended image information");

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
static_assert(sizeof kDescriptiveTexts / sizeof kDescriptiveTexts[0] == 40,
              "every descriptive text function");

// The first 16 bits of an item as an unsigned value; an 8-bit item is read alone, so that the
// byte after it (the next item of an array) does not leak into the value.
TW_UINT16 low16Of(const TW_UINT8* item, TW_UINT16 itemType)
{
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
    return poolText("%.*s", getTWTYsize(itemType), reinterpret_cast<const char*>(item));
}

// One integer item of its type's width, read little-endian and widened: signed types
// sign-extended.
std::int64_t integerAt(const TW_UINT8* at, TW_UINT16 itemType)
{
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
    const std::size_t itemSize = static_cast<std::size_t>(getTWTYsize(info.ItemType));
    std::size_t used = 0;
    for (std::size_t i = 0; i < info.NumItems && readable(i + 1); ++i)
    {
        const std::int64_t value = integerAt(items + i * itemSize, info.ItemType);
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
    const TW_UINT16 itemType = info.ItemType;
    const TW_HANDLE handle = reinterpret_cast<TW_HANDLE>(info.Item);
    switch (itemType)
    {
    case TWTY_FRAME:
    {
        CContainerBlock block(handle);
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
        while (length > 0 && !block.holds(length))
            --length;
        SSNPRINTF(text, size, size, "%.*s", static_cast<int>(length),
                  reinterpret_cast<const char*>(block.at(0)));
        return;
    }
    case TWTY_HANDLE:
        SSNPRINTF(text, size, size, "Handle 0x:%8X", static_cast<unsigned>(info.Item & 0xFFFFFFFFu));
        return;
    default:
        break;
    }
    if (itemType > TWTY_BOOL)
    {
        SSNPRINTF(text, size, size, "Unsupporetd Type 0x:%04X", unsigned{itemType});
        return;
    }

    const std::size_t bytes = static_cast<std::size_t>(getTWTYsize(itemType)) * info.NumItems;
    if (bytes <= 4)
    {
        // Small lists travel in the Item field itself, one item after another from its first byte.
        const TW_UINTPTR field = info.Item;
        TW_UINT8 items[sizeof field];
        std::memcpy(items, &field, sizeof field);
        appendItems(text, size, info, items, [](std::size_t) { return true; });
        return;
    }
    CContainerBlock block(handle);
    if (!block.isOpen())
        return;
    const std::size_t itemSize = static_cast<std::size_t>(getTWTYsize(itemType));
    appendItems(text, size, info, block.at(0),
                [&block, itemSize](std::size_t n) { return block.holds(n * itemSize); });
}

} // namespace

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
        std::memcpy(&value, item, sizeof value);
        return poolText("%d", int{value});
    }
    case TWTY_BOOL:
    {
        TW_UINT16 value;
        std::memcpy(&value, item, sizeof value);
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
        return textOf(item, itemType);
    default:
        break;
    }

    const CapabilityRule* rule = findRule(cap);
    if (rule == nullptr)
        return poolText("Un-recognized Capability 0x%04X", unsigned{cap});
    if (rule->kind == ValueKind::Text)
        return textOf(item, itemType);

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
        return poolText("%d", int{value});
    default:
        break;
    }
    return poolText("0x%04X", unsigned{value});
}

const char* convertFileFormat_toString(TW_UINT16 format)
{
    return CapabilityValueToString(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, &format);
}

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
        return poolText("%d", static_cast<int>(static_cast<TW_INT32>(item)));
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_UINT32:
        return poolText("%u [0x%x]", unsigned{item}, unsigned{item});
    case TWTY_BOOL:
        return low != 0 ? "True" : "False";
    default:
        return nextTempBuffer();
    }
}

const char* convertEI_Item_toString(TW_UINT16 infoId, TW_UINT32 item)
{
    auto low = static_cast<TW_UINT16>(item & 0xFFFFu);
    switch (infoId)
    {
    case TWEI_BARCODETYPE:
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
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}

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
        names += bit.text;
    }
    if (names.empty())
        return "NONE";
    return poolText("%s", names.c_str());
}
