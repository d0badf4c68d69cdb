// CTWAINContainerBool: the capability container of TWTY_BOOL values.
#include "twain/CTWAINContainerBool.h"

#include "twain/CContainerBlock.h"
#include "logging/Log.h"

#include <algorithm>
#include <cstring>

using namespace containerlayout;

namespace
{

bool inside(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

CTWAINContainerBool::CTWAINContainerBool(TW_UINT16 capId, bool showAll, int supportedQueries)
    : CTWAINContainer(capId, TWTY_BOOL, TWON_ENUMERATION, supportedQueries, TWON_ONEVALUE, TWON_ONEVALUE),
      m_bShowAll(showAll)
{
}

CTWAINContainerBool::~CTWAINContainerBool() = default;

bool CTWAINContainerBool::Add(bool value, bool isDefault)
{
    m_Values.push_back(value ? 1 : 0);
    m_DefaultValues.push_back(value ? 1 : 0);
    if (isDefault || m_DefaultIndex == -1)
    {
        m_CurrentIndex = static_cast<int>(m_Values.size()) - 1;
        m_DefaultIndex = static_cast<int>(m_DefaultValues.size()) - 1;
    }
    return true;
}

bool CTWAINContainerBool::GetCurrent(bool& value)
{
    if (!inside(m_CurrentIndex, m_Values.size()))
        return false;
    value = m_Values[static_cast<std::size_t>(m_CurrentIndex)] != 0;
    return true;
}

bool CTWAINContainerBool::GetDefault(bool& value)
{
    if (!inside(m_DefaultIndex, m_DefaultValues.size()))
        return false;
    value = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)] != 0;
    return true;
}

bool CTWAINContainerBool::SetCurrent(bool value)
{
    const int position = getIndexForValue(value);
    if (position < 0)
        return false;
    m_CurrentIndex = position;
    return true;
}

int CTWAINContainerBool::getIndexForValue(bool value) const
{
    for (std::size_t i = 0; i < m_Values.size(); ++i)
        if ((m_Values[i] != 0) == value)
            return static_cast<int>(i);
    return -1;
}

bool CTWAINContainerBool::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_BOOL;
}

bool CTWAINContainerBool::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

TW_UINT16 CTWAINContainerBool::GetGetType(TW_UINT16 msg)
{
    // The container type must match the block that GetContainer builds for the message.
    if (msg == MSG_GET)
        return m_bShowAll ? m_GetType : static_cast<TW_UINT16>(TWON_ONEVALUE);
    return CTWAINContainer::GetGetType(msg);
}

TW_HANDLE CTWAINContainerBool::GetContainer(TW_UINT16 msg)
{
    if (msg == MSG_GET && m_bShowAll)
    {
        bool defaultValue = false;
        int defaultPosition = 0;
        if (GetDefault(defaultValue))
            defaultPosition = std::max(0, getIndexForValue(defaultValue));
        const std::size_t count = m_Values.size();
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(static_cast<TW_UINT32>(kEnumerationItems + count * sizeof(TW_BOOL) + 1),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_BOOL);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          putU32(data + 6, currentPosition);
                                          putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                                          for (std::size_t i = 0; i < count; ++i)
                                              putU16(data + kEnumerationItems + i * sizeof(TW_BOOL),
                                                     m_Values[i] != 0 ? 1 : 0);
                                      });
    }
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT)
        return nullptr;

    bool value = false;
    if (!(msg == MSG_GETDEFAULT ? GetDefault(value) : GetCurrent(value)))
    {
        logs::Log::getInstance()->Error(
            "CTWAINContainerBool::GetContainer CapID=0x{:04x}: no value to answer", m_CapID);
        return nullptr;
    }
    return CContainerBlock::build(sizeof(TW_ONEVALUE),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, TWTY_BOOL);
                                      putU32(data + 2, value ? 1u : 0u);
                                  });
}

TW_INT16 CTWAINContainerBool::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    condCode = TWCC_SUCCESS;
    auto* log = logs::Log::getInstance();
    if (pCap == nullptr)
        return refuseSet("CTWAINContainerBool::Set", "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, sizeof(TW_UINT32), "CTWAINContainerBool::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        // The truth lies in the TW_BOOL at the start of the item; any non-zero value is true.
        const bool value = block.u16(2) != 0;
        log->Info("CTWAINContainerBool::Set TWON_ONEVALUE Value={}", value);
        const int position = getIndexForValue(value);
        if (position < 0)
            return refuseSet("CTWAINContainerBool::Set", "value not offered", TWCC_BADVALUE, condCode);
        m_CurrentIndex = position;
        return TWRC_SUCCESS;
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        log->Info("CTWAINContainerBool::Set TWON_ENUMERATION");
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkEnumeration(block, "CTWAINContainerBool::Set", condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const TW_UINT32 count = block.u32(2);
        std::vector<int> items(count);
        for (std::size_t i = 0; i < count; ++i)
            items[i] = block.u16(kEnumerationItems + i * sizeof(TW_BOOL)) != 0 ? 1 : 0;

        const TW_INT16 result = applyEnumeration<int>(
            items, block.u32(6), m_DefaultValues, m_Values,
            [this](const int& v)
            {
                for (std::size_t i = 0; i < m_DefaultValues.size(); ++i)
                    if ((m_DefaultValues[i] != 0) == (v != 0))
                        return static_cast<int>(i);
                return -1;
            },
            [](const int& a, const int& b) { return (a != 0) == (b != 0); },
            [log](const int& v) { log->Info("CTWAINContainerBool::Set Value={}", v != 0); }, condCode);
        if (result == TWRC_FAILURE)
            log->Error("CTWAINContainerBool::Set CapID=0x{:04x}: no item of the enumeration is offered",
                       m_CapID);
        return result;
    }

    return refuseSet("CTWAINContainerBool::Set", "container type not taken", TWCC_CAPBADOPERATION, condCode);
}
