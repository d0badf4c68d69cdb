// CTWAINContainerFix32Range: the capability container of a TWTY_FIX32 range.
#include "twain/CTWAINContainerFix32Range.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "logging/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using namespace containerlayout;

namespace
{

constexpr std::size_t kRangeSize = 22;

void putFix32(TW_UINT8* at, float value)
{
    const TW_FIX32 fix32 = FloatToFIX32(value);
    std::memcpy(at, &fix32, sizeof fix32);
}
float readFix32(const TW_UINT8* at)
{
    TW_FIX32 fix32;
    std::memcpy(&fix32, at, sizeof fix32);
    return FIX32ToFloat(fix32);
}

// How close to a step or limit a value counts as lying on it: the round-trip tolerance, but never
// so wide that a value between two fine steps would be pulled onto one of them.
float toleranceFor(float step)
{
    const float tolerance = static_cast<float>(kUnitRoundTripTolerance);
    return step > 0.0f ? std::min(tolerance, step / 4.0f) : tolerance;
}

// The step at or below x on the grid from `start`. The quotient is truncated as a float, never
// cast to an integer, so no value can overflow it.
float stepAtOrBelow(float start, float step, float x)
{
    return start + step * std::trunc((x - start) / step);
}

// The step that x lies on within the tolerance; none when it lies between steps.
std::optional<float> stepNear(float start, float step, float x, float tolerance)
{
    const float below = stepAtOrBelow(start, step, x);
    if (std::fabs(x - below) <= tolerance)
        return below;
    if (std::fabs(below + step - x) <= tolerance)
        return below + step;
    return std::nullopt;
}

} // namespace

CTWAINContainerFix32Range::CTWAINContainerFix32Range(TW_UINT16 capId, const FLOAT_RANGE& range,
                                                     int supportedQueries)
    : CTWAINContainer(capId, TWTY_FIX32, TWON_RANGE, supportedQueries, TWON_ONEVALUE, TWON_ONEVALUE),
      m_CurrentRange(range), m_DefaultRange(range)
{
}

CTWAINContainerFix32Range::~CTWAINContainerFix32Range() = default;

bool CTWAINContainerFix32Range::GetCurrent(float& value)
{
    value = m_CurrentRange.fCurrent;
    return true;
}

bool CTWAINContainerFix32Range::GetDefault(float& value)
{
    value = m_DefaultRange.fCurrent;
    return true;
}

void CTWAINContainerFix32Range::GetMinMaxStep(float& min, float& max, float& step)
{
    min = m_CurrentRange.fMin;
    max = m_CurrentRange.fMax;
    step = m_CurrentRange.fStep;
}

bool CTWAINContainerFix32Range::Reset()
{
    m_CurrentRange = m_DefaultRange;
    return true;
}

bool CTWAINContainerFix32Range::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_FIX32;
}

int CTWAINContainerFix32Range::IsInRange(const FLOAT_RANGE& range, float& value)
{
    const float tolerance = toleranceFor(range.fStep);
    if (std::isnan(value) || range.fMin - tolerance > value || value > range.fMax + tolerance)
        return -1;
    const float x = std::clamp(value, range.fMin, std::max(range.fMin, range.fMax));
    if (range.fMin == range.fMax)
    {
        value = range.fMin;
        return 0;
    }
    // A range without a usable step has no grid: every value inside it is on it.
    if (!(range.fStep > 0.0f))
    {
        value = x;
        return 0;
    }
    const std::optional<float> onStep = stepNear(range.fMin, range.fStep, x, tolerance);
    if (onStep && *onStep <= range.fMax + tolerance)
    {
        value = *onStep;
        return 0;
    }
    // With a positive step the nearest step below is always the one at or below x.
    value = stepAtOrBelow(range.fMin, range.fStep, x);
    return 1;
}

bool CTWAINContainerFix32Range::SetCurrent(float value)
{
    float placed = value;
    if (IsInRange(m_CurrentRange, placed) == 0)
    {
        m_CurrentRange.fCurrent = placed;
        return true;
    }
    if (IsInRange(m_DefaultRange, placed) == -1)
        return false;
    m_CurrentRange = m_DefaultRange;
    m_CurrentRange.fCurrent = placed;
    return true;
}

TW_HANDLE CTWAINContainerFix32Range::GetContainer(TW_UINT16 msg)
{
    if (msg == MSG_GET)
    {
        return CContainerBlock::build(kRangeSize,
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_FIX32);
                                          putFix32(data + 2, m_CurrentRange.fMin);
                                          putFix32(data + 6, m_CurrentRange.fMax);
                                          putFix32(data + 10, m_CurrentRange.fStep);
                                          putFix32(data + 14, m_DefaultRange.fCurrent);
                                          putFix32(data + 18, m_CurrentRange.fCurrent);
                                      });
    }
    if (msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT)
        return nullptr;
    const float value = msg == MSG_GETDEFAULT ? m_DefaultRange.fCurrent : m_CurrentRange.fCurrent;
    return CContainerBlock::build(sizeof(TW_ONEVALUE),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, TWTY_FIX32);
                                      putFix32(data + 2, value);
                                  });
}

TW_INT16 CTWAINContainerFix32Range::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    static const char* const kWhere = "CTWAINContainerFix32Range::Set";
    condCode = TWCC_SUCCESS;
    if (pCap == nullptr)
        return refuseSet(kWhere, "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, sizeof(TW_FIX32), kWhere, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        float value = readFix32(block.at(2));
        if (IsInRange(m_CurrentRange, value) == 0)
        {
            m_CurrentRange.fCurrent = value;
            return TWRC_SUCCESS;
        }
        // Off the current range's steps: fall back to the full range, the value placed on its steps.
        if (IsInRange(m_DefaultRange, value) == -1)
            return refuseSet(kWhere, "value outside the range", TWCC_BADVALUE, condCode);
        m_CurrentRange = m_DefaultRange;
        m_CurrentRange.fCurrent = value;
        return TWRC_CHECKSTATUS;
    }

    if (pCap->ConType != TWON_RANGE)
        return refuseSet(kWhere, "container type not taken", TWCC_CAPBADOPERATION, condCode);

    CContainerBlock block(pCap->hContainer);
    if (!block.isOpen())
        return refuseSet(kWhere, "the container cannot be opened", TWCC_LOWMEMORY, condCode);
    if (!block.holds(kRangeSize))
        return refuseSet(kWhere, "the range is shorter than its record", TWCC_BADVALUE, condCode);
    if (!isValidType(block.u16(0)))
        return refuseSet(kWhere, "item type not taken", TWCC_CAPBADOPERATION, condCode);

    float min = readFix32(block.at(2));
    float max = readFix32(block.at(6));
    float step = readFix32(block.at(10));
    float current = readFix32(block.at(18));
    const float tolerance = toleranceFor(step);
    const float defaultStep = m_DefaultRange.fStep;

    if (min > max || min > current || current > max || step <= 0.0f)
        return refuseSet(kWhere, "limits, current value or step out of order", TWCC_BADVALUE, condCode);
    if (min != max && !stepNear(min, step, max, tolerance))
        return refuseSet(kWhere, "the maximum is not on a step", TWCC_BADVALUE, condCode);
    if (defaultStep > step + tolerance)
        return refuseSet(kWhere, "the step is finer than the capability's", TWCC_BADVALUE, condCode);
    if (min != max && min + step > max + tolerance)
        return refuseSet(kWhere, "the range holds no second step", TWCC_BADVALUE, condCode);

    TW_INT16 result = TWRC_SUCCESS;
    for (float* value : {&current, &min, &max})
    {
        const int placed = IsInRange(m_DefaultRange, *value);
        if (placed == -1)
            return refuseSet(kWhere, "a limit or the current value lies outside the range", TWCC_BADVALUE,
                             condCode);
        if (placed == 1)
            result = TWRC_CHECKSTATUS;
    }

    // The step must be a multiple of the capability's own step: one within the tolerance of a
    // multiple is taken as that multiple; any other is rounded to a neighbouring one.
    float newStep = step;
    if (defaultStep > 0.0f)
    {
        const float multiple = std::round(step / defaultStep);
        if (multiple >= 1.0f && std::fabs(multiple * defaultStep - step) <= tolerance)
        {
            newStep = multiple * defaultStep;
        }
        else
        {
            const float k = std::trunc(step / defaultStep);
            result = TWRC_CHECKSTATUS;
            newStep = (static_cast<double>(k) + 0.5) * defaultStep > static_cast<double>(step)
                          ? k * defaultStep
                          : (k + 1.0f) * defaultStep;
            if (!(newStep > 0.0f))
                newStep = defaultStep;
        }
    }

    if (min > current || current > max || (min == max && current != min))
        return refuseSet(kWhere, "the current value left the placed limits", TWCC_BADVALUE, condCode);

    // The current value and the maximum go onto the new grid from the minimum.
    const float newTolerance = toleranceFor(newStep);
    current = stepNear(min, newStep, current, newTolerance).value_or(stepAtOrBelow(min, newStep, current));
    max = stepNear(min, newStep, max, newTolerance).value_or(stepAtOrBelow(min, newStep, max));

    m_CurrentRange = FLOAT_RANGE{min, max, newStep, current};
    return result;
}
