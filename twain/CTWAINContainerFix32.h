// CTWAINContainerFix32: the capability container of TWTY_FIX32 values, kept as floats.
#pragma once

#include "twain/CTWAINContainerList.h"

#include <vector>

// Values travel as TW_FIX32 and may come back from the application rounded by a unit conversion
// (a resolution read in centimetres or twips and set again), so a value is found by tolerance: the
// first value within one TW_FIX32 step, else the nearest value within the round-trip tolerance of
// Conversions.h. An accepted value is stored as the container's own, so rounding never creeps in.
class CTWAINContainerFix32 : public CTWAINContainerList<float>
{
public:
    CTWAINContainerFix32(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries, TW_UINT16 getCurrentType,
                         TW_UINT16 getDefaultType);
    ~CTWAINContainerFix32() override;

    // Appends the value to both lists; the first value, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(float value, bool isDefault = false);

    // False, leaving `value` alone, when there is no such value.
    bool GetCurrent(float& value);
    bool GetDefault(float& value);

    // A one-value container takes any value as its only one; otherwise the value must be found in
    // the current list (false, nothing changed, when it is not).
    bool SetCurrent(float value);

    // Makes the value the only one offered, current and default (also after a reset), whatever the
    // application chose: for a capability whose value the device decides.
    void SetOnlyValue(float value);

    // Position of the value in the current list, found by tolerance as above; -1 when absent.
    int getIndexForValue(float value) const;

protected:
    bool isValidType(TW_UINT16 itemType) override;

    // By tolerance, as above.
    int positionIn(const std::vector<float>& list, const float& value) const override;
    float readItem(const TW_UINT8* item, TW_UINT16 itemType) const override;
    void fillValues(TW_UINT8* destination, std::size_t count) const override;
    void writeOneValue(TW_UINT8* item, const float& value) const override;
};
