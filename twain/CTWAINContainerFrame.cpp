// CTWAINContainerFrame: the capability container of frames.
#include "twain/CTWAINContainerFrame.h"

#include "logging/Log.h"

#include <cstring>

namespace
{

constexpr std::size_t kFrameSize = sizeof(TW_FRAME);
// Until setCurrentUnits is called, frames are converted as pixels at 100 in both directions.
constexpr float kInitialResolution = 100.0f;

const ContainerListKind kKind{"CTWAINContainerFrame", kFrameSize, 0, nullptr};

} // namespace

CTWAINContainerFrame::CTWAINContainerFrame(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries,
                                           TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
    : CTWAINContainerList(kKind, capId, TWTY_FRAME, getType, supportedQueries, getCurrentType,
                          getDefaultType),
      m_nCurrentUnits(TWUN_PIXELS), m_fXResolution(kInitialResolution), m_fYResolution(kInitialResolution)
{
}

CTWAINContainerFrame::~CTWAINContainerFrame() = default;

bool CTWAINContainerFrame::Add(const InternalFrame& frame, bool isDefault)
{
    if (append(frame, isDefault))
    {
        // Each index is looked up in its own list: after a set has narrowed the current list the
        // two lists no longer line up, and the default index must still name this frame.
        m_CurrentIndex = getIndexForValue(frame);
        // The lookup in m_DefaultValues uses the same positionIn matching as the current list.
        m_DefaultIndex = positionIn(m_DefaultValues, frame);
    }
    return true;
}

bool CTWAINContainerFrame::Add(int left, int top, int right, int bottom, bool isDefault)
{
    // Builds the frame from the four edges and adds it as above.
    return Add(InternalFrame(left, top, right, bottom), isDefault);
}

bool CTWAINContainerFrame::GetCurrent(InternalFrame& frame)
{
    return readCurrent(frame, TWQC_GETCURRENT);
}

bool CTWAINContainerFrame::GetDefault(InternalFrame& frame)
{
    return readDefault(frame, TWQC_GETDEFAULT);
}

bool CTWAINContainerFrame::Set(const InternalFrame& frame)
{
    // Refused only when no frame has ever been added. The default list is never touched here.
    if (m_DefaultIndex == -1)
        return false;
    // The current list becomes just this frame, dropping any other offered frames.
    m_Values.assign(1, frame);
    m_CurrentIndex = 0;
    return true;
}

bool CTWAINContainerFrame::SetCurrent(const InternalFrame& frame)
{
    return selectValue(frame);
}

bool CTWAINContainerFrame::SetCurrent(int left, int top, int right, int bottom)
{
    return SetCurrent(InternalFrame(left, top, right, bottom));
}

int CTWAINContainerFrame::getIndexForValue(const InternalFrame& frame) const
{
    return positionIn(m_Values, frame);
}

// readItem and writeOneValue convert with these values. They must match the application's units
// before a get or set, or frames are converted with the old units.
void CTWAINContainerFrame::setCurrentUnits(int units, float xResolution, float yResolution)
{
    m_nCurrentUnits = units;
    m_fXResolution = xResolution;
    m_fYResolution = yResolution;
}

bool CTWAINContainerFrame::isValidType(TW_UINT16 itemType)
{
    return itemType == TWTY_FRAME;
}

InternalFrame CTWAINContainerFrame::readItem(const TW_UINT8* item, TW_UINT16) const
{
    TW_FRAME frame;
    std::memcpy(&frame, item, sizeof frame);
    // Converts the application's frame from its current units and resolution into the internal
    // form.
    return InternalFrame(frame, m_nCurrentUnits, m_fXResolution, m_fYResolution);
}

void CTWAINContainerFrame::fillValues(TW_UINT8* destination, std::size_t count) const
{
    // The loop stops at the shorter of count and the list; items are spaced sizeof(TW_FRAME)
    // apart.
    for (std::size_t i = 0; i < count && i < m_Values.size(); ++i)
        writeOneValue(destination + i * kFrameSize, m_Values[i]);
}

void CTWAINContainerFrame::writeOneValue(TW_UINT8* item, const InternalFrame& value) const
{
    // Converts back into the application's current units, the reverse of readItem.
    const TW_FRAME frame = value.AsTW_FRAME(m_nCurrentUnits, m_fXResolution, m_fYResolution);
    std::memcpy(item, &frame, kFrameSize);
}

TW_INT16 CTWAINContainerFrame::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    // A null capability goes on to the list's Set; only a present capability with another
    // container type is refused here.
    if (pCap != nullptr && pCap->ConType != TWON_ONEVALUE && pCap->ConType != TWON_ENUMERATION)
    {
        condCode = TWCC_SUCCESS;
        return refuseSet(setWhere(), "container type not taken", TWCC_BADVALUE, condCode);
    }
    return CTWAINContainerList::Set(pCap, condCode);
}

TW_INT16 CTWAINContainerFrame::setOneValue(const InternalFrame& value, TW_INT16& condCode)
{
    // A one-value is taken only when MSG_GET answers an enumeration or a one-value.
    if (m_GetType != TWON_ENUMERATION && m_GetType != TWON_ONEVALUE)
        return refuseSet(setWhere(), "a one-value cannot be set on this capability", TWCC_CAPBADOPERATION,
                         condCode);
    // Answering success while keeping nothing would let the application believe its frame is in use.
    if (m_DefaultIndex == -1)
        return refuseSet(setWhere(), "the capability offers no frame", TWCC_BADVALUE, condCode);
    // Calls the frame overload, which replaces the current list with this one frame and makes it
    // current.
    Set(value);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINContainerFrame::setEnumeration(const std::vector<InternalFrame>& items, TW_UINT32, TW_INT16&)
{
    // The application's frames replace the current list wholesale, and the first becomes current.
    // The index the application named is not read, and the default list stays unchanged.
    m_Values = items;
    m_CurrentIndex = 0;
    // Logged under Set, the operation this is a step of, on purpose.
    logs::logger()->Info("CTWAINContainerFrame::Set TWON_ENUMERATION container: {} frames", items.size());
    return TWRC_SUCCESS;
}
