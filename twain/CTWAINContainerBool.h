// CTWAINContainerBool: the capability container of TWTY_BOOL values.
#pragma once

#include "twain/CTWAINContainer.h"

#include <vector>

// Keeps its values as ints 0 and 1 and compares them by truth. MSG_GET shows the whole current
// list only when built with the show-all flag (a TWAIN 2 application); otherwise every get is a
// one-value. A set moves the current value, or narrows the list with an enumeration; it never
// replaces the list from a one-value.
class CTWAINContainerBool : public CTWAINContainer
{
public:
    CTWAINContainerBool(TW_UINT16 capId, bool showAll, int supportedQueries);
    ~CTWAINContainerBool() override;

    TW_UINT16 GetGetType(TW_UINT16 msg) override;
    TW_HANDLE GetContainer(TW_UINT16 msg) override;
    TW_INT16 Set(TW_CAPABILITY* pCap, TW_INT16& condCode) override;
    bool Reset() override;

    // Appends 1 or 0 to both lists; the first value, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(bool value, bool isDefault = false);

    // False, leaving `value` alone, when there is no such value.
    bool GetCurrent(bool& value);
    bool GetDefault(bool& value);

    // The first value of the same truth in the current list becomes current; false when none.
    bool SetCurrent(bool value);

    const std::vector<int>& GetSupported() const { return m_Values; }

    // First position of a value of the same truth in the current list, -1 when none.
    int getIndexForValue(bool value) const;

protected:
    bool isValidType(TW_UINT16 itemType) override;

    std::vector<int> m_Values;        // current list
    std::vector<int> m_DefaultValues; // full list: changed only by Add
    bool m_bShowAll;
};
