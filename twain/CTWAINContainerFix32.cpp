// CTWAINContainerFix32: the capability container of TWTY_FIX32 values.
#include "twain/CTWAINContainerFix32.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "logging/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace containerlayout;

namespace
{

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

bool inside(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The first value within one TW_FIX32 step, else the nearest within the round-trip tolerance.
int findByTolerance(const std::vector<float>& list, float value)
{
    int nearest = -1;
    double nearestDistance = kUnitRoundTripTolerance;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const double distance = std::fabs(static_cast<double>(list[i]) - static_cast<double>(value));
        if (distance <= kFix32Step)
            return static_cast<int>(i);
        if (distance <= nearestDistance)
        {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace

CTWAINContainerFix32::CTWAINContainerFix32(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries,
                                           TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
    : CTWAINContainer(capId, TWTY_FIX32, getType, supportedQueries, getCurrentType, getDefaultType)
{
}

CTWAINContainerFix32::~CTWAINContainerFix32() = default;

bool CTWAINContainerFix32::Add(float value, bool isDefault)
{
    m_Values.push_back(value);
    m_DefaultValues.push_back(value);
    if (isDefault || m_DefaultIndex == -1)
    {
        m_CurrentIndex = getIndexForValue(value);
        m_DefaultIndex = m_CurrentIndex;
    }
    return true;
}

bool CTWAINContainerFix32::GetCurrent(float& value)
{
    if (!inside(m_CurrentIndex, m_Values.size()))
        return false;
    value = m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return true;
}

bool CTWAINContainerFix32::GetDefault(float& value)
{
    if (!inside(m_DefaultIndex, m_DefaultValues.size()))
        return false;
    value = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)];
    return true;
}

bool CTWAINContainerFix32::SetCurrent(float value)
{
    if (m_GetType == TWON_ONEVALUE)
    {
        m_Values.assign(1, value);
        m_CurrentIndex = 0;
        return true;
    }
    const int position = getIndexForValue(value);
    if (position < 0)
        return false;
    m_CurrentIndex = position;
    return true;
}

int CTWAINContainerFix32::getIndexForValue(float value) const
{
    return findByTolerance(m_Values, value);
}

bool CTWAINContainerFix32::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_FIX32;
}

bool CTWAINContainerFix32::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

TW_HANDLE CTWAINContainerFix32::GetContainer(TW_UINT16 msg)
{
    const TW_UINT16 conType = GetGetType(msg);
    const std::size_t count = m_Values.size();
    const std::size_t itemSize = sizeof(TW_FIX32);

    if (conType == TWON_ARRAY)
    {
        return CContainerBlock::build(static_cast<TW_UINT32>(kArrayItems + count * itemSize),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_FIX32);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          for (std::size_t i = 0; i < count; ++i)
                                              putFix32(data + kArrayItems + i * itemSize, m_Values[i]);
                                      });
    }
    if (conType == TWON_ENUMERATION)
    {
        float defaultValue = 0.0f;
        int defaultPosition = 0;
        if (GetDefault(defaultValue))
            defaultPosition = std::max(0, getIndexForValue(defaultValue));
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(static_cast<TW_UINT32>(kEnumerationItems + count * itemSize),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_FIX32);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          putU32(data + 6, currentPosition);
                                          putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                                          for (std::size_t i = 0; i < count; ++i)
                                              putFix32(data + kEnumerationItems + i * itemSize, m_Values[i]);
                                      });
    }

    float value = 0.0f;
    if (!(msg == MSG_GETDEFAULT ? GetDefault(value) : GetCurrent(value)))
    {
        logs::Log::getInstance()->Error(
            "CTWAINContainerFix32::GetContainer CapID=0x{:04x}: no value to answer", m_CapID);
        return nullptr;
    }
    return CContainerBlock::build(sizeof(TW_ONEVALUE),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, TWTY_FIX32);
                                      putFix32(data + 2, value);
                                  });
}

TW_INT16 CTWAINContainerFix32::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    condCode = TWCC_SUCCESS;
    auto* log = logs::Log::getInstance();
    if (pCap == nullptr)
        return refuseSet("CTWAINContainerFix32::Set", "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, sizeof(TW_FIX32), "CTWAINContainerFix32::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const float value = readFix32(block.at(2));
        return applyOneValue<float>("CTWAINContainerFix32::Set", value, getIndexForValue(value), m_Values,
                                    true, condCode);
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        log->Info("CTWAINContainerFix32::Set TWON_ENUMERATION");
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkEnumeration(block, "CTWAINContainerFix32::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const TW_UINT32 count = block.u32(2);
        std::vector<float> items(count);
        for (std::size_t i = 0; i < count; ++i)
            items[i] = readFix32(block.at(kEnumerationItems + i * sizeof(TW_FIX32)));

        const TW_INT16 result = applyEnumeration<float>(
            items, block.u32(6), m_DefaultValues, m_Values,
            [this](const float& v) { return findByTolerance(m_DefaultValues, v); },
            [](const float& a, const float& b) { return a == b; },
            [log](const float& v) { log->Info("CTWAINContainerFix32::Set Value={}", v); }, condCode);
        if (result == TWRC_FAILURE)
            log->Error("CTWAINContainerFix32::Set CapID=0x{:04x}: no item of the enumeration is offered",
                       m_CapID);
        return result;
    }

    return refuseSet("CTWAINContainerFix32::Set", "container type not taken", TWCC_CAPBADOPERATION, condCode);
}
