// CTWAINContainerInt: the capability container of integer values.
#include "twain/CTWAINContainerInt.h"

#include "twain/CContainerBlock.h"
#include "logging/Log.h"

#include <algorithm>
#include <cstring>

using namespace containerlayout;

namespace
{

bool isIntegerType(TW_UINT16 itemType)
{
    return itemType <= TWTY_BOOL;
}

// One integer item of `itemType` at `item`; the caller has checked that all of it is readable.
int readItem(const TW_UINT8* item, TW_UINT16 itemType)
{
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
    : CTWAINContainer(capId, itemType, getType, supportedQueries, getCurrentType, getDefaultType)
{
}

CTWAINContainerInt::~CTWAINContainerInt() = default;

bool CTWAINContainerInt::Add(int value, bool isDefault)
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

bool CTWAINContainerInt::GetCurrent(int& value)
{
    if ((m_SupportedQueries & TWQC_GETCURRENT) == 0 || m_CurrentIndex < 0 ||
        static_cast<std::size_t>(m_CurrentIndex) >= m_Values.size())
        return false;
    value = m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return true;
}

bool CTWAINContainerInt::GetDefault(int& value)
{
    if ((m_SupportedQueries & TWQC_GETDEFAULT) == 0 || m_DefaultIndex < 0 ||
        static_cast<std::size_t>(m_DefaultIndex) >= m_DefaultValues.size())
        return false;
    value = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)];
    return true;
}

bool CTWAINContainerInt::SetCurrent(int value)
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

int CTWAINContainerInt::getIndexForValue(int value) const
{
    const auto found = std::find(m_Values.begin(), m_Values.end(), value);
    return found == m_Values.end() ? -1 : static_cast<int>(found - m_Values.begin());
}

int CTWAINContainerInt::getValue(const TW_ONEVALUE* pOneValue)
{
    if (pOneValue == nullptr)
        return 0;
    return readItem(reinterpret_cast<const TW_UINT8*>(&pOneValue->Item), pOneValue->ItemType);
}

bool CTWAINContainerInt::isValidType(TW_UINT16 itemType)
{
    return isIntegerType(itemType);
}

bool CTWAINContainerInt::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

void CTWAINContainerInt::fillValues(TW_UINT8* destination, std::size_t count, TW_UINT16 itemType) const
{
    const std::size_t size = getTWTYSize(itemType);
    if (!isIntegerType(itemType))
        return;
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
    {
        // Little-endian: the low bytes of the 32-bit value are the item, whatever its width.
        const TW_UINT32 bits = static_cast<TW_UINT32>(m_Values[i]);
        TW_UINT8 bytes[4];
        std::memcpy(bytes, &bits, sizeof bytes);
        std::memcpy(destination + i * size, bytes, size);
    }
}

TW_HANDLE CTWAINContainerInt::GetContainer(TW_UINT16 msg)
{
    const TW_UINT16 conType = GetGetType(msg);
    const std::size_t count = m_Values.size();
    const std::size_t itemSize = getTWTYSize(m_ItemType);

    if (conType == TWON_ARRAY)
    {
        // The record declares a one-byte item list; the block keeps that byte after the items, left zero.
        return CContainerBlock::build(static_cast<TW_UINT32>(kArrayItems + count * itemSize + 1),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, m_ItemType);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          fillValues(data + kArrayItems, count, m_ItemType);
                                      });
    }
    if (conType == TWON_ENUMERATION)
    {
        // The default index names the default value in the current list, which a set may have
        // narrowed so that it no longer holds it: then 0.
        int defaultPosition = 0;
        if (m_DefaultIndex >= 0 && static_cast<std::size_t>(m_DefaultIndex) < m_DefaultValues.size())
            defaultPosition =
                std::max(0, getIndexForValue(m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]));
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(static_cast<TW_UINT32>(kEnumerationItems + count * itemSize + 1),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, m_ItemType);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          putU32(data + 6, currentPosition);
                                          putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                                          fillValues(data + kEnumerationItems, count, m_ItemType);
                                      });
    }

    int value = 0;
    const bool found =
        msg == MSG_GETDEFAULT
            ? m_DefaultIndex >= 0 && static_cast<std::size_t>(m_DefaultIndex) < m_DefaultValues.size()
            : m_CurrentIndex >= 0 && static_cast<std::size_t>(m_CurrentIndex) < m_Values.size();
    if (!found)
    {
        logs::Log::getInstance()->Error("CTWAINContainerInt::GetContainer CapID=0x{:04x}: no value to answer",
                                        m_CapID);
        return nullptr;
    }
    value = msg == MSG_GETDEFAULT ? m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]
                                  : m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    // A one-value carries the whole 32 bits, so a TWTY_INT16 -1 reads 0xFFFFFFFF.
    return CContainerBlock::build(sizeof(TW_ONEVALUE),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, m_ItemType);
                                      putU32(data + 2, static_cast<TW_UINT32>(value));
                                  });
}

TW_INT16 CTWAINContainerInt::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    condCode = TWCC_SUCCESS;
    auto* log = logs::Log::getInstance();
    if (pCap == nullptr)
        return refuseSet("CTWAINContainerInt::Set", "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, sizeof(TW_UINT32), "CTWAINContainerInt::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const int value = getValue(reinterpret_cast<const TW_ONEVALUE*>(block.at(0)));
        return applyOneValue<int>("CTWAINContainerInt::Set", value, getIndexForValue(value), m_Values, true,
                                  condCode);
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        log->Info("CTWAINContainerInt::Set TWON_ENUMERATION container");
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkEnumeration(block, "CTWAINContainerInt::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const TW_UINT16 itemType = block.u16(0);
        const std::size_t itemSize = getTWTYSize(itemType);
        const TW_UINT32 count = block.u32(2);
        std::vector<int> items(count);
        for (std::size_t i = 0; i < count; ++i)
            items[i] = readItem(block.at(kEnumerationItems + i * itemSize), itemType);

        const TW_INT16 result = applyEnumeration<int>(
            items, block.u32(6), m_DefaultValues, m_Values,
            [this](const int& v)
            {
                const auto found = std::find(m_DefaultValues.begin(), m_DefaultValues.end(), v);
                return found == m_DefaultValues.end() ? -1
                                                      : static_cast<int>(found - m_DefaultValues.begin());
            },
            [](const int& a, const int& b) { return a == b; },
            [log](const int& v) { log->Info("CTWAINContainerInt::Set Value={}", v); }, condCode);
        if (result == TWRC_FAILURE)
            log->Error("CTWAINContainerInt::Set CapID=0x{:04x}: no item of the enumeration is offered",
                       m_CapID);
        return result;
    }

    return refuseSet("CTWAINContainerInt::Set", "container type not taken", TWCC_CAPBADOPERATION, condCode);
}

int GetIndexIntValue(const TW_ENUMERATION* pEnumeration, unsigned position)
{
    if (pEnumeration == nullptr || position >= pEnumeration->NumItems ||
        !isIntegerType(pEnumeration->ItemType))
        return 0;
    const std::size_t itemSize = CTWAINContainer::getTWTYSize(pEnumeration->ItemType);
    return readItem(pEnumeration->ItemList + position * itemSize, pEnumeration->ItemType);
}
