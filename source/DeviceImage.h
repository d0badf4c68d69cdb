// DeviceImage: where a sensor's kept image is and what its bytes hold, handed on for a transfer.
#pragma once

#include <cstddef>

// A plain record that borrows the bytes: the sensor (QuorvikDevice) owns them, and they stay valid
// until its next acquisition or its destruction. Read on the application's thread only, once the
// acquisition thread has published the image. All zero, with a null pointer, when there is no image.
struct DeviceImage
{
    const char* m_pData = nullptr;
    // Bytes that may be read at m_pData: the delivered image's, which a reduction in place keeps.
    std::size_t m_nBytes = 0;
    unsigned m_nWidth = 0;        // pixels of a row
    unsigned m_nHeight = 0;       // rows
    unsigned m_nBitsPerPixel = 0; // 16 as the sensor delivers it, 8 once reduced
};
