// CTWAINContainer: the base of the capability containers.
#include "twain/CTWAINContainer.h"

#include "twain/CContainerBlock.h"
#include "twain/Conversions.h"
#include "logging/Log.h"

// Both indices start at -1, meaning no value yet. supportedQueries is a TWQC_ bit mask that
// isOperationAllowed tests against the message.
CTWAINContainer::CTWAINContainer(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT16 getType, int supportedQueries,
                                 TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
    : m_CapID(capId), m_ItemType(itemType), m_GetType(getType), m_GetCurrentType(getCurrentType),
      m_GetDefaultType(getDefaultType), m_CurrentIndex(-1), m_DefaultIndex(-1),
      m_SupportedQueries(supportedQueries)
{
}

CTWAINContainer::~CTWAINContainer() = default;

TW_UINT16 CTWAINContainer::GetGetType(TW_UINT16 msg)
{
    // Each get message is answered with the container type given at construction. MSG_SET,
    // MSG_RESET and any other message fall to TWON_ONEVALUE.
    switch (msg)
    {
    case MSG_GET:
        return m_GetType;
    case MSG_GETCURRENT:
        return m_GetCurrentType;
    case MSG_GETDEFAULT:
        return m_GetDefaultType;
    default:
        return TWON_ONEVALUE;
    }
}

bool CTWAINContainer::isOperationAllowed(TW_UINT16 msg) const
{
    // Every listed message sets a bit before the test. An unlisted message returns false before
    // the zero bit could be tested.
    int bit = 0;
    switch (msg)
    {
    case MSG_GET:
        bit = TWQC_GET;
        break;
    case MSG_GETCURRENT:
        bit = TWQC_GETCURRENT;
        break;
    case MSG_GETDEFAULT:
        bit = TWQC_GETDEFAULT;
        break;
    case MSG_SET:
        bit = TWQC_SET;
        break;
    case MSG_RESET:
        bit = TWQC_RESET;
        break;
    default:
        return false;
    }
    // For example, a mask of TWQC_GET | TWQC_SET with MSG_GETCURRENT gives TWQC_GETCURRENT & mask
    // == 0, so the message is refused.
    return (m_SupportedQueries & bit) != 0;
}

unsigned int CTWAINContainer::getTWTYSize(TW_UINT16 itemType)
{
    // No container of ours holds handles; the free getTWTYsize gives their width where it matters.
    return itemType == TWTY_HANDLE ? 0u : static_cast<unsigned int>(getTWTYsize(itemType));
}

TW_INT16 CTWAINContainer::refuseSet(const char* where, const char* reason, TW_UINT16 conditionCode,
                                    TW_INT16& condCode) const
{
    // The capability is logged as four hex digits, for example 0x1101, so refusals from different
    // containers can be told apart.
    logs::logger()->Error("{} CapID=0x{:04x}: {}", where, m_CapID, reason);
    condCode = static_cast<TW_INT16>(conditionCode);
    // Always failure, so callers can write `return refuseSet(...)` as a single step.
    return TWRC_FAILURE;
}

TW_INT16 CTWAINContainer::checkOneValue(const CContainerBlock& block, std::size_t itemSize, const char* where,
                                        TW_INT16& condCode)
{
    // The order of checks matters: the block must be open before its length is asked, and long
    // enough before the item type at offset 0 is read.
    if (!block.isOpen())
        return refuseSet(where, "the container cannot be opened", TWCC_LOWMEMORY, condCode);
    // The item follows the two-byte item type. A TW_FIX32 item, for example, needs 2 + 4 = 6
    // bytes.
    if (!block.holds(2 + itemSize))
        return refuseSet(where, "the one-value is shorter than its item", TWCC_BADVALUE, condCode);
    if (!isValidType(block.u16(0)))
        return refuseSet(where, "item type not taken", TWCC_CAPBADOPERATION, condCode);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINContainer::checkEnumeration(const CContainerBlock& block, const char* where,
                                           TW_INT16& condCode)
{
    // The enumeration header is the item type at offset 0 and the item count at offset 2; the
    // items start at kItems.
    constexpr std::size_t kItems = containerlayout::kEnumerationItems;
    if (!block.isOpen())
        return refuseSet(where, "the container cannot be opened", TWCC_LOWMEMORY, condCode);
    if (!block.holds(kItems))
        return refuseSet(where, "the enumeration is shorter than its header", TWCC_BADVALUE, condCode);
    const TW_UINT16 itemType = block.u16(0);
    if (!isValidType(itemType))
        return refuseSet(where, "item type not taken", TWCC_CAPBADOPERATION, condCode);
    const TW_UINT32 count = block.u32(2);
    // An empty enumeration is refused before the size check, so a zero count never reaches
    // holdsItems.
    if (count == 0)
        return refuseSet(where, "the enumeration has no items", TWCC_BADVALUE, condCode);
    // Checks that kItems plus count items of the type's width fit in the block, before any item is
    // read.
    if (!block.holdsItems(kItems, count, getTWTYSize(itemType)))
        return refuseSet(where, "the item count exceeds the container", TWCC_BADVALUE, condCode);
    return TWRC_SUCCESS;
}
