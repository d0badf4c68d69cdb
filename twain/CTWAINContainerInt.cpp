// CTWAINContainerInt: the capability container of integer values.
#include "twain/CTWAINContainerInt.h"

#include "twain/CContainerBlock.h"

#include <cstring>

using namespace containerlayout;

namespace
{

// One-value items take four bytes, one spare byte follows the items of an array or enumeration
// answer, and a set logs this line and each value it takes.
const ContainerListKind kKind{"CTWAINContainerInt", sizeof(TW_UINT32), 1,
                              "CTWAINContainerInt::Set TWON_ENUMERATION container"};

bool isIntegerType(TW_UINT16 itemType)
{
    // Relies on the TWAIN codes TWTY_INT8 through TWTY_BOOL being the lowest ones, 0 to 6, so
    // every fixed-point, frame or text type lies above them.
    return itemType <= TWTY_BOOL;
}

// One integer item of `itemType` at `item`; the caller has checked that all of it is readable.
int readInteger(const TW_UINT8* item, TW_UINT16 itemType)
{
    // memcpy reads each width without needing an aligned pointer, and returning v widens it by the
    // declared type of v, sign-extending the signed ones.
    switch (itemType)
    {
    case TWTY_INT8:
        return static_cast<TW_INT8>(item[0]);
    case TWTY_UINT8:
        return item[0];
    case TWTY_INT16:
    {
        TW_INT16 v;
        std::memcpy(&v, item, sizeof v);
        return v;
    }
    case TWTY_UINT16:
    case TWTY_BOOL:
    {
        TW_UINT16 v;
        std::memcpy(&v, item, sizeof v);
        return v;
    }
    case TWTY_INT32:
    case TWTY_UINT32:
    {
        TW_INT32 v;
        std::memcpy(&v, item, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

CTWAINContainerInt::CTWAINContainerInt(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType,
                                       int supportedQueries, TW_UINT16 getCurrentType,
                                       TW_UINT16 getDefaultType)
    : CTWAINContainerList(kKind, capId, itemType, getType, supportedQueries, getCurrentType, getDefaultType)
{
}

CTWAINContainerInt::~CTWAINContainerInt() = default;

bool CTWAINContainerInt::Add(int value, bool isDefault)
{
    // Example: Add(5) then Add(7, true) gives the list 5, 7 and makes position 1 current and
    // default; a later Add(9) leaves both at 1.
    if (append(value, isDefault))
    {
        m_CurrentIndex = getIndexForValue(value);
        m_DefaultIndex = m_CurrentIndex;
    }
    return true;
}

bool CTWAINContainerInt::GetCurrent(int& value)
{
    return readCurrent(value, TWQC_GETCURRENT);
}

bool CTWAINContainerInt::GetDefault(int& value)
{
    return readDefault(value, TWQC_GETDEFAULT);
}

bool CTWAINContainerInt::SetCurrent(int value)
{
    return takeValue(value);
}

int CTWAINContainerInt::getIndexForValue(int value) const
{
    return positionIn(m_Values, value);
}

int CTWAINContainerInt::getValue(const TW_ONEVALUE* pOneValue)
{
    // A null one-value reads as 0, the same answer as an item type that is not an integer type.
    if (pOneValue == nullptr)
        return 0;
    return readInteger(reinterpret_cast<const TW_UINT8*>(&pOneValue->Item), pOneValue->ItemType);
}

bool CTWAINContainerInt::isValidType(TW_UINT16 itemType)
{
    return isIntegerType(itemType);
}

int CTWAINContainerInt::readItem(const TW_UINT8* item, TW_UINT16 itemType) const
{
    return readInteger(item, itemType);
}

void CTWAINContainerInt::fillValues(TW_UINT8* destination, std::size_t count, TW_UINT16 itemType) const
{
    const std::size_t size = getTWTYSize(itemType);
    if (!isIntegerType(itemType))
        return;
    // Stops at the shorter of count and the current list, so any items past the list stay as the
    // cleared block left them.
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
    {
        // Little-endian: the low bytes of the 32-bit value are the item, whatever its width.
        const TW_UINT32 bits = static_cast<TW_UINT32>(m_Values[i]);
        TW_UINT8 bytes[4];
        std::memcpy(bytes, &bits, sizeof bytes);
        // Example: -1 as TWTY_INT16 copies FF FF; 300 as TWTY_UINT8 copies only its low byte,
        // 0x2C, so it reads back as 44.
        std::memcpy(destination + i * size, bytes, size);
    }
}

void CTWAINContainerInt::fillValues(TW_UINT8* destination, std::size_t count) const
{
    fillValues(destination, count, m_ItemType);
}

void CTWAINContainerInt::writeOneValue(TW_UINT8* item, const int& value) const
{
    // Writes all four bytes whatever the item type, filling the four-byte one-value item that
    // kKind sets out.
    putU32(item, static_cast<TW_UINT32>(value));
}

int GetIndexIntValue(const TW_ENUMERATION* pEnumeration, unsigned position)
{
    if (pEnumeration == nullptr || position >= pEnumeration->NumItems ||
        !isIntegerType(pEnumeration->ItemType))
        return 0;
    // Items lie back to back, so a TWTY_INT16 item at position 3 starts 6 bytes into ItemList.
    const std::size_t itemSize = CTWAINContainer::getTWTYSize(pEnumeration->ItemType);
    return readInteger(pEnumeration->ItemList + position * itemSize, pEnumeration->ItemType);
}
