// CTWAINContainerBool: the capability container of TWTY_BOOL values.
#include "twain/CTWAINContainerBool.h"

#include "logging/Log.h"

#include <cstring>

using namespace containerlayout;

namespace
{

const ContainerListKind kKind{"CTWAINContainerBool", sizeof(TW_UINT32), 1,
                              "CTWAINContainerBool::Set TWON_ENUMERATION"};

// Values are kept as ints, so the list can be a plain vector. For example, true is stored as 1 and
// false as 0.
int truth(bool value)
{
    return value ? 1 : 0;
}

} // namespace

CTWAINContainerBool::CTWAINContainerBool(TW_UINT16 capId, bool showAll, int supportedQueries)
    : CTWAINContainerList(kKind, capId, TWTY_BOOL, TWON_ENUMERATION, supportedQueries, TWON_ONEVALUE,
                          TWON_ONEVALUE),
      m_bShowAll(showAll)
{
}

CTWAINContainerBool::~CTWAINContainerBool() = default;

bool CTWAINContainerBool::Add(bool value, bool isDefault)
{
    // When append reports success, both indices name the last element of their own list. For
    // example, adding false and then true gives m_Values {0, 1} and current index 1.
    if (append(truth(value), isDefault))
    {
        m_CurrentIndex = static_cast<int>(m_Values.size()) - 1;
        m_DefaultIndex = static_cast<int>(m_DefaultValues.size()) - 1;
    }
    // Returns true whatever append reported.
    return true;
}

bool CTWAINContainerBool::GetCurrent(bool& value)
{
    int stored = 0;
    // On failure, `value` keeps whatever the caller passed in.
    if (!readCurrent(stored))
        return false;
    value = stored != 0;
    return true;
}

bool CTWAINContainerBool::GetDefault(bool& value)
{
    int stored = 0;
    if (!readDefault(stored))
        return false;
    value = stored != 0;
    return true;
}

bool CTWAINContainerBool::SetCurrent(bool value)
{
    // selectValue finds the position through positionIn, so matching is by truth.
    return selectValue(truth(value));
}

int CTWAINContainerBool::getIndexForValue(bool value) const
{
    return positionIn(m_Values, truth(value));
}

bool CTWAINContainerBool::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_BOOL;
}

int CTWAINContainerBool::positionIn(const std::vector<int>& list, const int& value) const
{
    // Only truth counts: a stored 1 matches a requested 2. The first match wins, so a later
    // duplicate is never chosen.
    for (std::size_t i = 0; i < list.size(); ++i)
        if ((list[i] != 0) == (value != 0))
            return static_cast<int>(i);
    return -1;
}

int CTWAINContainerBool::readItem(const TW_UINT8* item, TW_UINT16) const
{
    // Any non-zero TW_BOOL is true.
    TW_UINT16 value;
    // memcpy reads the two bytes without relying on the container being aligned for TW_UINT16.
    std::memcpy(&value, item, sizeof value);
    // For example, a stored 0x0100 is non-zero, so it is kept as 1.
    return truth(value != 0);
}

void CTWAINContainerBool::fillValues(TW_UINT8* destination, std::size_t count) const
{
    // The loop stops at the shorter of count and the list, so no more than the list holds is ever
    // written. Items are spaced sizeof(TW_BOOL) apart.
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
        putU16(destination + i * sizeof(TW_BOOL), static_cast<TW_UINT16>(truth(m_Values[i] != 0)));
}

void CTWAINContainerBool::writeOneValue(TW_UINT8* item, const int& value) const
{
    putU32(item, value != 0 ? 1u : 0u);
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
    // Messages other than the three gets get null here, before the list code is reached.
    if (msg != MSG_GET && msg != MSG_GETCURRENT && msg != MSG_GETDEFAULT)
        return nullptr;
    return CTWAINContainerList::GetContainer(msg);
}

TW_INT16 CTWAINContainerBool::setOneValue(const int& value, TW_INT16& condCode)
{
    // This hook and logAccepted log under Set, the operation they are steps of, on purpose.
    logs::logger()->Info("CTWAINContainerBool::Set TWON_ONEVALUE Value={}", value != 0);
    // The list and current index stay as they were; the application gets TWCC_BADVALUE.
    if (!selectValue(value))
        return refuseSet(setWhere(), "value not offered", TWCC_BADVALUE, condCode);
    return TWRC_SUCCESS;
}

void CTWAINContainerBool::logAccepted(const int& value) const
{
    logs::logger()->Info("CTWAINContainerBool::Set Value={}", value != 0);
}
