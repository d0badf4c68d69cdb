// CTWAINContainerBool: the capability container of TWTY_BOOL values.
#pragma once

#include "twain/CTWAINContainerList.h"

#include <vector>

// Keeps its values as ints 0 and 1 and compares them by truth. MSG_GET shows the whole current
// list only when built with the show-all flag (a TWAIN 2 application); otherwise every get is a
// one-value. A set moves the current value, or narrows the list with an enumeration; it never
// replaces the list from a one-value.
class CTWAINContainerBool : public CTWAINContainerList<int>
{
public:
    CTWAINContainerBool(TW_UINT16 capId, bool showAll, int supportedQueries);
    ~CTWAINContainerBool() override;

    TW_UINT16 GetGetType(TW_UINT16 msg) override;
    // Null for any message but the three gets.
    TW_HANDLE GetContainer(TW_UINT16 msg) override;

    // Appends 1 or 0 to both lists; the first value, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(bool value, bool isDefault = false);

    // False, leaving `value` alone, when there is no such value.
    bool GetCurrent(bool& value);
    bool GetDefault(bool& value);

    // The first value of the same truth in the current list becomes current; false when none.
    bool SetCurrent(bool value);

    // First position of a value of the same truth in the current list, -1 when none.
    int getIndexForValue(bool value) const;

protected:
    bool isValidType(TW_UINT16 itemType) override;

    // By truth.
    int positionIn(const std::vector<int>& list, const int& value) const override;
    // The truth of the TW_BOOL at the start of the item, as 1 or 0.
    int readItem(const TW_UINT8* item, TW_UINT16 itemType) const override;
    void fillValues(TW_UINT8* destination, std::size_t count) const override;
    void writeOneValue(TW_UINT8* item, const int& value) const override;
    // The value's position of the same truth becomes current; never replaces the list.
    TW_INT16 setOneValue(const int& value, TW_INT16& condCode) override;
    void logAccepted(const int& value) const override;

    bool m_bShowAll;
};
