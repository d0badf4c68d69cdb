// CTWAINContainerFix32Range: the capability container of a TWTY_FIX32 range (minimum, maximum,
// step and current value).
#pragma once

#include "twain/CTWAINContainer.h"

struct FLOAT_RANGE
{
    float fMin;
    float fMax;
    float fStep;
    float fCurrent;
};

// The range given at construction is the full range, and its current value the default; the
// application may narrow the range (its limits on the full range's steps, its step a multiple of
// the full range's) and choose a current value on its steps. A value read back from the
// application within the round-trip tolerance of a step or limit counts as lying on it.
class CTWAINContainerFix32Range : public CTWAINContainer
{
public:
    CTWAINContainerFix32Range(TW_UINT16 capId, const FLOAT_RANGE& range, int supportedQueries);
    ~CTWAINContainerFix32Range() override;

    TW_HANDLE GetContainer(TW_UINT16 msg) override;
    TW_INT16 Set(TW_CAPABILITY* pCap, TW_INT16& condCode) override;
    bool Reset() override;

    bool GetCurrent(float& value);
    bool GetDefault(float& value);
    void GetMinMaxStep(float& min, float& max, float& step);

    // Places `value` in `range`: -1 when it lies outside (value unchanged), 0 when it lies on a
    // step (value set to that step), 1 when it lies between steps (value moved to the step below).
    int IsInRange(const FLOAT_RANGE& range, float& value);

    // Makes the value current: on a step of the current range it simply becomes current; otherwise
    // the current range falls back to the full range with the value, placed on its steps, as
    // current. False, nothing changed, when the value lies outside the full range.
    bool SetCurrent(float value);

protected:
    bool isValidType(TW_UINT16 itemType) override;

    FLOAT_RANGE m_CurrentRange; // the range in force and the current value
    FLOAT_RANGE m_DefaultRange; // the range given at construction; its fCurrent is the default
};
