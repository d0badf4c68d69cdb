// Texts of TWAIN values for the log: names of identifiers and codes, descriptions of capability
// values, and the small pool of rotating buffers that holds the texts of unnamed values.
#pragma once

#include "twain/twain.h"

#include <cstddef>

// Every function returns a text that the caller must neither free nor change. A named value gives
// a constant text; any other value is formatted into the next of three pool buffers, which stays
// valid until three more pool texts have been taken: log it at once. The pool is unguarded and
// belongs to the application's thread, the only thread that calls these functions.

constexpr std::size_t kTempBufferSize = 1024;

// The next pool buffer (1024 bytes), its first byte cleared.
char* nextTempBuffer();

// Formats at most `count` characters, and never more than `size` bytes with the terminator, into
// `buffer`. Returns the characters written, or -1 when formatting fails or the text had to be cut
// (the cut text is still terminated).
int SSNPRINTF(char* buffer, std::size_t size, std::size_t count, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Identifier names as TWAIN spells them.
const char* convertCAP_toString(TW_UINT16 cap);
// The name that convertCAP_toString gives a named capability; null for any other, without
// touching the pool.
const char* findCapabilityName(TW_UINT16 cap);
const char* convertConditionCode_toString(TW_UINT16 code);
const char* convertContainerType_toString(TW_UINT16 conType);
const char* convertDataArgType_toString(TW_UINT16 dat);
const char* convertDataGroup_toString(TW_UINT16 dg);
const char* convertMessage_toString(TW_UINT16 msg);
const char* convertReturnCode_toString(TW_UINT16 rc);
const char* convertTWTY_toString(TW_UINT16 itemType);
const char* convertExtImageInfoName_toString(TW_INT32 infoId);
const char* convertEOJ_toString(TW_UINT16 eoj);
const char* convertFileType_toString(TW_UINT16 fileType);
const char* convertTWEI_BARCODEROTATION_toString(TW_UINT16 value);
const char* convertTWEI_DESKEWSTATUS_toString(TW_UINT16 value);
const char* convertTWEI_MAGTYPE_toString(TW_UINT16 value);
const char* convertTWEI_PAGESIDE_toString(TW_UINT16 value);
const char* convertTWEI_PATCHCODE_toString(TW_UINT16 value);

// Three-letter file extension of an ICAP_IMAGEFILEFORMAT value ("bin" for any unknown format);
// never uses the pool.
const char* convertFileFmt_toExtension(TW_UINT16 format);

// Descriptions of the values of one capability.
const char* convertCAP_ALARMS_toString(TW_UINT16 value);
const char* convertCAP_CAMERASIDE_toString(TW_UINT16 value);
const char* convertCAP_CLEARBUFFERS_toString(TW_UINT16 value);
const char* convertCAP_DEVICEEVENT_toString(TW_UINT16 value);
const char* convertCAP_DUPLEX_toString(TW_UINT16 value);
const char* convertCAP_FEEDERALIGNMENT_toString(TW_UINT16 value);
const char* convertCAP_FEEDERORDER_toString(TW_UINT16 value);
const char* convertCAP_FEEDERPOCKET_toString(TW_UINT16 value);
const char* convertCAP_JOBCONTROL_toString(TW_UINT16 value);
const char* convertCAP_POWERSUPPLY_toString(TW_UINT16 value);
const char* convertCAP_PRINTERMODE_toString(TW_UINT16 value);
const char* convertCAP_PRINTER_toString(TW_UINT16 value);
const char* convertCAP_SEGMENTED_toString(TW_UINT16 value);
const char* convertICAP_AUTODISCARDBLANKPAGES_toString(TW_UINT16 value);
const char* convertICAP_AUTOSIZE_toString(TW_UINT16 value);
const char* convertICAP_BARCODESEARCHMODE_toString(TW_UINT16 value);
const char* convertICAP_BITDEPTHREDUCTION_toString(TW_UINT16 value);
const char* convertICAP_BITORDER_toString(TW_UINT16 value);
const char* convertICAP_COMPRESSION_toString(TW_UINT16 value);
const char* convertICAP_FEEDERTYPE_toString(TW_UINT16 value);
const char* convertICAP_FILTER_toString(TW_UINT16 value);
const char* convertICAP_FLASHUSED2_toString(TW_UINT16 value);
const char* convertICAP_FLIPROTATION_toString(TW_UINT16 value);
const char* convertICAP_ICCPROFILE_toString(TW_UINT16 value);
const char* convertICAP_IMAGEFILEFORMAT_toString(TW_UINT16 value);
const char* convertICAP_IMAGEFILTER_toString(TW_UINT16 value);
const char* convertICAP_IMAGEMERGE_toString(TW_UINT16 value);
const char* convertICAP_LIGHTPATH_toString(TW_UINT16 value);
const char* convertICAP_LIGHTSOURCE_toString(TW_UINT16 value);
const char* convertICAP_NOISEFILTER_toString(TW_UINT16 value);
const char* convertICAP_ORIENTATION_toString(TW_UINT16 value);
const char* convertICAP_OVERSCAN_toString(TW_UINT16 value);
const char* convertICAP_PIXELFLAVOR_toString(TW_UINT16 value);
const char* convertICAP_PIXELTYPE_toString(TW_UINT16 value);
const char* convertICAP_PLANARCHUNKY_toString(TW_UINT16 value);
const char* convertICAP_SUPPORTEDBARCODETYPES_toString(TW_UINT16 value);
const char* convertICAP_UNITS_toString(TW_UINT16 value);
const char* convertICAP_XFERMECH_toString(TW_UINT16 value);
const char* convertTWEI_FILESYSTEM_toString(TW_UINT16 value);
const char* convertICAP_SUPPORTEDSIZES_toString(TW_UINT16 value);
const char* convertICAP_IMAGEFILEFORMAT_toExt(TW_UINT16 value);
const char* convertICAP_JPEGQUALITY_toString(TW_UINT16 value);
