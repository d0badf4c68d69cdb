// CTWAINContainerList: the base of the capability containers that keep a list of values (integer,
// boolean, fixed-point, text and frame): the two lists, their answers and the reading of a set.
#pragma once

#include "twain/CContainerBlock.h"
#include "twain/CTWAINContainer.h"
#include "logging/Log.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// What sets one kind of list container apart in the code they share.
struct ContainerListKind
{
    const char* name;             // the class name, which the container's log lines start with
    std::size_t oneValueItemSize; // bytes of the item of a one-value, as answered and as read
    std::size_t spareBytes;       // spare bytes behind the items of an array or enumeration answer
    // The information line that starts an enumeration set; null for a container whose sets log
    // no information lines (nor the values they take).
    const char* enumerationLine;
};

// A full list (every value added, changed only by append) and a current list (what the application
// may choose from now: narrowed by an enumeration set, replaced by a one-value set on a container
// answered as a one-value, restored by Reset), with the current index in the current list and the
// default index in the full list. The answers to the gets and the checks of an application's block
// are the same for every kind; each kind says how its values compare (positionIn), how its items
// are read and written, and may change what a one-value or an enumeration set does with them.
// Used only on the application's thread; no locks.
template <typename T> class CTWAINContainerList : public CTWAINContainer
{
public:
    // Answers MSG_GET, MSG_GETCURRENT or MSG_GETDEFAULT as the container type GetGetType gives for
    // it: the current list as an array or an enumeration, or the current value (the default value
    // for MSG_GETDEFAULT) as a one-value. Null when no block could be allocated or there is no
    // value to answer.
    TW_HANDLE GetContainer(TW_UINT16 msg) override;

    // Reads an application's one-value or enumeration within its block and hands its values to
    // setOneValue or setEnumeration; refuses every other container type with TWCC_CAPBADOPERATION.
    TW_INT16 Set(TW_CAPABILITY* pCap, TW_INT16& condCode) override;

    // The current list becomes the full list again and the current index the default index.
    // Always true.
    bool Reset() override;

    const std::vector<T>& GetSupported() const { return m_Values; }

protected:
    CTWAINContainerList(const ContainerListKind& kind, TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType,
                        int supportedQueries, TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
        : CTWAINContainer(capId, itemType, getType, supportedQueries, getCurrentType, getDefaultType),
          m_Kind(kind), m_SetWhere(std::string(kind.name) + "::Set")
    {
    }

    // First position in `list` of a value the same as `value`, -1 when none; by operator== unless
    // a container compares otherwise.
    virtual int positionIn(const std::vector<T>& list, const T& value) const;

    // One item of an application's container at `item`, of an item type that isValidType took.
    virtual T readItem(const TW_UINT8* item, TW_UINT16 itemType) const = 0;
    // Writes the first `count` values of the current list as items one after another, into a
    // cleared block.
    virtual void fillValues(TW_UINT8* destination, std::size_t count) const = 0;
    // Writes the item of a one-value answer (oneValueItemSize bytes, cleared).
    virtual void writeOneValue(TW_UINT8* item, const T& value) const = 0;

    // Applies a one-value set: on a container answered as an enumeration the value must be one of
    // the current list and becomes the current one; on one answered as a one-value it becomes the
    // only value. Any other container refuses it.
    virtual TW_INT16 setOneValue(const T& value, TW_INT16& condCode);

    // Applies the items of an enumeration set (at least one, each read by readItem). The requested
    // current index must name one of them. Each item must match a value of the full list and must
    // not repeat an accepted one; the accepted values, taken from the full list, become the current
    // list, in the application's order. Every rejected item makes the result TWRC_CHECKSTATUS with
    // TWCC_BADVALUE and, when it lies before the requested current index, moves that index back by
    // one, so the index keeps naming the same value. Nothing accepted: TWRC_FAILURE, TWCC_BADVALUE,
    // nothing changed.
    virtual TW_INT16 setEnumeration(const std::vector<T>& items, TW_UINT32 requestedIndex,
                                    TW_INT16& condCode);

    // Logs a value that an enumeration set took, for the containers that log their sets.
    virtual void logAccepted(const T& value) const;

    // Appends the value to both lists; true when it is to become current and default: asked for,
    // or the first value added.
    bool append(const T& value, bool isDefault);

    // Copies the current (default) value into `value`; false, `value` left alone, when the index
    // lies outside its list or the query mask lacks `requiredQuery` (0 asks for nothing).
    bool readCurrent(T& value, int requiredQuery = 0) const;
    bool readDefault(T& value, int requiredQuery = 0) const;

    // The value's position in the current list becomes current; false, nothing changed, when absent.
    bool selectValue(const T& value);
    // On a container answered as a one-value the value becomes the only one of the current list
    // (true); otherwise as selectValue.
    bool takeValue(const T& value);

    const char* setWhere() const { return m_SetWhere.c_str(); }

    std::vector<T> m_Values;        // current list
    std::vector<T> m_DefaultValues; // full list: changed only by append

private:
    static bool inside(int index, std::size_t size)
    {
        return index >= 0 && static_cast<std::size_t>(index) < size;
    }

    ContainerListKind m_Kind;
    std::string m_SetWhere;
};

template <typename T> int CTWAINContainerList<T>::positionIn(const std::vector<T>& list, const T& value) const
{
    const auto found = std::find(list.begin(), list.end(), value);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

template <typename T> bool CTWAINContainerList<T>::append(const T& value, bool isDefault)
{
    m_Values.push_back(value);
    m_DefaultValues.push_back(value);
    return isDefault || m_DefaultIndex == -1;
}

template <typename T> bool CTWAINContainerList<T>::readCurrent(T& value, int requiredQuery) const
{
    if ((m_SupportedQueries & requiredQuery) != requiredQuery || !inside(m_CurrentIndex, m_Values.size()))
        return false;
    value = m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return true;
}

template <typename T> bool CTWAINContainerList<T>::readDefault(T& value, int requiredQuery) const
{
    if ((m_SupportedQueries & requiredQuery) != requiredQuery ||
        !inside(m_DefaultIndex, m_DefaultValues.size()))
        return false;
    value = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)];
    return true;
}

template <typename T> bool CTWAINContainerList<T>::selectValue(const T& value)
{
    const int position = positionIn(m_Values, value);
    if (position < 0)
        return false;
    m_CurrentIndex = position;
    return true;
}

template <typename T> bool CTWAINContainerList<T>::takeValue(const T& value)
{
    if (m_GetType != TWON_ONEVALUE)
        return selectValue(value);
    m_Values.assign(1, value);
    m_CurrentIndex = 0;
    return true;
}

template <typename T> bool CTWAINContainerList<T>::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

template <typename T> TW_HANDLE CTWAINContainerList<T>::GetContainer(TW_UINT16 msg)
{
    using namespace containerlayout;
    const TW_UINT16 conType = GetGetType(msg);
    const std::size_t count = m_Values.size();
    const std::size_t itemSize = getTWTYSize(m_ItemType);

    if (conType == TWON_ARRAY)
    {
        return CContainerBlock::build(
            static_cast<TW_UINT32>(kArrayItems + count * itemSize + m_Kind.spareBytes),
            [&](TW_UINT8* data)
            {
                putU16(data, m_ItemType);
                putU32(data + 2, static_cast<TW_UINT32>(count));
                fillValues(data + kArrayItems, count);
            });
    }
    if (conType == TWON_ENUMERATION)
    {
        // The default index names the default value in the current list, which a set may have
        // narrowed or replaced so that it no longer holds it: then 0.
        int defaultPosition = 0;
        if (inside(m_DefaultIndex, m_DefaultValues.size()))
            defaultPosition =
                std::max(0, positionIn(m_Values, m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]));
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(
            static_cast<TW_UINT32>(kEnumerationItems + count * itemSize + m_Kind.spareBytes),
            [&](TW_UINT8* data)
            {
                putU16(data, m_ItemType);
                putU32(data + 2, static_cast<TW_UINT32>(count));
                putU32(data + 6, currentPosition);
                putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                fillValues(data + kEnumerationItems, count);
            });
    }

    T value{};
    if (!(msg == MSG_GETDEFAULT ? readDefault(value) : readCurrent(value)))
    {
        logs::logger()->Error("{}::GetContainer CapID=0x{:04x}: no value to answer", m_Kind.name, m_CapID);
        return nullptr;
    }
    return CContainerBlock::build(static_cast<TW_UINT32>(2 + m_Kind.oneValueItemSize),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, m_ItemType);
                                      writeOneValue(data + 2, value);
                                  });
}

template <typename T> TW_INT16 CTWAINContainerList<T>::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    using namespace containerlayout;
    const char* const where = setWhere();
    condCode = TWCC_SUCCESS;
    if (pCap == nullptr)
        return refuseSet(where, "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, m_Kind.oneValueItemSize, where, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        return setOneValue(readItem(block.at(2), block.u16(0)), condCode);
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        if (m_Kind.enumerationLine != nullptr)
            logs::logger()->Info(m_Kind.enumerationLine);
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkEnumeration(block, where, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        const TW_UINT16 itemType = block.u16(0);
        const std::size_t itemSize = getTWTYSize(itemType);
        const TW_UINT32 count = block.u32(2);
        std::vector<T> items;
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(readItem(block.at(kEnumerationItems + i * itemSize), itemType));
        return setEnumeration(items, block.u32(6), condCode);
    }

    return refuseSet(where, "container type not taken", TWCC_CAPBADOPERATION, condCode);
}

template <typename T> TW_INT16 CTWAINContainerList<T>::setOneValue(const T& value, TW_INT16& condCode)
{
    const char* const where = setWhere();
    const char* line = nullptr;
    if (m_GetType == TWON_ENUMERATION)
    {
        if (!selectValue(value))
            return refuseSet(where, "value not offered", TWCC_BADVALUE, condCode);
        line = "{} TWON_ONEVALUE container/TWON_ENUMERATION type => Value={}";
    }
    else if (m_GetType == TWON_ONEVALUE)
    {
        takeValue(value);
        line = "{} TWON_ONEVALUE container/TWON_ONEVALUE type => Value={}";
    }
    else
    {
        return refuseSet(where, "a one-value cannot be set on this capability", TWCC_CAPBADOPERATION,
                         condCode);
    }
    // A frame has no text form; its container logs no values.
    if constexpr (fmt::is_formattable<T>::value)
    {
        if (m_Kind.enumerationLine != nullptr)
            logs::logger()->Info(line, where, value);
    }
    return TWRC_SUCCESS;
}

template <typename T>
TW_INT16 CTWAINContainerList<T>::setEnumeration(const std::vector<T>& items, TW_UINT32 requestedIndex,
                                                TW_INT16& condCode)
{
    const char* const where = setWhere();
    if (requestedIndex >= items.size())
        return refuseSet(where, "the current index lies outside the items", TWCC_BADVALUE, condCode);

    TW_INT16 result = TWRC_SUCCESS;
    TW_UINT32 current = requestedIndex;
    std::vector<T> accepted;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const int position = positionIn(m_DefaultValues, items[i]);
        bool take = position >= 0;
        if (take)
        {
            const T& value = m_DefaultValues[static_cast<std::size_t>(position)];
            take = std::find(accepted.begin(), accepted.end(), value) == accepted.end();
            if (take)
            {
                accepted.push_back(value);
                logAccepted(value);
            }
        }
        if (!take)
        {
            condCode = TWCC_BADVALUE;
            result = TWRC_CHECKSTATUS;
            if (i < requestedIndex)
                --current;
        }
    }
    if (accepted.empty())
    {
        if (m_Kind.enumerationLine != nullptr)
            logs::logger()->Error("{} CapID=0x{:04x}: no item of the enumeration is offered", where, m_CapID);
        condCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    m_Values = std::move(accepted);
    if (current < m_Values.size())
    {
        m_CurrentIndex = static_cast<int>(current);
    }
    else
    {
        m_CurrentIndex = 0;
        condCode = TWCC_BADVALUE;
        result = TWRC_CHECKSTATUS;
    }
    return result;
}

template <typename T> void CTWAINContainerList<T>::logAccepted(const T& value) const
{
    if constexpr (fmt::is_formattable<T>::value)
    {
        if (m_Kind.enumerationLine != nullptr)
            logs::logger()->Info("{} Value={}", setWhere(), value);
    }
}
