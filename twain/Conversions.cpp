// Fixed-point and unit conversions, and readers of single items of an application's container.
#include "twain/Conversions.h"

#include "twain/CContainerBlock.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace containerlayout;

// TWAIN fixed point is Whole + Frac/65536 with a signed Whole, so Whole -1 and Frac 32768 give -1
// + 0.5 = -0.5.
float FIX32ToFloat(const TW_FIX32& fix32)
{
    const float fraction = static_cast<float>(static_cast<double>(fix32.Frac) / 65536.0);
    return static_cast<float>(fix32.Whole) + fraction;
}

TW_FIX32 FloatToFIX32(float value)
{
    // Scaling by 65536 and adding a half away from zero rounds to the nearest 1/65536 once the
    // cast truncates: 1.25 gives 81920.5, then 81920.
    double scaled = static_cast<double>(value) * 65536.0;
    scaled += value < 0.0f ? -0.5 : 0.5;

    // Clamp before the integer conversion: casting a double outside the int32 range is undefined.
    std::int32_t fixed = 0;
    // NaN becomes 0, and values beyond about ±32768 saturate at the largest or smallest
    // fixed-point value.
    if (std::isnan(scaled))
        fixed = 0;
    else if (scaled >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        fixed = std::numeric_limits<std::int32_t>::max();
    else if (scaled <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        fixed = std::numeric_limits<std::int32_t>::min();
    else
        fixed = static_cast<std::int32_t>(scaled);

    // The two's-complement bits split into a signed high half and an unsigned low half. For
    // example, -0.5 rounds to -32768 (0xFFFF8000), giving Whole -1 and Frac 32768, which is the
    // inverse of FIX32ToFloat.
    const std::uint32_t bits = static_cast<std::uint32_t>(fixed);
    TW_FIX32 result;
    result.Whole = static_cast<TW_INT16>(static_cast<TW_UINT16>(bits >> 16));
    result.Frac = static_cast<TW_UINT16>(bits & 0xFFFFu);
    return result;
}

float ConvertUnits(float value, int fromUnits, int toUnits, float resolution)
{
    if (fromUnits == toUnits)
        return value;

    // Every conversion passes through inches: 25.4 millimetres become 1 inch and then 72 points.
    // An unknown from-unit is taken as inches, and an unknown to-unit returns the inch value.
    double inches = value;
    switch (fromUnits)
    {
    case TWUN_CENTIMETERS:
        inches = value / 2.54;
        break;
    case TWUN_MILLIMETERS:
        inches = value / 25.4;
        break;
    case TWUN_PICAS:
        inches = value / 6.0;
        break;
    case TWUN_POINTS:
        inches = value / 72.0;
        break;
    case TWUN_TWIPS:
        inches = value / 1440.0;
        break;
    case TWUN_PIXELS:
        // Without a resolution there is nothing to divide by: the value passes unchanged.
        if (resolution != 0.0f)
            inches = value / resolution;
        break;
    case kUnitThousandthsOfInch:
        inches = value / 1000.0;
        break;
    default:
        break;
    }

    double result = inches;
    switch (toUnits)
    {
    case TWUN_CENTIMETERS:
        result = inches * 2.54;
        break;
    case TWUN_MILLIMETERS:
        result = inches * 25.4;
        break;
    case TWUN_PICAS:
        result = inches * 6.0;
        break;
    case TWUN_POINTS:
        result = inches * 72.0;
        break;
    case TWUN_TWIPS:
        result = inches * 1440.0;
        break;
    // A resolution of 0 gives 0 here.
    case TWUN_PIXELS:
        result = inches * static_cast<double>(resolution);
        break;
    case kUnitThousandthsOfInch:
        result = inches * 1000.0;
        break;
    default:
        break;
    }
    return static_cast<float>(result);
}

TW_FIX32 ConvertUnits(TW_FIX32 value, int fromUnits, int toUnits, float resolution)
{
    // Equal units keep the exact bits: a float near 1814 resolves only 1/8192, so a round trip
    // through float would change the value.
    if (fromUnits == toUnits)
        return value;
    // Unequal units go through float, so FloatToFIX32 rounds the result to the nearest 1/65536,
    // and its last bits can differ from an exact conversion.
    return FloatToFIX32(ConvertUnits(FIX32ToFloat(value), fromUnits, toUnits, resolution));
}

TW_FRAME ConvertUnits(TW_FRAME value, int fromUnits, int toUnits, float xResolution, float yResolution)
{
    if (fromUnits == toUnits)
        return value;
    TW_FRAME result;
    // Horizontal edges use xResolution and vertical edges yResolution, which matters only when one
    // of the units is pixels.
    result.Left = ConvertUnits(value.Left, fromUnits, toUnits, xResolution);
    result.Top = ConvertUnits(value.Top, fromUnits, toUnits, yResolution);
    result.Right = ConvertUnits(value.Right, fromUnits, toUnits, xResolution);
    result.Bottom = ConvertUnits(value.Bottom, fromUnits, toUnits, yResolution);
    return result;
}

int getTWTYsize(TW_UINT16 itemType)
{
    // The byte size of one item in a container, or 0 for types not listed. Text types take more
    // than their text length (STR32 is 34 bytes), and a handle takes sizeof(TW_HANDLE).
    switch (itemType)
    {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    case TWTY_FRAME:
        return 16;
    case TWTY_STR32:
        return 34;
    case TWTY_STR64:
        return 66;
    case TWTY_STR128:
        return 130;
    case TWTY_STR255:
        return 256;
    case TWTY_STR1024:
        return 1026;
    case TWTY_UNI512:
        return 1024;
    case TWTY_HANDLE:
        return static_cast<int>(sizeof(TW_HANDLE));
    default:
        return 0;
    }
}

unsigned getTWTYTextLength(TW_UINT16 itemType)
{
    // The largest number of characters that readText takes. STR1024 and UNI512 return 0, so the
    // text readers refuse them along with every non-text type.
    switch (itemType)
    {
    case TWTY_STR32:
        return 32;
    case TWTY_STR64:
        return 64;
    case TWTY_STR128:
        return 128;
    case TWTY_STR255:
        return 255;
    default:
        return 0;
    }
}

namespace
{

// The kinds of item the readers hand out.
enum class ItemKind
{
    Integer,
    Fix32,
    Frame,
    Text
};

bool takesItemType(ItemKind kind, TW_UINT16 itemType)
{
    // Integer relies on the TWAIN type codes placing every integer type and BOOL at or below
    // TWTY_BOOL, so FIX32, FRAME and the strings, whose codes follow, are refused.
    switch (kind)
    {
    case ItemKind::Integer:
        return itemType <= TWTY_BOOL;
    case ItemKind::Fix32:
        return itemType == TWTY_FIX32;
    case ItemKind::Frame:
        return itemType == TWTY_FRAME;
    case ItemKind::Text:
        return getTWTYTextLength(itemType) != 0;
    }
    return false;
}

// One item of `itemType` at `item`, whose whole size the caller has checked to lie in the block.
unsigned readInteger(const TW_UINT8* item, TW_UINT16 itemType)
{
    // Signed types are sign-extended before the conversion to unsigned, so an INT8 of -1 returns
    // 0xFFFFFFFF. memcpy reads the bytes without needing the item to be aligned, and the default
    // branch reads four bytes for INT32 and UINT32.
    switch (itemType)
    {
    case TWTY_INT8:
        return static_cast<unsigned>(static_cast<int>(static_cast<TW_INT8>(item[0])));
    case TWTY_UINT8:
        return item[0];
    case TWTY_INT16:
    {
        TW_INT16 v;
        std::memcpy(&v, item, sizeof v);
        return static_cast<unsigned>(static_cast<int>(v));
    }
    case TWTY_UINT16:
    case TWTY_BOOL:
    {
        TW_UINT16 v;
        std::memcpy(&v, item, sizeof v);
        return v;
    }
    default:
    {
        TW_UINT32 v;
        std::memcpy(&v, item, sizeof v);
        return v;
    }
    }
}

// The text of an item, up to its first zero byte and never beyond the type's text length, so an
// unterminated item can neither run past its end nor be changed in the application's memory.
std::string readText(const TW_UINT8* item, TW_UINT16 itemType)
{
    const char* text = reinterpret_cast<const char*>(item);
    const unsigned limit = getTWTYTextLength(itemType);
    unsigned length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

// The overload is picked by the type of the caller's value. FIX32 and FRAME items are copied byte
// for byte in the host's layout.
void store(const TW_UINT8* item, TW_UINT16 itemType, unsigned& value)
{
    value = readInteger(item, itemType);
}
void store(const TW_UINT8* item, TW_UINT16, TW_FIX32& value)
{
    std::memcpy(&value, item, sizeof value);
}
void store(const TW_UINT8* item, TW_UINT16, TW_FRAME& value)
{
    std::memcpy(&value, item, sizeof value);
}
void store(const TW_UINT8* item, TW_UINT16 itemType, std::string& value)
{
    value = readText(item, itemType);
}

// Container offsets: a one-value's item follows its 2-byte item type. A range's CurrentValue sits
// at byte 18, after ItemType and four 32-bit fields, in a 22-byte block.
constexpr std::size_t kOneValueItem = 2;
constexpr std::size_t kRangeCurrent = 18;
constexpr std::size_t kRangeSize = 22;

// Reads item `position` of a list whose header the caller has checked; false outside the list.
template <typename T>
bool readListItem(const CContainerBlock& block, std::size_t itemsOffset, unsigned position, ItemKind kind,
                  T& value)
{
    // Lists start with a 2-byte item type, followed by a 32-bit item count at byte 2.
    const TW_UINT16 itemType = block.u16(0);
    const TW_UINT32 count = block.u32(2);
    if (position >= count || !takesItemType(kind, itemType))
        return false;
    const std::size_t itemSize = static_cast<std::size_t>(getTWTYsize(itemType));
    // Checks that all count items fit, not only the requested one. The read then starts at
    // itemsOffset + position × itemSize, so with 4-byte items, position 3 starts 12 bytes in.
    if (!block.holdsItems(itemsOffset, count, itemSize))
        return false;
    store(block.at(itemsOffset + position * itemSize), itemType, value);
    return true;
}

template <typename T> bool getItemOf(TW_CAPABILITY* pCap, unsigned position, ItemKind kind, T& value)
{
    if (pCap == nullptr || pCap->hContainer == nullptr)
        return false;
    if (pCap->ConType != TWON_ARRAY && pCap->ConType != TWON_ENUMERATION)
        return false;
    // An enumeration keeps its current and default indexes before its items, so its items start
    // later than an array's.
    const std::size_t itemsOffset = pCap->ConType == TWON_ARRAY ? kArrayItems : kEnumerationItems;
    CContainerBlock block(pCap->hContainer);
    if (!block.isOpen() || !block.holds(itemsOffset))
        return false;
    return readListItem(block, itemsOffset, position, kind, value);
}

template <typename T> bool getCurrentOf(TW_CAPABILITY* pCap, ItemKind kind, bool rangeAllowed, T& value)
{
    if (pCap == nullptr || pCap->hContainer == nullptr)
        return false;
    const TW_UINT16 conType = pCap->ConType;
    // Arrays have no current value. Ranges are accepted only where the getCurrent overload allows
    // them, which is for integers and FIX32, whose values fit the range's 32-bit fields.
    if (conType != TWON_ENUMERATION && conType != TWON_ONEVALUE && !(rangeAllowed && conType == TWON_RANGE))
        return false;

    CContainerBlock block(pCap->hContainer);
    if (!block.isOpen())
        return false;
    if (conType == TWON_ENUMERATION)
    {
        // An index at or past the item count names no item: refused rather than read.
        if (!block.holds(kEnumerationItems))
            return false;
        // The current index is the 32-bit field at byte 6, after the item type and the count.
        return readListItem(block, kEnumerationItems, block.u32(6), kind, value);
    }
    // The one-value and the range both start with the item type, so one check on byte 0 serves
    // both.
    if (!block.holds(kOneValueItem) || !takesItemType(kind, block.u16(0)))
        return false;
    const TW_UINT16 itemType = block.u16(0);
    if (conType == TWON_RANGE)
    {
        if (!block.holds(kRangeSize))
            return false;
        // A range keeps every value in a 32-bit field, whatever its item type.
        store(block.at(kRangeCurrent), kind == ItemKind::Integer ? TWTY_UINT32 : itemType, value);
        return true;
    }
    // A one-value's integer item fills the 32-bit field; larger items follow the item type.
    const std::size_t itemSize =
        kind == ItemKind::Integer ? sizeof(TW_UINT32) : static_cast<std::size_t>(getTWTYsize(itemType));
    if (!block.holds(kOneValueItem + itemSize))
        return false;
    store(block.at(kOneValueItem), kind == ItemKind::Integer ? TWTY_UINT32 : itemType, value);
    return true;
}

} // namespace

// Each GetItem reads the item at position from an array or an enumeration. It returns false when
// the container, its type or the position does not fit the value's kind.
bool GetItem(TW_CAPABILITY* pCap, unsigned position, unsigned& value)
{
    return getItemOf(pCap, position, ItemKind::Integer, value);
}
bool GetItem(TW_CAPABILITY* pCap, unsigned position, TW_FIX32& value)
{
    return getItemOf(pCap, position, ItemKind::Fix32, value);
}
bool GetItem(TW_CAPABILITY* pCap, unsigned position, TW_FRAME& value)
{
    return getItemOf(pCap, position, ItemKind::Frame, value);
}
bool GetItem(TW_CAPABILITY* pCap, unsigned position, std::string& value)
{
    return getItemOf(pCap, position, ItemKind::Text, value);
}

// Each getCurrent reads the enumeration's current item or the one-value's item, or, for integers
// and FIX32, the range's CurrentValue.
bool getCurrent(TW_CAPABILITY* pCap, unsigned& value)
{
    return getCurrentOf(pCap, ItemKind::Integer, true, value);
}
bool getCurrent(TW_CAPABILITY* pCap, TW_FIX32& value)
{
    return getCurrentOf(pCap, ItemKind::Fix32, true, value);
}
bool getCurrent(TW_CAPABILITY* pCap, TW_FRAME& value)
{
    return getCurrentOf(pCap, ItemKind::Frame, false, value);
}
bool getCurrent(TW_CAPABILITY* pCap, std::string& value)
{
    return getCurrentOf(pCap, ItemKind::Text, false, value);
}
