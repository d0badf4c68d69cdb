// A concrete source over CTWAINDS_Base that holds synthetic images and hands them to the base's
// transfers the way the sensor source does.
#include "tests/twain/ImageSource.h"

#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"

#include <cstring>

namespace
{
// The mask each successful wait XORs into the sensor buffer; XOR twice restores the bytes, so only
// a single wait matches expectedImage().
constexpr unsigned char kProcessing = 0x5A;
constexpr int kAllQueries = TWQC_GET | TWQC_SET | TWQC_GETDEFAULT | TWQC_GETCURRENT | TWQC_RESET;
} // namespace

// Builds the file format, units and X and Y resolution containers, then names the file transfer
// and exposes a first image.
ImageSource::ImageSource()
{
    auto* pFormat = new CTWAINContainerInt(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWON_ENUMERATION, kAllQueries,
                                           TWON_ONEVALUE, TWON_ONEVALUE);
    pFormat->Add(TWFF_BMP, true);
    pFormat->Add(TWFF_TIFF);
    m_CapabilityMap[ICAP_IMAGEFILEFORMAT].reset(pFormat);

    auto* pUnits = new CTWAINContainerInt(ICAP_UNITS, TWTY_UINT16, TWON_ENUMERATION, kAllQueries,
                                          TWON_ONEVALUE, TWON_ONEVALUE);
    // Only inches is flagged as the default of the six units.
    for (int units : {TWUN_INCHES, TWUN_PIXELS, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS})
        pUnits->Add(units, units == TWUN_INCHES);
    m_CapabilityMap[ICAP_UNITS].reset(pUnits);

    for (TW_UINT16 capId : {ICAP_XRESOLUTION, ICAP_YRESOLUTION})
    {
        auto* pResolution =
            new CTWAINContainerFix32(capId, TWON_ENUMERATION, kAllQueries, TWON_ONEVALUE, TWON_ONEVALUE);
        pResolution->Add(kSensorDpi, true);
        m_CapabilityMap[capId].reset(pResolution);
    }
    std::strcpy(m_CurFileXferName, "sample.bmp");
    std::strcpy(m_DefFileXferName, "sample.bmp");
    // An 8 by 4 image at 8 bits: rowBytes is (64 + 7) / 8 = 8, so the buffers hold 32 bytes.
    setImage(8, 4, 8);
}

ImageSource::~ImageSource() = default;

void ImageSource::setImage(int width, int height, int bitsPerPixel)
{
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    makeImage();
}

void ImageSource::makeImage()
{
    // With 16 bits and width 3, rowBytes is (48 + 7) / 8 = 6, so a height of 2 gives 12 bytes;
    // rows are not padded.
    m_Original.resize(rowBytes() * static_cast<std::size_t>(m_nHeight));
    // A pattern that differs in every row and from one image to the next, and that tells the
    // two bytes of a 16-bit pixel apart.
    for (std::size_t i = 0; i < m_Original.size(); ++i)
        m_Original[i] = static_cast<unsigned char>(i * 7 + i / rowBytes() * 13 + m_nSequence * 31 + 1);
    // The sensor buffer starts over from the unprocessed image, discarding whatever earlier waits
    // did to it.
    m_Sensor = m_Original;
}

std::vector<unsigned char> ImageSource::expectedImage() const
{
    std::vector<unsigned char> image = m_Original;
    for (unsigned char& byte : image)
        byte ^= kProcessing;
    return image;
}

void ImageSource::setUnits(int units)
{
    // Relies on ICAP_UNITS still being in the map and holding the integer container the
    // constructor put there.
    static_cast<CTWAINContainerInt*>(m_CapabilityMap.at(ICAP_UNITS).get())->SetCurrent(units);
}

void ImageSource::offerFileFormat(int format)
{
    // Added without the default flag, so BMP stays the default.
    static_cast<CTWAINContainerInt*>(m_CapabilityMap.at(ICAP_IMAGEFILEFORMAT).get())->Add(format);
}

void ImageSource::dropCapability(TW_UINT16 capId)
{
    // Removes the container outright; setUnits and a wait that takes an image both look ICAP_UNITS
    // up with at() and need it present.
    m_CapabilityMap.erase(capId);
}

void ImageSource::setCurrentFileName(const char* name)
{
    std::strncpy(m_CurFileXferName, name, sizeof(m_CurFileXferName) - 1);
    // strncpy leaves the copy unterminated when the name fills the buffer, so the last byte is set
    // by hand.
    m_CurFileXferName[sizeof(m_CurFileXferName) - 1] = '\0';
}

TW_INT16 ImageSource::WaitForImage(bool bGetImageInfo)
{
    calls.push_back({"WaitForImage", nullptr});
    // A wait for image information alone is recorded but neither counted nor applied to the image.
    if (bGetImageInfo)
        return TWRC_SUCCESS;
    ++waits;
    // A scripted failure carries an operation error; any non-success answer returns with the
    // sensor buffer and image information untouched.
    if (waitResult == TWRC_FAILURE)
        setConditionCode(TWCC_OPERATIONERROR);
    if (waitResult != TWRC_SUCCESS)
        return waitResult;
    for (unsigned char& byte : m_Sensor)
        byte ^= kProcessing;

    // The image information in the current unit, as the sensor source reports it.
    int units = TWUN_INCHES;
    static_cast<CTWAINContainerInt*>(m_CapabilityMap.at(ICAP_UNITS).get())->GetCurrent(units);
    const TW_FIX32 resolution = FloatToFIX32(ConvertUnits(kSensorDpi, units, TWUN_INCHES, kSensorDpi));
    // Cleared whole so no field of an earlier image survives.
    m_ImageInfo = {};
    m_ImageInfo.XResolution = resolution;
    m_ImageInfo.YResolution = resolution;
    m_ImageInfo.ImageWidth = m_nWidth;
    m_ImageInfo.ImageLength = m_nHeight;
    m_ImageInfo.SamplesPerPixel = 1;
    m_ImageInfo.BitsPerSample[0] = static_cast<TW_INT16>(m_nBitsPerPixel);
    m_ImageInfo.BitsPerPixel = static_cast<TW_INT16>(m_nBitsPerPixel);
    m_ImageInfo.PixelType = TWPT_GRAY;
    m_ImageInfo.Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

TW_INT16 ImageSource::transfer()
{
    calls.push_back({"transfer", nullptr});
    // Counted before the scripted answer is checked, so refused hand-overs count too.
    ++transfers;
    if (transferResult == TWRC_FAILURE)
        setConditionCode(TWCC_SEQERROR);
    if (transferResult != TWRC_SUCCESS)
        return transferResult;
    m_nDestScanLine = 0;
    if (m_bSaveImagesToFile)
        SaveRawImageToFile(reinterpret_cast<const char*>(m_Sensor.data()), static_cast<int>(m_Sensor.size()),
                           m_nWidth, m_nHeight, m_nBitsPerPixel);
    // The previous handle is freed first, so repeated transfers keep at most one handle.
    if (m_hImageData != nullptr)
        _DSM_Free(m_hImageData);
    m_hImageData = _DSM_Alloc(static_cast<TW_UINT32>(m_Sensor.size()));
    if (m_hImageData == nullptr)
    {
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    // The copy is of the sensor buffer as the waits left it, not of the exposed original.
    std::memcpy(_DSM_LockMemory(m_hImageData), m_Sensor.data(), m_Sensor.size());
    _DSM_UnlockMemory(m_hImageData);
    return TWRC_SUCCESS;
}

TW_INT16 ImageSource::endXfer(TW_PENDINGXFERS* pXfers)
{
    calls.push_back({"endXfer", pXfers});
    if (m_CurrentState != dsState_XferReady && m_CurrentState != dsState_Xferring)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The next image comes from a fresh exposure.
    ++m_nSequence;
    makeImage();
    // With imagesAfterThis = 1, the first end goes to state 6, drops the counter to 0 and reports
    // Count 1; the next goes to state 5 with Count 0.
    m_CurrentState = imagesAfterThis > 0 ? dsState_XferReady : dsState_Enabled;
    if (imagesAfterThis > 0)
        --imagesAfterThis;
    if (pXfers != nullptr)
        pXfers->Count = static_cast<TW_UINT16>(m_CurrentState == dsState_XferReady ? 1 : 0);
    return TWRC_SUCCESS;
}

TW_INT16 ImageSource::resetXfer(TW_PENDINGXFERS* pXfers)
{
    calls.push_back({"resetXfer", pXfers});
    // Refused only in dsState_Loaded; any later state drops the pending image, takes a new pattern
    // and returns to state 5 without touching imagesAfterThis.
    if (m_CurrentState == dsState_Loaded)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    ++m_nSequence;
    makeImage();
    m_CurrentState = dsState_Enabled;
    if (pXfers != nullptr)
        pXfers->Count = 0;
    return TWRC_SUCCESS;
}
