// CTWAINContainerInt: the capability container of integer values (TWTY_INT8 to TWTY_BOOL).
#pragma once

#include "twain/CTWAINContainerList.h"

#include <vector>

// Keeps every integer item type as 32-bit ints: the signed types sign-extended, the unsigned ones
// and TWTY_BOOL zero-extended. The full list holds every value added; the current list is what the
// application may choose from now, narrowed by an enumeration set or replaced by a one-value set
// on a container answered as a one-value.
class CTWAINContainerInt : public CTWAINContainerList<int>
{
public:
    CTWAINContainerInt(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int supportedQueries,
                       TW_UINT16 getCurrentType, TW_UINT16 getDefaultType);
    ~CTWAINContainerInt() override;

    // Appends the value to both lists; the first value, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(int value, bool isDefault = false);

    // False, leaving `value` alone, when the query mask lacks TWQC_GETCURRENT / TWQC_GETDEFAULT or
    // there is no such value.
    bool GetCurrent(int& value);
    bool GetDefault(int& value);

    // A one-value container takes any value as its only one; otherwise the value must be in the
    // current list (false, nothing changed, when it is not).
    bool SetCurrent(int value);

    // First position of the value in the current list, -1 when absent.
    int getIndexForValue(int value) const;

    // The one-value's item read by its own item type; 0 for a type that is not an integer type.
    static int getValue(const TW_ONEVALUE* pOneValue);

protected:
    bool isValidType(TW_UINT16 itemType) override;

    // Writes the first `count` values of the current list one after another, each cut to the size
    // of `itemType` (little-endian); nothing for a type that is not an integer type.
    void fillValues(TW_UINT8* destination, std::size_t count, TW_UINT16 itemType) const;

    int readItem(const TW_UINT8* item, TW_UINT16 itemType) const override;
    // The items in the container's own item type.
    void fillValues(TW_UINT8* destination, std::size_t count) const override;
    // A one-value carries the whole 32 bits, so a TWTY_INT16 -1 reads 0xFFFFFFFF.
    void writeOneValue(TW_UINT8* item, const int& value) const override;
};

// Item `position` of an application's enumeration read by its item type; 0 when the pointer is
// null, the position lies outside the list or the item type is not an integer type. The caller
// vouches that the enumeration's block holds all of its NumItems items.
int GetIndexIntValue(const TW_ENUMERATION* pEnumeration, unsigned position);
