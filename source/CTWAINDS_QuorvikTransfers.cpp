// CTWAINDS_Quorvik: image information, the native and memory transfer set-up and the ends of transfers.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "source/DeviceImage.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
using logs::logger;
} // namespace

TW_INT16 CTWAINDS_Quorvik::WaitForImage(bool bGetImageInfo)
{
    logger()->Info("Enter CTWAINDS_Quorvik::WaitForImage bGetImageInfo={}", bGetImageInfo);
    bool bImage = m_Scanner.WaitForAllAcquisitionThreads(&m_bCanceled, m_bScanningFromGui);
    // The exposure this transfer counted on is gone (another sensor's read-out, kept for it, failed)
    // while a sensor that can still be exposed sits idle, stopped when the last image came: it is
    // armed again, as when a sensor is unplugged while armed, and the next exposure serves the
    // transfer. Once: the sensors armed now are all there is to wait for.
    if (!bImage && !m_bCanceled && !m_bApplicationEnding && m_Scanner.HasIdleSensor())
    {
        // A lost exposure names its sensor; without one, the armed sensors failed before any X-ray.
        const std::string strLost = m_Scanner.DescribeLostExposures();
        logger()->Warn(
            "CTWAINDS_Quorvik::WaitForImage {}: the other sensors are armed again for this transfer",
            strLost.empty() ? std::string("no armed sensor can deliver the image awaited")
                            : "the exposure awaited is lost with device " + strLost);
        if (ArmAllDevices() && AcquireAllDevices())
            bImage = m_Scanner.WaitForAllAcquisitionThreads(&m_bCanceled, m_bScanningFromGui);
        else
            logger()->Error("CTWAINDS_Quorvik::WaitForImage arming again failed: {}",
                            m_Scanner.LastArmError());
    }
    if (bImage)
    {
        // The sensor set refuses an image whose pixels cannot be made to match the size it
        // reports (a failed rotation): sending it would shear it.
        if (!m_Scanner.UpdateImageInfos(bGetImageInfo))
        {
            m_bAcquisitionError = true;
            setConditionCode(TWCC_OPERATIONERROR);
            logger()->Error("Leave CTWAINDS_Quorvik::WaitForImage => image not prepared");
            return TWRC_FAILURE;
        }
        const TW_INT16 twrc = UpdateImageInfo();
        if (twrc == TWRC_SUCCESS && m_bCanceled)
            logger()->Info("CTWAINDS_Quorvik::WaitForImage the scan was cancelled after the exposure: its "
                           "image is transferred, the series ends at MSG_ENDXFER");
        if (twrc == TWRC_SUCCESS)
            logger()->Info("Leave CTWAINDS_Quorvik::WaitForImage twrc=TWRC_SUCCESS");
        return twrc;
    }
    if (m_bCanceled)
    {
        logger()->Info("Leave CTWAINDS_Quorvik::WaitForImage => Cancel");
        return TWRC_CANCEL;
    }
    m_bAcquisitionError = true;
    setConditionCode(TWCC_OPERATIONERROR);
    logger()->Error("Leave CTWAINDS_Quorvik::WaitForImage => Error");
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::UpdateImageInfo()
{
    logger()->Info("Enter CTWAINDS_Quorvik::UpdateImageInfo");
    const SQuorvik settings = m_Scanner.getSetting();

    auto* pUnits = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_UNITS));
    int units = 0;
    if (pUnits == nullptr || !pUnits->GetCurrent(units))
    {
        setConditionCode(TWCC_OPERATIONERROR);
        return TWRC_FAILURE;
    }
    m_ImageInfo.XResolution =
        FloatToFIX32(ConvertUnits(settings.m_fXResolution, units, TWUN_INCHES, settings.m_fXResolution));
    m_ImageInfo.YResolution =
        FloatToFIX32(ConvertUnits(settings.m_fYResolution, units, TWUN_INCHES, settings.m_fYResolution));
    const TW_INT32 width = settings.m_nRight - settings.m_nLeft;
    const TW_INT32 length = settings.m_nBottom - settings.m_nTop;
    m_ImageInfo.ImageWidth = width;
    m_ImageInfo.ImageLength = length;
    if (settings.m_nPixelType == TWPT_GRAY)
    {
        m_ImageInfo.PixelType = TWPT_GRAY;
        m_ImageInfo.SamplesPerPixel = 1;
        m_ImageInfo.BitsPerSample[0] = static_cast<TW_INT16>(settings.m_nPixelDepth);
        m_ImageInfo.BitsPerPixel = static_cast<TW_INT16>(settings.m_nPixelDepth);
    }
    m_ImageInfo.Planar = 0; // chunky: one sample per pixel anyway
    m_ImageInfo.Compression = TWCP_NONE;
    logger()->Info(
        "Leave CTWAINDS_Quorvik::UpdateImageInfo m_ImageInfo.ImageWidth={} m_ImageInfo.ImageLength={}", width,
        length);
    return TWRC_SUCCESS;
}

void CTWAINDS_Quorvik::getImageResolutionDpi(float& xResolution, float& yResolution)
{
    // The dots per inch themselves: m_ImageInfo holds them in the current units, which in pixels (1)
    // lose them, and the resolution capabilities name the first sensor's, whose binning may not be
    // that of the sensor that delivered.
    const SQuorvik settings = m_Scanner.getSetting();
    xResolution = settings.m_fXResolution;
    yResolution = settings.m_fYResolution;
}

TW_INT16 CTWAINDS_Quorvik::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    logger()->Info("Enter CTWAINDS_Quorvik::getImageInfo");
    if (pImageInfo == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    std::memset(pImageInfo, 0, sizeof(*pImageInfo));
    TW_INT16 twrc = TWRC_FAILURE;
    if (m_CurrentState == dsState_XferReady)
    {
        logger()->Info(
            "CTWAINDS_Quorvik::getImageInfo state(6) dsState_XferReady => Wait for end of acquisition "
            "before returning image size");
        twrc = WaitForImage(true);
    }
    else if (m_CurrentState == dsState_Xferring)
    {
        logger()->Info(
            "CTWAINDS_Quorvik::getImageInfo state(7) dsState_Xferring => Return image size that has "
            "just been transferred");
        twrc = UpdateImageInfo();
    }
    else
    {
        logger()->Error("CTWAINDS_Quorvik::getImageInfo  dsState_XferReady > {}", m_CurrentState);
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (twrc == TWRC_SUCCESS)
        *pImageInfo = m_ImageInfo;
    return twrc;
}

TW_INT16 CTWAINDS_Quorvik::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::getMemoryXfer");
    if (m_CurrentState < dsState_Open || m_CurrentState > dsState_XferReady)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    TW_UINT32 bitsPerRow = 0;
    if (m_CurrentState == dsState_XferReady)
    {
        // The transfer-ready notice comes before the image: until an image of this series has been
        // waited for, m_ImageInfo is empty or describes an earlier image (another depth or size).
        TW_UINT16 width = 0, height = 0;
        if (!m_Scanner.GetImageInfo(width, height))
        {
            const TW_INT16 twrc = WaitForImage(true);
            if (twrc != TWRC_SUCCESS)
                return twrc;
        }
        bitsPerRow = TW_UINT32(m_ImageInfo.BitsPerPixel) * TW_UINT32(m_ImageInfo.ImageWidth);
    }
    else
    {
        auto* pDepth = dynamic_cast<CTWAINContainerInt*>(getICAP_BITDEPTH());
        int depth = 0;
        if (pDepth == nullptr || !pDepth->GetCurrent(depth))
        {
            std::cerr << "Could not get ICAP_BITDEPTH" << std::endl;
            setConditionCode(TWCC_BUMMER);
            return TWRC_FAILURE;
        }
        int top = 0, bottom = 0, left = 0, right = 0;
        m_Scanner.GetImageMaxSize(top, bottom, left, right);
        bitsPerRow = TW_UINT32(depth) * TW_UINT32(right);
    }
    // The record is packed and may sit at any even address: its fields are written from these
    // values and the log, which binds its arguments by reference, reads the values, not the fields.
    const TW_UINT32 minBufSize = ((bitsPerRow + 31) / 32) * 4;
    const TW_UINT32 maxBufSize = std::max<TW_UINT32>(minBufSize, 0x10000);
    pData->MinBufSize = minBufSize;
    pData->MaxBufSize = maxBufSize;
    pData->Preferred = maxBufSize;
    logger()->Info(
        "CTWAINDS_Quorvik::getMemoryXfer m_CurrentState={} _pData->MinBufSize={} _pData->MaxBufSize={} "
        "_pData->Preferred ={}",
        m_CurrentState, minBufSize, maxBufSize, maxBufSize);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::transfer()
{
    logger()->Info("Enter CTWAINDS_Quorvik::transfer");
    // The wait gave an image: a cancel since does not throw it away (the patient was exposed). The
    // flag stays for the end of this transfer, which ends the series.
    if (m_CurrentState != dsState_XferReady)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error0 m_CurrentState={} != dsState_XferReady",
                        m_CurrentState);
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_nDestScanLine = 0;
    // Copies of the packed record's fields: std::max and the log take their arguments by reference.
    const TW_INT32 width = m_ImageInfo.ImageWidth;
    const TW_INT32 length = m_ImageInfo.ImageLength;
    const TW_INT16 bitsPerPixel = m_ImageInfo.BitsPerPixel;
    const std::uint64_t rowBytes =
        (std::uint64_t(std::max<int>(bitsPerPixel, 0)) * std::uint64_t(std::max<TW_INT32>(width, 0)) + 7) / 8;
    const std::uint64_t imageSize = rowBytes * std::uint64_t(std::max<TW_INT32>(length, 0));
    const DeviceImage image = m_Scanner.GetDeviceImage();
    const char* pImage = image.m_pData;
    logger()->Info("CTWAINDS_Quorvik::transfer => u32ImageSize={} pcImage={} m_ImageInfo.BitsPerPixel={} "
                   "m_ImageInfo.ImageLength={} m_ImageInfo.ImageWidth={}",
                   imageSize, static_cast<const void*>(pImage), bitsPerPixel, length, width);
    if (imageSize == 0 || pImage == nullptr)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error1 u32ImageSize={} pcImage={}", imageSize,
                        static_cast<const void*>(pImage));
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The sensor's buffer holds the image it delivered; an image described larger than that buffer
    // is an acquisition error, never a read past its end.
    if (imageSize > image.m_nBytes || imageSize > 0xFFFFFFFFu)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => image of {} bytes shorter than {}",
                        image.m_nBytes, imageSize);
        setConditionCode(TWCC_OPERATIONERROR);
        return TWRC_FAILURE;
    }
    if (m_bSaveImagesToFile)
        SaveRawImageToFile(pImage, static_cast<int>(imageSize), width, length, bitsPerPixel);

    if (m_hImageData != nullptr)
    {
        _DSM_Free(m_hImageData);
        m_hImageData = nullptr;
    }
    m_hImageData = _DSM_Alloc(static_cast<TW_UINT32>(imageSize));
    if (m_hImageData == nullptr)
    {
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error2");
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    void* pDest = _DSM_LockMemory(m_hImageData);
    if (pDest == nullptr)
    {
        _DSM_Free(m_hImageData);
        m_hImageData = nullptr;
        logger()->Error("Leave CTWAINDS_Quorvik::transfer => Error2");
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    std::memcpy(pDest, pImage, static_cast<std::size_t>(imageSize));
    _DSM_UnlockMemory(m_hImageData);
    logger()->Info("Leave CTWAINDS_Quorvik::transfer twrc={}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::getXfer(TW_PENDINGXFERS* pXfers)
{
    if (m_CurrentState != dsState_XferReady)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pXfers == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_CHECKSTATUS;
    }
    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::endXfer(TW_PENDINGXFERS* pXfers)
{
    logger()->Info("Enter CTWAINDS_Quorvik::endXfer");
    if (m_CurrentState != dsState_XferReady && m_CurrentState != dsState_Xferring)
    {
        // Nothing changes: the image of a transfer still to come must not be forgotten.
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // Without a record the application cannot learn whether another image follows: refused before
    // anything changes (the sensors re-armed for an image that the application would not wait for).
    if (pXfers == nullptr)
    {
        logger()->Error("CTWAINDS_Quorvik::endXfer no record");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // In state 6 the application may end a transfer whose image has not come yet (it skips it): the
    // acquisition armed for it still waits, and serves the next transfer. Arming again would collide
    // with it, and clearing the image flags could drop the image of an exposure being read out right
    // now. A thread seen running first, and no image after, means nothing has been delivered yet.
    const bool bImageStillAwaited = m_CurrentState == dsState_XferReady &&
                                    m_Scanner.AnyAcquisitionThreadRunning() &&
                                    !m_Scanner.IsDevicesImageAvailable();
    const bool bImageHandedOver = m_CurrentState == dsState_Xferring;
    if (!bImageStillAwaited)
        m_Scanner.ResetDevicesImageAvailable();
    if (m_bScanningFromGui)
        m_Scanner.Notifications().ProcessAllEvents();

    logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count={}", m_Xfers.Count);
    // 65535 stays: unlimited. A count already at 0 stays there instead of wrapping to 65535.
    if (m_Xfers.Count != 65535 && m_Xfers.Count != 0)
    {
        --m_Xfers.Count;
        logger()->Info("CTWAINDS_Quorvik::endXfer new m_Xfers.Count={}", m_Xfers.Count);
    }
    if (m_bCanceled)
    {
        logger()->Warn("CTWAINDS_Quorvik::endXfer User cancelled acquisition=> set m_Xfers.Count = 0");
        m_bCanceled = false;
        const TW_UINT16 u16Left = m_Xfers.Count; // what the series would still have taken
        m_Xfers.Count = 0;
        // The cancel kept every exposure already taken that the series would have transferred:
        // another sensor's image, held or still read out, is the patient's too, and is transferred
        // before the series ends. Never more than the series had left: one beyond it is dropped
        // with a warning, as without the cancel.
        const int nKept = m_Scanner.CountExposuresTaken();
        if (nKept != 0)
        {
            const TW_UINT16 u16Count =
                static_cast<TW_UINT16>(u16Left == 65535 ? nKept : std::min<int>(u16Left, nKept));
            m_Xfers.Count = u16Count;
            logger()->Info(
                "CTWAINDS_Quorvik::endXfer the cancel kept {} more exposure(s) => m_Xfers.Count = {}", nKept,
                u16Count);
        }
        // An image exposed before the cancel has been handed over all the same: it counts.
        if (m_bScanningFromGui && bImageHandedOver)
        {
            logger()->Info("CTWAINDS_Quorvik::endXfer: NotifyIncNbOfImagesAcquired");
            m_Scanner.Notifications().NotifyIncNbOfImagesAcquired();
        }
    }
    else if (m_bAcquisitionError)
    {
        logger()->Error("CTWAINDS_Quorvik::endXfer acquisition error=> set m_Xfers.Count = 0");
        m_bAcquisitionError = false;
        m_Xfers.Count = 0;
    }
    else if (m_bScanningFromGui && !bImageStillAwaited)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer: NotifyIncNbOfImagesAcquired");
        m_Scanner.Notifications().NotifyIncNbOfImagesAcquired();
    }

    logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count = {}", m_Xfers.Count);
    bool bRearmFailed = false;
    // Another sensor exposed in the same scan (its image held, or still read out) serves the next
    // transfer: no sensor is armed again before that image is handed over.
    const bool bKeepAcquisition = bImageStillAwaited || m_Scanner.HasExposureTaken();
    if (m_Xfers.Count != 0 && bKeepAcquisition)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer: the acquisition still waits for its image => kept for "
                       "the next transfer");
    }
    else if (IsAcquisitionPending())
    {
        // The series ends while its acquisition still runs (an exposure left over is dropped, with a
        // warning), or the skipped image's scan has sensors still waiting: they are stopped before
        // anything is armed again, or left armed in state 5.
        logger()->Info("CTWAINDS_Quorvik::endXfer: CancelPendingAcquisition");
        m_Scanner.EndScan(m_bScanningFromGui);
    }
    if (m_Xfers.Count != 0 && !bKeepAcquisition)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer: => ArmAllDevices");
        if (!ArmAllDevices() || !AcquireAllDevices())
        {
            // TWAIN knows no way from state 7 back to 4, and an application that follows its rules
            // for MSG_ENDXFER could not disable from there: the series ends as after its last image
            // (count 0, state 5, success), and the failure goes to the log and to the dialog.
            logger()->Error("CTWAINDS_Quorvik::endXfer re-arming failed => set m_Xfers.Count = 0: {}",
                            m_Scanner.LastArmError());
            m_Xfers.Count = 0;
            bRearmFailed = true;
        }
    }

    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    if (m_Xfers.Count != 0)
    {
        logger()->Info("CTWAINDS_Quorvik::endXfer m_Xfers.Count!=0 => state:dsState_XferReady");
        m_CurrentState = dsState_XferReady;
        logger()->Info("!!! CTWAINDS_Quorvik::endXfer: NewState=dsState_XferReady");
    }
    else
    {
        m_CurrentState = dsState_Enabled;
        logger()->Info("!!! CTWAINDS_Quorvik::endXfer: 0 == m_Xfers.Count NewState=dsState_Enabled");
        if (m_bScanningFromGui)
        {
            // The failure first, while the dialog still counts its transfer as under way: it keeps
            // the text with the scan's other errors and shows them all once the end of the last
            // transfer has brought it back to Standby, in one box and outside this call.
            if (bRearmFailed)
                m_Scanner.Notifications().NotifyAcquisitionFailed(m_Scanner.LastArmError());
            logger()->Info("CTWAINDS_Quorvik::endXfer: NotifyEndLastTransfer");
            m_Scanner.Notifications().NotifyEndLastTransfer();
        }
    }
    logger()->Info("Leave CTWAINDS_Quorvik::endXfer twrc={}", TWRC_SUCCESS);
    logger()->Flush();
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::resetXfer(TW_PENDINGXFERS* pXfers)
{
    // Only pending transfers can be dropped, so only in state 6. Taken earlier it would enable an
    // open source behind the application's back (its close then refused) or cancel a scan that the
    // dialog armed in state 5; a transfer under way (state 7) is ended first, with MSG_ENDXFER.
    if (m_CurrentState != dsState_XferReady)
    {
        logger()->Error("CTWAINDS_Quorvik::resetXfer refused in state {}: no pending transfers to drop",
                        m_CurrentState);
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // A refusal changes nothing: the application still holds the source in state 6.
    if (pXfers == nullptr)
    {
        logger()->Error("CTWAINDS_Quorvik::resetXfer no record");
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    m_Xfers.Count = 0;
    logger()->Info("!!! CTWAINDS_Quorvik::resetXfer: CancelPendingAcquisition");
    m_Scanner.CancelPendingAcquisition(m_bScanningFromGui, CScanner_Quorvik::kApplicationEnded);
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::resetXfer: NewState=dsState_Enabled");
    // Dropping the pending transfers ends the dialog's scan as the last transfer would: otherwise it
    // keeps its settings and Scan hidden and waits for an end that never comes.
    if (m_bScanningFromGui)
    {
        logger()->Info("CTWAINDS_Quorvik::resetXfer: NotifyEndLastTransfer");
        m_Scanner.Notifications().NotifyEndLastTransfer();
    }
    pXfers->Count = m_Xfers.Count;
    pXfers->EOJ = m_Xfers.EOJ;
    return TWRC_SUCCESS;
}
