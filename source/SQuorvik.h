// SQuorvik: the sensor set's scan settings, which describe the image to the TWAIN side.
#pragma once

#include "source/SensorResolution.h"
#include "twain/twain.h"

// A plain record, copied whole between the sensor set and the concrete source. The values below
// are those of a reset sensor set.
struct SQuorvik
{
    TW_UINT16 m_nFileFormat = TWFF_BMP; // for file transfers
    TW_UINT16 m_nPixelDepth = 8;        // bits of a transferred pixel: 8 or 16
    TW_UINT16 m_nPixelType = TWPT_GRAY;
    int m_nRight = 0;  // the image's width: the left edge is 0
    int m_nBottom = 0; // the image's height: the top edge is 0
    int m_nLeft = 0;
    int m_nTop = 0;
    // Dots per inch: the negotiated resolution from enabling on, then the resolution of the sensor
    // that delivered the current image (its binning halves the native one).
    float m_fXResolution = kSensorNativeResolutionDpi;
    float m_fYResolution = kSensorNativeResolutionDpi;
};
