// CTWAINContainerString: the capability container of text values.
#include "twain/CTWAINContainerString.h"

#include "twain/Conversions.h"

#include <algorithm>
#include <cstring>

namespace
{

ContainerListKind kindFor(TW_UINT16 itemType)
{
    // The one-value item is as wide as one text item of this type, one spare byte follows array
    // and enumeration items, and the null line keeps sets from logging information lines or the
    // values they take.
    return ContainerListKind{"CTWAINContainerString", CTWAINContainer::getTWTYSize(itemType), 1, nullptr};
}

} // namespace

CTWAINContainerString::CTWAINContainerString(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType,
                                             int supportedQueries, TW_UINT16 getCurrentType,
                                             TW_UINT16 getDefaultType)
    : CTWAINContainerList(kindFor(itemType), capId, itemType, getType, supportedQueries, getCurrentType,
                          getDefaultType),
      m_nItemSize(getTWTYSize(itemType)), m_nTextLength(getTWTYTextLength(itemType))
{
    // Any other sized type keeps one byte of its item for the terminator.
    if (m_nTextLength == 0 && m_nItemSize > 0)
        m_nTextLength = m_nItemSize - 1;
}

CTWAINContainerString::~CTWAINContainerString() = default;

bool CTWAINContainerString::Add(const std::string& value, bool isDefault)
{
    if (append(value, isDefault))
    {
        // Current and default become the last position of the full list, so when a text is added
        // twice as default, the newly added copy is the one named.
        m_DefaultIndex = static_cast<int>(m_DefaultValues.size()) - 1;
        m_CurrentIndex = m_DefaultIndex;
    }
    return true;
}

bool CTWAINContainerString::GetCurrent(std::string& value)
{
    return readCurrent(value, TWQC_GETCURRENT);
}

bool CTWAINContainerString::GetDefault(std::string& value)
{
    return readDefault(value, TWQC_GETDEFAULT);
}

bool CTWAINContainerString::SetCurrent(const std::string& value)
{
    return takeValue(value);
}

int CTWAINContainerString::getIndexForValue(const std::string& value) const
{
    return positionIn(m_Values, value);
}

std::string CTWAINContainerString::getValue(const TW_UINT8* item) const
{
    const char* text = reinterpret_cast<const char*>(item);
    std::size_t length = 0;
    // The length bound ends the scan even when the application's item holds no zero byte within
    // the text length.
    while (length < m_nTextLength && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

bool CTWAINContainerString::isValidType(TW_UINT16 itemType)
{
    // Only the container's own text type is taken, since texts are read and written at this type's
    // item size and text length.
    return itemType == m_ItemType;
}

void CTWAINContainerString::fillValues(TW_UINT8* destination, std::size_t count) const
{
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
    {
        TW_UINT8* item = destination + i * m_nItemSize;
        // Clearing first leaves every byte after the text at zero, so the item ends in its
        // terminator whenever the text length is below the item size.
        std::memset(item, 0, m_nItemSize);
        std::memcpy(item, m_Values[i].data(), std::min<std::size_t>(m_nTextLength, m_Values[i].size()));
    }
}

std::string CTWAINContainerString::readItem(const TW_UINT8* item, TW_UINT16) const
{
    return getValue(item);
}

void CTWAINContainerString::writeOneValue(TW_UINT8* item, const std::string& value) const
{
    // Copies no terminator; it depends on the one-value item being cleared beforehand, as the
    // shared answer code does.
    std::memcpy(item, value.data(), std::min<std::size_t>(m_nTextLength, value.size()));
}
