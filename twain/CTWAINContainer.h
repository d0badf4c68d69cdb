// CTWAINContainer: the base of the capability containers, which keep one capability's values and
// answer the application's gets and sets on it.
#pragma once

#include "twain/twain.h"

#include <cstddef>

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
    // takes, at least one item, and every item inside the block (and no absurd count). Whether the
    // current index it names matters is the container's business. TWRC_SUCCESS, or a refusal.
    TW_INT16 checkEnumeration(const CContainerBlock& block, const char* where, TW_INT16& condCode);

    TW_UINT16 m_CapID;
    TW_UINT16 m_ItemType;
    TW_UINT16 m_GetType;
    TW_UINT16 m_GetCurrentType;
    TW_UINT16 m_GetDefaultType;
    int m_CurrentIndex; // in the current list; -1 until the first value is added
    int m_DefaultIndex; // in the full list; -1 until the first value is added
    int m_SupportedQueries;
};
