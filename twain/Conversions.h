// Fixed-point and unit conversions, readers of single items of an application's capability
// container, and the byte size of an item type.
#pragma once

#include "twain/twain.h"

#include <string>

// Unit code of our own for lengths kept in thousandths of an inch (stored frames); it lies outside
// the TWUN_ codes so it can never be negotiated by mistake.
constexpr int kUnitThousandthsOfInch = 0x8000;

// One step of a TW_FIX32: values closer than this are the same TW_FIX32 value.
constexpr double kFix32Step = 1.0 / 65536.0;

// How far a value may drift when an application reads it in its unit and sends it back: the unit
// conversion on the way in multiplies the TW_FIX32 rounding of the way out by up to 1440 (twips
// per inch), and the floats in between add a few roundings more. One TW_FIX32 step in twips,
// brought to inches, covers both for every value a TW_FIX32 can hold.
constexpr double kUnitRoundTripTolerance = 1440.0 / 65536.0;

float FIX32ToFloat(const TW_FIX32& fix32);

// Rounds to the nearest 1/65536, ties away from zero. Values beyond the TW_FIX32 range saturate to
// its ends (-32768 and 32767 + 65535/65536); NaN gives 0.
TW_FIX32 FloatToFIX32(float value);

// Converts a length (or, swapped, a resolution) between TWUN_ units and kUnitThousandthsOfInch.
// The resolution is in pixels per inch and used only for TWUN_PIXELS; at resolution 0 a length in
// pixels is taken as inches and a length in inches becomes 0 pixels. Unknown codes count as inches.
float ConvertUnits(float value, int fromUnits, int toUnits, float resolution);
TW_FIX32 ConvertUnits(TW_FIX32 value, int fromUnits, int toUnits, float resolution);
TW_FRAME ConvertUnits(TW_FRAME value, int fromUnits, int toUnits, float xResolution, float yResolution);

// Item `position` of an application's array or enumeration. False for another container type, a
// position outside the list, or an item type the overload does not take: the integer form takes
// TWTY_INT8 to TWTY_BOOL (the signed types sign-extended), the text form TWTY_STR32 to TWTY_STR255.
bool GetItem(TW_CAPABILITY* pCap, unsigned position, unsigned& value);
bool GetItem(TW_CAPABILITY* pCap, unsigned position, TW_FIX32& value);
bool GetItem(TW_CAPABILITY* pCap, unsigned position, TW_FRAME& value);
bool GetItem(TW_CAPABILITY* pCap, unsigned position, std::string& value);

// The current value of an application's one-value or enumeration (and, for the integer and
// fixed-point forms, range). A one-value's integer item is taken as its whole 32 bits.
bool getCurrent(TW_CAPABILITY* pCap, unsigned& value);
bool getCurrent(TW_CAPABILITY* pCap, TW_FIX32& value);
bool getCurrent(TW_CAPABILITY* pCap, TW_FRAME& value);
bool getCurrent(TW_CAPABILITY* pCap, std::string& value);

// Bytes of one item of the type in a container; 0 for an unknown type.
int getTWTYsize(TW_UINT16 itemType);

// Most characters a text item of the type holds before its terminator (32, 64, 128 or 255);
// 0 for a type that is not one of the four text types.
unsigned getTWTYTextLength(TW_UINT16 itemType);
