// CTWAINContainerFrame: the capability container of frames (TWTY_FRAME), such as ICAP_FRAMES.
#pragma once

#include "twain/CTWAINContainerList.h"
#include "twain/InternalFrame.h"

#include <vector>

// Keeps its frames in thousandths of an inch and exchanges them with the application in the unit
// and resolutions given by setCurrentUnits (pixels at 100 per inch until then), so that a change
// of ICAP_UNITS never changes the stored frames. Frames compare within one thousandth. Unlike the
// other containers, a set takes any frame, not only those of the full list: an application may
// ask for any rectangle. Used only on the application's thread; no locks.
class CTWAINContainerFrame : public CTWAINContainerList<InternalFrame>
{
public:
    CTWAINContainerFrame(TW_UINT16 capId, TW_UINT16 getType, int supportedQueries, TW_UINT16 getCurrentType,
                         TW_UINT16 getDefaultType);
    ~CTWAINContainerFrame() override;

    // Refuses a container type other than a one-value or an enumeration as a bad value.
    TW_INT16 Set(TW_CAPABILITY* pCap, TW_INT16& condCode) override;

    // Appends the frame to both lists; the first frame, or the last one added as default, becomes
    // current and default. Always true.
    bool Add(const InternalFrame& frame, bool isDefault = false);
    bool Add(int left, int top, int right, int bottom, bool isDefault = false);

    // False, leaving `frame` alone, when the query mask lacks TWQC_GETCURRENT / TWQC_GETDEFAULT or
    // there is no such frame.
    bool GetCurrent(InternalFrame& frame);
    bool GetDefault(InternalFrame& frame);

    // Makes the frame the only one of the current list; false, nothing changed, while the container
    // holds no frame at all.
    bool Set(const InternalFrame& frame);

    // Makes the frame's position in the current list current; false when it is not there.
    bool SetCurrent(const InternalFrame& frame);
    bool SetCurrent(int left, int top, int right, int bottom);

    // First position in the current list of a frame equal to this one, -1 when none.
    int getIndexForValue(const InternalFrame& frame) const;

    // The unit (a TWUN_ code) and resolutions (pixels per inch) of every later exchange.
    void setCurrentUnits(int units, float xResolution, float yResolution);

protected:
    bool isValidType(TW_UINT16 itemType) override;

    // A frame read in the exchange unit.
    InternalFrame readItem(const TW_UINT8* item, TW_UINT16 itemType) const override;
    // Writes the current list as TW_FRAME items in the exchange unit.
    void fillValues(TW_UINT8* destination, std::size_t count) const override;
    void writeOneValue(TW_UINT8* item, const InternalFrame& value) const override;
    // Any frame becomes the only one, on a container answered as an enumeration or a one-value.
    TW_INT16 setOneValue(const InternalFrame& value, TW_INT16& condCode) override;
    // Every frame is taken as sent, duplicates included; the first becomes current whatever
    // current index the application wrote.
    TW_INT16 setEnumeration(const std::vector<InternalFrame>& items, TW_UINT32 requestedIndex,
                            TW_INT16& condCode) override;

    int m_nCurrentUnits;
    float m_fXResolution;
    float m_fYResolution;
};
