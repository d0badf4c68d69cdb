// Texts of typed TWAIN values for the log: one capability item, one item or a whole entry of
// extended image information, and a query-support mask.
#pragma once

#include "twain/twain.h"

// The texts follow the rules of ValueToText.h: a constant text, or a text in one of the three pool
// buffers that stays valid until three more pool texts have been taken. Never freed by the caller.
// Application's thread only, like the pool.

// One item of a capability. The item type decides first (integers of 16 bits, booleans, fixed-point
// values, frames and texts up to TWTY_STR255 print as such); every other type goes by the
// capability: the TWAIN name of the value where the capability has names, "0x%04X" for a value
// without one, "Un-recognized Capability 0x%04X" for a capability without names. `pItem` points
// to one whole item of `itemType` (at least 16 bits for a type that TWAIN does not define); a text
// is never read past the item's size.
const char* CapabilityValueToString(TW_UINT16 cap, TW_UINT16 itemType, const void* pItem);

// The TWAIN name of an ICAP_IMAGEFILEFORMAT value.
const char* convertFileFormat_toString(TW_UINT16 format);

// One item of a capability as the source holds it (32 bits). Capabilities with a descriptive text
// function in ValueToText.h use it; any other goes by its item type, with an empty text for the
// types that are not integers or booleans.
const char* convertCAP_Item_toString(TW_UINT16 cap, TW_UINT32 item, TW_UINT16 itemType);

// The name of one value of extended image information, or null when the identifier's values have
// no names.
const char* convertEI_Item_toString(TW_UINT16 infoId, TW_UINT32 item);

// One entry of extended image information: its failure, or its items. Items that do not fit in the
// entry's Item field are read through the handle it holds, never past the handle's block where
// the memory functions tell its size.
const char* convertExtImageInfoItem_toString(const TW_INFO& info);

// The names of the TWQC_ bits set in the mask, joined by "|"; "NONE" when none is set.
const char* convertQuerySupport_toString(TW_UINT32 querySupport);
