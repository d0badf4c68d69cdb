// CTWAINContainer: the base of the capability containers, which keep one capability's values and
// answer the application's gets and sets on it.
#pragma once

#include "twain/twain.h"
#include "logging/Log.h"

#include <cstddef>
#include <functional>
#include <vector>

class CContainerBlock;

// One capability: its item type, the container type answered to each get, the values offered, the
// current and default value, and the messages the application may use on it (a TWQC_ mask).
// Answers are built in the manager's memory and belong to the caller; a set only reads the
// application's container. Used only on the application's thread; no locks.
class CTWAINContainer
{
public:
    CTWAINContainer(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int supportedQueries,
                    TW_UINT16 getCurrentType, TW_UINT16 getDefaultType);
    virtual ~CTWAINContainer();

    // The container type answered to a get message (TWON_ONEVALUE for any other message).
    virtual TW_UINT16 GetGetType(TW_UINT16 msg);

    // Builds the answer to MSG_GET, MSG_GETCURRENT or MSG_GETDEFAULT; null when no block could be
    // allocated (the caller answers TWCC_LOWMEMORY) or there is no value to report.
    virtual TW_HANDLE GetContainer(TW_UINT16 msg) = 0;

    // Applies an application's MSG_SET; leaves a condition code in condCode (TWCC_SUCCESS unless
    // something was refused) and returns TWRC_SUCCESS, TWRC_CHECKSTATUS or TWRC_FAILURE.
    virtual TW_INT16 Set(TW_CAPABILITY* pCap, TW_INT16& condCode) = 0;

    // Restores the values built at construction.
    virtual bool Reset() = 0;

    TW_UINT16 GetCapID() const { return m_CapID; }
    TW_UINT16 GetItemType() const { return m_ItemType; }
    int GetSupportedQueries() const { return m_SupportedQueries; }
    int GetCurrentIndex() const { return m_CurrentIndex; }

    // Whether the query mask allows MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET or MSG_RESET;
    // false for every other message.
    bool isOperationAllowed(TW_UINT16 msg) const;

    // Bytes of one item of the type in a container; 0 for an unknown type.
    static unsigned int getTWTYSize(TW_UINT16 itemType);

protected:
    // Whether Set accepts a request of this item type.
    virtual bool isValidType(TW_UINT16 itemType) = 0;

    // Logs why a set is refused, stores the condition code and returns TWRC_FAILURE.
    TW_INT16 refuseSet(const char* where, const char* reason, TW_UINT16 conditionCode,
                       TW_INT16& condCode) const;

    // Checks an application's one-value before its item is read: the block holds the item of
    // `itemSize` bytes and isValidType takes its item type. TWRC_SUCCESS, or a refusal.
    TW_INT16 checkOneValue(const CContainerBlock& block, std::size_t itemSize, const char* where,
                           TW_INT16& condCode);

    // Checks an application's enumeration before its items are read: an item type that isValidType
    // takes, at least one item, every item inside the block (and no absurd count), and a current
    // index inside the list. TWRC_SUCCESS, or a refusal.
    TW_INT16 checkEnumeration(const CContainerBlock& block, const char* where, TW_INT16& condCode);

    // Applies the items of an application's enumeration: each item must match a value of the full
    // list (`findInFull` gives its position there, or -1) and must not repeat an accepted one; the
    // accepted values, taken from the full list, become the current list, in the application's
    // order. Every rejected item makes the result TWRC_CHECKSTATUS with TWCC_BADVALUE and, when it
    // lies before the requested current index, moves that index back by one, so the index keeps
    // naming the same value. Nothing accepted: TWRC_FAILURE, TWCC_BADVALUE, nothing changed.
    template <typename T>
    TW_INT16 applyEnumeration(const std::vector<T>& items, TW_UINT32 requestedIndex,
                              const std::vector<T>& fullList, std::vector<T>& currentList,
                              const std::function<int(const T&)>& findInFull,
                              const std::function<bool(const T&, const T&)>& same,
                              const std::function<void(const T&)>& onAccepted, TW_INT16& condCode);

    // Applies an application's one-value: on an enumeration the value must be one of the current
    // list (`position` there, or -1) and becomes the current one; on a one-value it becomes the only
    // value. Any other container type refuses it. With `bLogValue` the value taken is logged under
    // `where`.
    template <typename T>
    TW_INT16 applyOneValue(const char* where, const T& value, int position, std::vector<T>& currentList,
                           bool bLogValue, TW_INT16& condCode);

    TW_UINT16 m_CapID;
    TW_UINT16 m_ItemType;
    TW_UINT16 m_GetType;
    TW_UINT16 m_GetCurrentType;
    TW_UINT16 m_GetDefaultType;
    int m_CurrentIndex; // in the current list; -1 until the first value is added
    int m_DefaultIndex; // in the full list; -1 until the first value is added
    int m_SupportedQueries;
};

template <typename T>
TW_INT16 CTWAINContainer::applyEnumeration(const std::vector<T>& items, TW_UINT32 requestedIndex,
                                           const std::vector<T>& fullList, std::vector<T>& currentList,
                                           const std::function<int(const T&)>& findInFull,
                                           const std::function<bool(const T&, const T&)>& same,
                                           const std::function<void(const T&)>& onAccepted,
                                           TW_INT16& condCode)
{
    TW_INT16 result = TWRC_SUCCESS;
    TW_UINT32 current = requestedIndex;
    std::vector<T> accepted;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const int position = findInFull(items[i]);
        bool take = position >= 0;
        if (take)
        {
            const T& value = fullList[static_cast<std::size_t>(position)];
            for (const T& earlier : accepted)
                if (same(earlier, value))
                    take = false;
            if (take)
            {
                accepted.push_back(value);
                onAccepted(value);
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
        condCode = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    currentList = std::move(accepted);
    if (current < currentList.size())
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

template <typename T>
TW_INT16 CTWAINContainer::applyOneValue(const char* where, const T& value, int position,
                                        std::vector<T>& currentList, bool bLogValue, TW_INT16& condCode)
{
    if (m_GetType == TWON_ENUMERATION)
    {
        if (position < 0)
            return refuseSet(where, "value not offered", TWCC_BADVALUE, condCode);
        m_CurrentIndex = position;
        if (bLogValue)
            logs::Log::getInstance()->Info("{} TWON_ONEVALUE container/TWON_ENUMERATION type => Value={}",
                                           where, value);
        return TWRC_SUCCESS;
    }
    if (m_GetType == TWON_ONEVALUE)
    {
        currentList.assign(1, value);
        m_CurrentIndex = 0;
        if (bLogValue)
            logs::Log::getInstance()->Info("{} TWON_ONEVALUE container/TWON_ONEVALUE type => Value={}", where,
                                           value);
        return TWRC_SUCCESS;
    }
    return refuseSet(where, "a one-value cannot be set on this capability", TWCC_CAPBADOPERATION, condCode);
}
