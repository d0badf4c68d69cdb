// CTWAINContainerFrame: the capability container of frames.
#include "twain/CTWAINContainerFrame.h"

#include "twain/CContainerBlock.h"
#include "logging/Log.h"

#include <cstring>

using namespace containerlayout;

namespace
{

constexpr std::size_t kFrameSize = sizeof(TW_FRAME);
constexpr float kInitialResolution = 100.0f;

bool inside(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

int firstEqual(const std::vector<InternalFrame>& frames, const InternalFrame& frame)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == frame)
            return static_cast<int>(i);
    return -1;
}

} // namespace

CTWAINContainerFrame::CTWAINContainerFrame(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries,
                                           TW_UINT16 getCurrentType, TW_UINT16 getDefaultType)
    : CTWAINContainer(capId, TWTY_FRAME, getType, supportedQueries, getCurrentType, getDefaultType),
      m_nCurrentUnits(TWUN_PIXELS), m_fXResolution(kInitialResolution), m_fYResolution(kInitialResolution)
{
}

CTWAINContainerFrame::~CTWAINContainerFrame() = default;

bool CTWAINContainerFrame::Add(const InternalFrame& frame, bool isDefault)
{
    m_Values.push_back(frame);
    m_DefaultValues.push_back(frame);
    if (isDefault || m_DefaultIndex == -1)
    {
        // Each index is looked up in its own list: after a set has narrowed the current list the
        // two lists no longer line up, and the default index must still name this frame.
        m_CurrentIndex = getIndexForValue(frame);
        m_DefaultIndex = firstEqual(m_DefaultValues, frame);
    }
    return true;
}

bool CTWAINContainerFrame::Add(int left, int top, int right, int bottom, bool isDefault)
{
    return Add(InternalFrame(left, top, right, bottom), isDefault);
}

bool CTWAINContainerFrame::GetCurrent(InternalFrame& frame)
{
    if ((m_SupportedQueries & TWQC_GETCURRENT) == 0 || !inside(m_CurrentIndex, m_Values.size()))
        return false;
    frame = m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    return true;
}

bool CTWAINContainerFrame::GetDefault(InternalFrame& frame)
{
    if ((m_SupportedQueries & TWQC_GETDEFAULT) == 0 || !inside(m_DefaultIndex, m_DefaultValues.size()))
        return false;
    frame = m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)];
    return true;
}

bool CTWAINContainerFrame::Set(const InternalFrame& frame)
{
    if (m_DefaultIndex == -1)
        return false;
    m_Values.assign(1, frame);
    m_CurrentIndex = 0;
    return true;
}

bool CTWAINContainerFrame::SetCurrent(const InternalFrame& frame)
{
    const int position = getIndexForValue(frame);
    if (position < 0)
        return false;
    m_CurrentIndex = position;
    return true;
}

bool CTWAINContainerFrame::SetCurrent(int left, int top, int right, int bottom)
{
    return SetCurrent(InternalFrame(left, top, right, bottom));
}

int CTWAINContainerFrame::getIndexForValue(const InternalFrame& frame) const
{
    return firstEqual(m_Values, frame);
}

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

bool CTWAINContainerFrame::Reset()
{
    m_Values = m_DefaultValues;
    m_CurrentIndex = m_DefaultIndex;
    return true;
}

void CTWAINContainerFrame::fillFrames(TW_UINT8* destination) const
{
    for (std::size_t i = 0; i < m_Values.size(); ++i)
    {
        const TW_FRAME frame = m_Values[i].AsTW_FRAME(m_nCurrentUnits, m_fXResolution, m_fYResolution);
        std::memcpy(destination + i * kFrameSize, &frame, kFrameSize);
    }
}

InternalFrame CTWAINContainerFrame::fromApplication(const TW_UINT8* item) const
{
    TW_FRAME frame;
    std::memcpy(&frame, item, sizeof frame);
    return InternalFrame(frame, m_nCurrentUnits, m_fXResolution, m_fYResolution);
}

TW_HANDLE CTWAINContainerFrame::GetContainer(TW_UINT16 msg)
{
    const TW_UINT16 conType = GetGetType(msg);
    const std::size_t count = m_Values.size();

    if (conType == TWON_ARRAY)
    {
        return CContainerBlock::build(static_cast<TW_UINT32>(kArrayItems + count * kFrameSize),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_FRAME);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          fillFrames(data + kArrayItems);
                                      });
    }
    if (conType == TWON_ENUMERATION)
    {
        // The default index names the default frame in the current list, which a set may have
        // replaced so that it no longer holds it: then 0.
        int defaultPosition = 0;
        if (inside(m_DefaultIndex, m_DefaultValues.size()))
        {
            const int found = getIndexForValue(m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]);
            defaultPosition = found < 0 ? 0 : found;
        }
        const TW_UINT32 currentPosition = m_CurrentIndex < 0 ? 0u : static_cast<TW_UINT32>(m_CurrentIndex);
        return CContainerBlock::build(static_cast<TW_UINT32>(kEnumerationItems + count * kFrameSize),
                                      [&](TW_UINT8* data)
                                      {
                                          putU16(data, TWTY_FRAME);
                                          putU32(data + 2, static_cast<TW_UINT32>(count));
                                          putU32(data + 6, currentPosition);
                                          putU32(data + 10, static_cast<TW_UINT32>(defaultPosition));
                                          fillFrames(data + kEnumerationItems);
                                      });
    }

    const bool isDefault = msg == MSG_GETDEFAULT;
    if (isDefault ? !inside(m_DefaultIndex, m_DefaultValues.size())
                  : !inside(m_CurrentIndex, m_Values.size()))
    {
        logs::Log::getInstance()->Error(
            "CTWAINContainerFrame::GetContainer CapID=0x{:04x}: no frame to answer", m_CapID);
        return nullptr;
    }
    const InternalFrame& value = isDefault ? m_DefaultValues[static_cast<std::size_t>(m_DefaultIndex)]
                                           : m_Values[static_cast<std::size_t>(m_CurrentIndex)];
    const TW_FRAME frame = value.AsTW_FRAME(m_nCurrentUnits, m_fXResolution, m_fYResolution);
    return CContainerBlock::build(static_cast<TW_UINT32>(2 + kFrameSize),
                                  [&](TW_UINT8* data)
                                  {
                                      putU16(data, TWTY_FRAME);
                                      std::memcpy(data + 2, &frame, kFrameSize);
                                  });
}

TW_INT16 CTWAINContainerFrame::Set(TW_CAPABILITY* pCap, TW_INT16& condCode)
{
    static const char* const kWhere = "CTWAINContainerFrame::Set";
    condCode = TWCC_SUCCESS;
    if (pCap == nullptr)
        return refuseSet(kWhere, "no capability", TWCC_BADVALUE, condCode);

    if (pCap->ConType == TWON_ONEVALUE)
    {
        CContainerBlock block(pCap->hContainer);
        const TW_INT16 check = checkOneValue(block, kFrameSize, kWhere, condCode);
        if (check != TWRC_SUCCESS)
            return check;
        if (m_GetType != TWON_ENUMERATION && m_GetType != TWON_ONEVALUE)
            return refuseSet(kWhere, "a one-value cannot be set on this capability", TWCC_CAPBADOPERATION,
                             condCode);
        // Answering success while keeping nothing would let the application believe its frame
        // is in use.
        if (m_DefaultIndex == -1)
            return refuseSet(kWhere, "the capability offers no frame", TWCC_BADVALUE, condCode);
        Set(fromApplication(block.at(2)));
        return TWRC_SUCCESS;
    }

    if (pCap->ConType == TWON_ENUMERATION)
    {
        CContainerBlock block(pCap->hContainer);
        if (!block.isOpen())
            return refuseSet(kWhere, "the container cannot be opened", TWCC_LOWMEMORY, condCode);
        if (!block.holds(kEnumerationItems))
            return refuseSet(kWhere, "the enumeration is shorter than its header", TWCC_BADVALUE, condCode);
        if (!isValidType(block.u16(0)))
            return refuseSet(kWhere, "item type not taken", TWCC_CAPBADOPERATION, condCode);
        const TW_UINT32 count = block.u32(2);
        // An empty list would leave no current frame to answer.
        if (count == 0)
            return refuseSet(kWhere, "the enumeration has no items", TWCC_BADVALUE, condCode);
        if (!block.holdsItems(kEnumerationItems, count, kFrameSize))
            return refuseSet(kWhere, "the item count exceeds the container", TWCC_BADVALUE, condCode);

        // Every frame is taken as sent, duplicates included; the first becomes current whatever
        // current index the application wrote.
        std::vector<InternalFrame> frames;
        frames.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            frames.push_back(fromApplication(block.at(kEnumerationItems + i * kFrameSize)));
        m_Values = std::move(frames);
        m_CurrentIndex = 0;
        logs::Log::getInstance()->Info("CTWAINContainerFrame::Set TWON_ENUMERATION container: {} frames",
                                       count);
        return TWRC_SUCCESS;
    }

    return refuseSet(kWhere, "container type not taken", TWCC_BADVALUE, condCode);
}
