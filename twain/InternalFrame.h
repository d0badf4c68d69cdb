// InternalFrame: a rectangle kept in thousandths of an inch, built from a TWAIN frame or a
// standard paper size.
#pragma once

#include "twain/twain.h"

// Frames are stored in one fixed unit so that a later change of the negotiated unit or resolution
// never alters them; they are converted only on the way in and out.
struct InternalFrame
{
    InternalFrame();
    InternalFrame(int left, int top, int right, int bottom);

    // The paper size of a TWSS_ code as (0, 0, width, height); a code without a size (TWSS_NONE,
    // 8, TWSS_MAXSIZE and above) gives the zero frame.
    explicit InternalFrame(TW_UINT16 paperSize);

    // A frame in `units` (a TWUN_ code; the resolutions in pixels per inch count for TWUN_PIXELS).
    InternalFrame(const TW_FRAME& frame, int units, float xResolution, float yResolution);

    // The frame in `units`, as an application receives it.
    TW_FRAME AsTW_FRAME(int units, float xResolution, float yResolution) const;

    // Equal when every side differs by at most one thousandth: a frame that went out to the
    // application and came back through its unit's rounding is still the same frame.
    bool operator==(const InternalFrame& other) const;

    int nLeft;
    int nTop;
    int nRight;
    int nBottom;

protected:
    // Sets the four sides from lengths in `units`, each truncated toward zero; returns the frame.
    InternalFrame& SetFrame(float left, float top, float right, float bottom, int units, float xResolution,
                            float yResolution);
};
