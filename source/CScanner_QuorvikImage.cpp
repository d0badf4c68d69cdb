// CScanner_Quorvik: the processing bridge and the current image: its preparation for the transfer.
#include "source/CScanner_Quorvik.h"

#include "logging/Log.h"
#include "platform/LocalPath.h"
#include "settings/CSettings.h"
#include "settings/ProcessingValues.h"
#include "source/DynamicLoadQuorvik.h"
#include "source/QuorvikDevice.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

// Each build loads the libraries of its own word size.
#if defined(__LP64__)
#define QV_LIBRARY_FOLDER "x64"
#else
#define QV_LIBRARY_FOLDER "x32"
#endif

namespace
{
const char* RotationName(int nRotation)
{
    switch (nRotation)
    {
    case 0:
        return "TWOR_ROT0";
    case 1:
        return "TWOR_ROT90";
    case 2:
        return "TWOR_ROT180";
    default:
        return "TWOR_ROT270";
    }
}

using logs::logger;
} // namespace

bool CScanner_Quorvik::LoadProcessingLibrary()
{
    const std::string strFolder = QuorvikDevice::GetTwainAppFolder("processing/" QV_LIBRARY_FOLDER, false);
    return m_ImageProcessing.LoadProcessingLibrary(platform::FromLocalPath(strFolder));
}

bool CScanner_Quorvik::UpdateImageInfos(bool bGetImageInfo)
{
    logger()->Info("Enter CScanner_Quorvik::UpdateImageInfos bGetImageInfo={}", bGetImageInfo);
    bool bFound = false;
    bool bPrepared = true;
    // One image per transfer: of two held, the one that came first (a current one still held stays).
    const QuorvikDevice* pNext = NextImageDevice();
    for (std::size_t i = 0; i < m_vecDevices.size(); ++i)
    {
        const QuorvikDevice& device = *m_vecDevices[i];
        if (&device != pNext)
            continue;
        logger()->Info("CScanner_Quorvik::UpdateImageInfos Image available for device:{}",
                       GetSensa2DeviceName(device.GetDeviceInfo()));
        if (m_nCurrentDevice != static_cast<int>(i))
        {
            // Another sensor's image: nothing is known yet about how it is prepared.
            ForgetCurrentImage();
            m_nCurrentDevice = static_cast<int>(i);
        }
        bFound = true;
        // The image's own size: the sensor's may have changed since it was taken.
        m_nRight = device.GetImageWidth();
        m_nBottom = device.GetImageHeight();
        logger()->Info("CScanner_Quorvik::UpdateImageInfos u16Width={} u16Height={}", m_nRight, m_nBottom);
        // And its own resolution, which its sensor's binning set when it was taken (the same both
        // ways: a quarter turn changes nothing).
        m_fXResolution = device.GetImageResolution();
        m_fYResolution = m_fXResolution;
        logger()->Info("CScanner_Quorvik::UpdateImageInfos resolution={} dpi", m_fXResolution);
        // A failed processing step still leaves an image to transfer; only pixels that cannot be
        // made to match the reported size make the preparation fail.
        bPrepared = preScanPrep(bGetImageInfo);
        logger()->Flush();
    }
    return bFound && bPrepared;
}

bool CScanner_Quorvik::preScanPrep(bool bGetImageInfo)
{
    logger()->Info("Enter CScanner_Quorvik::preScanPrep m_nRight={} m_nBottom={} bGetImageInfo={}", m_nRight,
                   m_nBottom, bGetImageInfo);
    QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
    {
        logger()->Error("CScanner_Quorvik::preScanPrep no current device");
        return false;
    }
    bool bSuccess = true;
    if (!m_bRotationFixed)
    {
        m_nImageRotation = m_pSettings->getRotation();
        m_bRotationFixed = true;
    }
    const int nRotation = m_nImageRotation;
    const int nWidth = m_nRight;
    const int nHeight = m_nBottom;
    // The processing and the conversion work in place: a second run would process processed pixels
    // and shift the 8-bit result again.
    const bool bPreparePixels = !bGetImageInfo && !m_bPixelsPrepared;
    if (!bGetImageInfo && m_bPixelsPrepared)
        logger()->Info("CScanner_Quorvik::preScanPrep image already prepared");

    if (bPreparePixels)
    {
        logger()->Info("CScanner_Quorvik::preScanPrep m_pSettings->getRotation()={} ({})", nRotation,
                       RotationName(nRotation));
        const bool bProcessed = pDevice->DoProcessing(&m_ImageProcessing, nWidth, nHeight,
                                                      m_pSettings->GetProcessingValues(), nRotation);
        // A failed run (logged by the device) leaves the image as delivered: without a turn it is still
        // transferred, unprocessed. Only a turn the size follows needs the pixels turned (a stored value
        // outside 1..3 is none).
        if (!bProcessed && nRotation >= 1 && nRotation <= 3)
        {
            // The chain stopped before its rotation (a failed run leaves the buffer as it was), but
            // the application has the turned size already: turn the pixels alone, with the neutral
            // record, which the bridge accepts whatever made the first run fail.
            logger()->Warn("CScanner_Quorvik::preScanPrep processing failed: rotating the image alone");
            const bool bRotated =
                pDevice->DoProcessing(&m_ImageProcessing, nWidth, nHeight, ProcessingValues(), nRotation);
            if (!bRotated)
            {
                logger()->Error("CScanner_Quorvik::preScanPrep the image cannot be rotated: no transfer");
                bSuccess = false;
            }
        }
    }

    switch (nRotation)
    {
    case 1:
        logger()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT90");
        std::swap(m_nRight, m_nBottom);
        break;
    case 2:
        logger()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT180");
        break;
    case 3:
        logger()->Info("CScanner_Quorvik::preScanPrep TWOR_ROT270");
        std::swap(m_nRight, m_nBottom);
        break;
    default:
        logger()->Info("CScanner_Quorvik::preScanPrep no rotation");
        break;
    }

    if (bPreparePixels && bSuccess)
    {
        const auto u32Width = static_cast<std::uint32_t>(m_nRight);
        const auto u32Height = static_cast<std::uint32_t>(m_nBottom);
        if (m_nPixelDepth == 8)
        {
            logger()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 8bit) ConvertMono12ToMono8");
            pDevice->ConvertMono12ToMono8(u32Width, u32Height);
        }
        else if (m_nPixelDepth == 16)
        {
            if (m_bShift16bitMsb)
            {
                logger()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 16bit) Shift16bitMsb MSB align");
                pDevice->Shift16bitMsb(u32Width, u32Height);
            }
            else
            {
                logger()->Info("CScanner_Quorvik::preScanPrep(PixelDepth 16bit) LSB align");
            }
        }
        m_bPixelsPrepared = true;
    }

    logger()->Info("Leave CScanner_Quorvik::preScanPrep m_nRight={} m_nBottom={} bSuccess={}", m_nRight,
                   m_nBottom, bSuccess);
    return bSuccess;
}

void CScanner_Quorvik::ResetDevicesImageAvailable()
{
    if (QuorvikDevice* pDevice = NextImageDevice())
        pDevice->ResetImageAvailable();
    ForgetCurrentImage();
}

QuorvikDevice* CScanner_Quorvik::NextImageDevice() const
{
    QuorvikDevice* pCurrent = CurrentDevice();
    if (pCurrent != nullptr && pCurrent->IsImageAvailable())
        return pCurrent;
    QuorvikDevice* pFirst = nullptr;
    for (const std::unique_ptr<QuorvikDevice>& pDevice : m_vecDevices)
    {
        if (pDevice->IsImageAvailable() &&
            (pFirst == nullptr || pDevice->GetImageOrder() < pFirst->GetImageOrder()))
            pFirst = pDevice.get();
    }
    return pFirst;
}

void CScanner_Quorvik::ForgetCurrentImage()
{
    m_nCurrentDevice = -1;
    m_bRotationFixed = false;
    m_nImageRotation = 0;
    m_bPixelsPrepared = false;
}

QuorvikDevice* CScanner_Quorvik::CurrentDevice() const
{
    if (m_nCurrentDevice < 0 || static_cast<std::size_t>(m_nCurrentDevice) >= m_vecDevices.size())
        return nullptr;
    return m_vecDevices[static_cast<std::size_t>(m_nCurrentDevice)].get();
}

DeviceImage CScanner_Quorvik::GetDeviceImage() const
{
    const QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
        return DeviceImage();
    DeviceImage image = pDevice->GetDeviceImage();
    // Prepared pixels are turned and reduced as the scan settings say; before that, and after a
    // turn that failed, they are as the sensor delivered them.
    if (image.m_pData != nullptr && m_bPixelsPrepared)
    {
        image.m_nWidth = static_cast<unsigned>(m_nRight);
        image.m_nHeight = static_cast<unsigned>(m_nBottom);
        image.m_nBitsPerPixel = m_nPixelDepth == 8 ? 8 : 16;
    }
    return image;
}

const char* CScanner_Quorvik::GetImage() const
{
    return GetDeviceImage().m_pData;
}

bool CScanner_Quorvik::GetImageInfo(TW_UINT16& u16Width, TW_UINT16& u16Height) const
{
    const QuorvikDevice* pDevice = CurrentDevice();
    if (pDevice == nullptr)
        return false;
    u16Width = pDevice->GetImageWidth();
    u16Height = pDevice->GetImageHeight();
    return true;
}

std::size_t CScanner_Quorvik::GetImageSize() const
{
    return GetDeviceImage().m_nBytes;
}

bool CScanner_Quorvik::IsDevicesImageAvailable() const
{
    return std::any_of(m_vecDevices.begin(), m_vecDevices.end(),
                       [](const std::unique_ptr<QuorvikDevice>& pDevice)
                       { return pDevice->IsImageAvailable(); });
}
