// CTWAINContainerString: the capability container of text values.
#include "twain/CTWAINContainerString.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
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

CTWAINContainerString::CTWAINContainerString(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType,
                                             int supportedQueries, TW_UINT16 getCurrentType,
                                             TW_UINT16 getDefaultType)
    : CTWAINContainer(capId, itemType, getType, supportedQueries, getCurrentType, getDefaultType),
      m_nItemSize(getTWTYSize(itemType)), m_nTextLength(getTWTYTextLength(itemType))
{
    // Any other sized type keeps one byte of its item for the terminator.
    if (m_nTextLength == 0 && m_nItemSize > 0)
        m_nTextLength = m_nItemSize - 1;
}

CTWAINContainerString::~CTWAINContainerString() = default;

bool CTWAINContainerString::Add(const std::string& value, bool isDefault)
{
    m_Values.push_back(value);
    m_DefaultValues.push_back(value);
    if (isDefault || m_DefaultIndex == -1)
    {
        m_DefaultIndex = static_cast<int>(m_DefaultValues.size()) - 1;
        m_CurrentIndex = m_DefaultIndex;
    }
    return true;
}

bool CTWAINContainerString::GetCurrent(std::string& value)
{
    if ((m_SupportedQueries & TWQC_GETCURRENT) == 0 || !inside(m_CurrentIndex, m_Values.size()))
        return false;
    value = m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return true;
}

bool CTWAINContainerString::GetDefault(std::string& value)
{
    if ((m_SupportedQueries & TWQC_GETDEFAULT) == 0 || !inside(m_DefaultIndex, m_DefaultValues.size()))
        return false;
    value = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)];
    return true;
}

bool CTWAINContainerString::SetCurrent(const std::string& value)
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

int CTWAINContainerString::getIndexForValue(const std::string& value) const
{
    const auto found = std::find(m_Values.begin(), m_Values.end(), value);
    return found == m_Values.end() ? -1 : static_cast<int>(found - m_Values.begin());
}

std::string CTWAINContainerString::getValue(const TW_UINT8* item) const
{
    const char* text = reinterpret_cast<const char*>(item);
    std::size_t length = 0;
    while (length < m_nTextLength && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

bool CTWAINContainerString::isValidType(TW_UINT16 itemType)
{
    return itemType == m_ItemType;
}

bool CTWAINContainerString::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

void CTWAINContainerString::fillValues(TW_UINT8* destination, std::size_t count) const
{
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
    {
        TW_UINT8* item = destination + i * m_nItemSize;
        std::memset(item, 0, m_nItemSize);
        std::memcpy(item, m_Values[i].data(), std::min<std::size_t>(m_nTextLength, m_Values[i].size()));
    }
}

TW_HANDLE CTWAINContainerString::GetContainer(TW_UINT16 msg)
{
    const TW_UINT16 conType = GetGetType(msg);
    const std::size_t count = m_Values.size();

    if (conType == TWON_ARRAY)
    {
        return CContainerBlock::build(static_cast<TW_UINT32>(kArrayItems + count * m_nItemSize + 1),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, m_ItemType);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          fillValues(data + kArrayItems, count);
                                      });
    }
    if (conType == TWON_ENUMERATION)
    {
        int defaultPosition = 0;
        if (inside(m_DefaultIndex, m_DefaultValues.size()))
            defaultPosition =
                std::max(0, getIndexForValue(m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]));
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(static_cast<TW_UINT32>(kEnumerationItems + count * m_nItemSize + 1),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, m_ItemType);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          putU32(data + 6, currentPosition);
                                          putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                                          fillValues(data + kEnumerationItems, count);
                                      });
    }

    const bool isDefault = msg == MSG_GETDEFAULT;
    if (isDefault ? !inside(m_DefaultIndex, m_DefaultValues.size())
                  : !inside(m_CurrentIndex, m_Values.size()))
    {
        logs::Log::getInstance()->Error(
            "CTWAINContainerString::GetContainer CapID=0x{:04x}: no value to answer", m_CapID);
        return nullptr;
    }
    const std::string& value = isDefault ? m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]
                                         : m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return CContainerBlock::build(static_cast<TW_UINT32>(2 + m_nItemSize),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, m_ItemType);
                                      std::memcpy(data + 2, value.data(),
                                                  std::min<std::size_t>(m_nTextLength, value.size()));
                                  });
}

TW_INT16 CTWAINContainerString::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    static const char* const kWhere = "CTWAINContainerString::Set";
    condCode = TWCC_SUCCESS;
    if (pCap == nullptr)
        return refuseSet(kWhere, "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, m_nItemSize, kWhere, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const std::string value = getValue(block.at(2));
        return applyOneValue<std::string>(kWhere, value, getIndexForValue(value), m_Values, false, condCode);
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkEnumeration(block, kWhere, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const TW_UINT32 count = block.u32(2);
        std::vector<std::string> items(count);
        for (std::size_t i = 0; i < count; ++i)
            items[i] = getValue(block.at(kEnumerationItems + i * m_nItemSize));

        return applyEnumeration<std::string>(
            items, block.u32(6), m_DefaultValues, m_Values,
            [this](const std::string& v)
            {
                const auto found = std::find(m_DefaultValues.begin(), m_DefaultValues.end(), v);
                return found == m_DefaultValues.end() ? -1
                                                      : static_cast<int>(found - m_DefaultValues.begin());
            },
            [](const std::string& a, const std::string& b) { return a == b; }, [](const std::string&) {},
            condCode);
    }

    return refuseSet(kWhere, "container type not taken", TWCC_CAPBADOPERATION, condCode);
}
