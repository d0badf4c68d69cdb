// CTWAINContainerFix32: the capability container of TWTY_FIX32 values.
#include "twain/CTWAINContainerFix32.h"

#include "twain/Conversions.h"

#include <cmath>
#include <cstring>

namespace
{

const ContainerListKind kKind{"CTWAINContainerFix32", sizeof(TW_FIX32), 0,
                              "CTWAINContainerFix32::Set TWON_ENUMERATION"};

// memcpy writes the TW_FIX32 at any byte offset, aligned or not.
void putFix32(TW_UINT8* at, float value)
{
    const TW_FIX32 fix32 = FloatToFIX32(value);
    std::memcpy(at, &fix32, sizeof fix32);
}

} // namespace

CTWAINContainerFix32::CTWAINContainerFix32(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries,
                                           TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
    : CTWAINContainerList(kKind, capId, TWTY_FIX32, getType, supportedQueries, getCurrentType, getDefaultType)
{
}

CTWAINContainerFix32::~CTWAINContainerFix32() = default;

bool CTWAINContainerFix32::Add(float value, bool isDefault)
{
    if (append(value, isDefault))
    {
        // The index comes from a tolerance lookup, so a value close to one already in the list
        // reuses the earlier position. The default index is set to the same number.
        m_CurrentIndex = getIndexForValue(value);
        m_DefaultIndex = m_CurrentIndex;
    }
    return true;
}

bool CTWAINContainerFix32::GetCurrent(float& value)
{
    return readCurrent(value);
}

bool CTWAINContainerFix32::GetDefault(float& value)
{
    return readDefault(value);
}

bool CTWAINContainerFix32::SetCurrent(float value)
{
    // A tolerance match adopts the stored value, not the application's rounded one.
    return takeValue(value);
}

void CTWAINContainerFix32::SetOnlyValue(float value)
{
    // Both lists are cut to this single value, so later lookups and gets see only it.
    m_Values.assign(1, value);
    m_DefaultValues.assign(1, value);
    m_CurrentIndex = 0;
    m_DefaultIndex = 0;
}

int CTWAINContainerFix32::getIndexForValue(float value) const
{
    return positionIn(m_Values, value);
}

bool CTWAINContainerFix32::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_FIX32;
}

int CTWAINContainerFix32::positionIn(const std::vector<float>& list, const float& value) const
{
    // The first value within one TW_FIX32 step, else the nearest within the round-trip tolerance.
    int nearest = -1;
    // Starting the search at the tolerance means a value farther away than that can never be
    // chosen, and -1 results.
    double nearestDistance = kUnitRoundTripTolerance;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const double distance = std::fabs(static_cast<double>(list[i]) - static_cast<double>(value));
        // Returns at once on the first entry within one step, even if a later entry is closer.
        if (distance <= kFix32Step)
            return static_cast<int>(i);
        // With <=, an equal distance replaces the earlier candidate, so ties go to the later
        // entry.
        if (distance <= nearestDistance)
        {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

float CTWAINContainerFix32::readItem(const TW_UINT8* item, TW_UINT16) const
{
    TW_FIX32 fix32;
    std::memcpy(&fix32, item, sizeof fix32);
    return FIX32ToFloat(fix32);
}

void CTWAINContainerFix32::fillValues(TW_UINT8* destination, std::size_t count) const
{
    // The loop stops at the shorter of count and the list; each item is one TW_FIX32 wide.
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
        putFix32(destination + i * sizeof(TW_FIX32), m_Values[i]);
}

void CTWAINContainerFix32::writeOneValue(TW_UINT8* item, const float& value) const
{
    putFix32(item, value);
}
