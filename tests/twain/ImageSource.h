// A concrete source over CTWAINDS_Base that holds synthetic images and hands them to the base's
// transfers the way the sensor source does.
#pragma once

#include "tests/support/ScriptedSource.h"

#include <cstdint>
#include <vector>

class CTWAINContainer;

// The wait "processes" the pending image in place (every byte XOR 0x5A), as the sensor source's
// wait runs the processing chain over the sensor's buffer; transfer() copies the image into a
// fresh manager handle. So an image that is waited for twice comes out different from one that
// was waited for once, which is what a retried transfer must never show.
//
// It offers ICAP_IMAGEFILEFORMAT (BMP default, TIFF), ICAP_UNITS (inches default, and the others)
// and ICAP_XRESOLUTION / ICAP_YRESOLUTION (1814.2857 dots per inch), and reports the image's
// resolution in the current unit as the sensor source does.
class ImageSource : public ScriptedSource
{
public:
    static constexpr float kSensorDpi = 1814.2857666015625f;

    ImageSource();
    ~ImageSource() override;

    // The pending image: width × height at 8 or 16 bits, every row different; each new image
    // (after the end of a transfer) has another pattern.
    void setImage(int width, int height, int bitsPerPixel);
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    int bitsPerPixel() const { return m_nBitsPerPixel; }
    std::size_t rowBytes() const { return (static_cast<std::size_t>(m_nBitsPerPixel) * m_nWidth + 7) / 8; }
    // The image as every transfer must deliver it: processed exactly once.
    std::vector<unsigned char> expectedImage() const;

    // Scripted answers of the wait and of the hand-over, and how often each ran.
    TW_INT16 waitResult = TWRC_SUCCESS;
    TW_INT16 transferResult = TWRC_SUCCESS;
    int waits = 0;     // waits for an image to transfer, over all images
    int transfers = 0; // calls of transfer()
    // Images still to come after the pending one: the end of a transfer goes to state 6 or 5.
    int imagesAfterThis = 0;

    void setUnits(int units);
    void offerFileFormat(int format);
    void dropCapability(TW_UINT16 capId);
    void setSaveImagesToFile(bool on) { m_bSaveImagesToFile = on; }
    void setCurrentFileName(const char* name);
    int imageCounter() const { return m_nImageCounter; }
    int destScanLine() const { return m_nDestScanLine; }
    const TW_IMAGEINFO& imageInfo() const { return m_ImageInfo; }

    // Published for the tests.
    using CTWAINDS_Base::getDIBImage;
    using CTWAINDS_Base::getTIFFImage;

    TW_INT16 transfer() override;
    TW_INT16 endXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 resetXfer(TW_PENDINGXFERS* pXfers) override;

protected:
    TW_INT16 WaitForImage(bool bGetImageInfo) override;

private:
    void makeImage();

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 8;
    int m_nSequence = 0;                   // numbers the images: each has its own pattern
    std::vector<unsigned char> m_Original; // the image as exposed
    std::vector<unsigned char> m_Sensor;   // the sensor's buffer, processed in place by each wait
};
