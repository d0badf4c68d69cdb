// CTWAINDS_Quorvik: the concrete data source over the sensors: construction, identity, open, close, enabling
// and scan control.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "settings/ReadSettingsFile.h"
#include "twain/CTWAINContainer.h"

#include <cstring>
#include <string>

namespace
{
logs::Log* logger()
{
    return logs::Log::getInstance();
}

// A TW_STR32 of the application's identity, read within its field: the application may have
// filled it to the end without a terminating NUL.
std::string identityText(const char (&field)[sizeof(TW_STR32)])
{
    return std::string(field, strnlen(field, sizeof(field)));
}

// The file name that file transfers use until the application sets one.
constexpr const char* kDefaultFileXferName = "sample.bmp";
} // namespace

CTWAINDS_Quorvik::CTWAINDS_Quorvik(TW_IDENTITY AppID) : m_AppID(AppID)
{
    // TODO: pass gbShift16bitMs to the sensor set's SetShift16bitMsb, with the sensor set.
    m_bSaveImagesToFile = gbSaveImagesToFile;
    m_MyIdentity = CTWAINDS_Base::m_TheIdentity;
    // TODO: m_pGUI = CreateUI(this), with the dialog's Qt hosting.
}

CTWAINDS_Quorvik::~CTWAINDS_Quorvik()
{
    logger()->Info("Enter CTWAINDS_Quorvik~CTWAINDS_Quorvik");
    // TODO: DestroyUI(m_pGUI) (closes a dialog still shown), with the dialog's Qt hosting.
    m_pGUI = nullptr;
    for (auto& entry : m_BitDepthMap)
        delete entry.second;
    m_BitDepthMap.clear();
}

void CTWAINDS_Quorvik::fillIdentityStructure(TW_IDENTITY& identity)
{
    identity = CTWAINDS_Base::m_TheIdentity;
}

TW_INT16 CTWAINDS_Quorvik::Initialize()
{
    // TODO: load the processing bridge first (the sensor set's LoadProcessingLibrary; failure:
    // TWCC_LOWMEMORY, TWRC_FAILURE, no capability built), then build the 23 capability containers
    // of the table into m_CapabilityMap and m_BitDepthMap (a container that cannot be built:
    // "Could not create <name>" on the standard error stream, TWCC_LOWMEMORY, TWRC_FAILURE).
    // Until the bridge binding and the table are built the source offers no capability.

    // Set right after the ICAP_IMAGEFILEFORMAT values, whose default the name's extension matches.
    std::strncpy(m_CurFileXferName, kDefaultFileXferName, sizeof(m_CurFileXferName) - 1);
    m_CurFileXferName[sizeof(m_CurFileXferName) - 1] = '\0';
    std::strncpy(m_DefFileXferName, kDefaultFileXferName, sizeof(m_DefFileXferName) - 1);
    m_DefFileXferName[sizeof(m_DefFileXferName) - 1] = '\0';
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::openDS(TW_IDENTITY* pOrigin)
{
    logger()->Info("Enter CTWAINDS_Quorvik::openDS");
    if (pOrigin == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    const TW_UINT32 supportedGroups = pOrigin->SupportedGroups;
    const bool bAppIsTwain2 = (supportedGroups & DF_APP2) != 0;
    const bool bDsmIsTwain2 = (supportedGroups & DF_DSM2) != 0;
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->Manufacturer={}", identityText(pOrigin->Manufacturer));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProductFamily={}",
                   identityText(pOrigin->ProductFamily));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups=0x{0:x}", supportedGroups);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups DF_APP2={}", bAppIsTwain2 ? 1 : 0);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->SupportedGroups DF_DSM2={}", bDsmIsTwain2 ? 1 : 0);
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProtocolMajor={}", TW_UINT16(pOrigin->ProtocolMajor));
    logger()->Info("CTWAINDS_Quorvik::openDS _pOrigin->ProtocolMinor={}", TW_UINT16(pOrigin->ProtocolMinor));

    // The state comes first: a repeated open of an open source is a sequence error of its own
    // application and must leave that source exactly as it was (the entry point keeps it open).
    if (m_CurrentState != dsState_Loaded)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (m_App.Id != 0)
    {
        setConditionCode(TWCC_MAXCONNECTIONS);
        return TWRC_FAILURE;
    }
    m_bAppIsTwain2 = bAppIsTwain2;
    m_bDsmIsTwain2 = bDsmIsTwain2;
    m_App = *pOrigin;

    // TODO: reset the sensor set (resetScanner: scan settings back to their defaults, sensors of an
    // earlier use released); when it fails: TWCC_BUMMER, TWRC_FAILURE, state unchanged, m_App cleared.
    m_CurrentState = dsState_Open;
    logger()->Info("!!! CTWAINDS_Quorvik::openDS: NewState=dsState_Open");
    logger()->Info("Leave CTWAINDS_Quorvik::openDS ret:{}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::closeDS()
{
    logger()->Info("Enter CTWAINDS_Quorvik::closeDS");
    if (m_CurrentState != dsState_Open)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The sensors are released with the sensor set when the entry point deletes this object.
    std::memset(&m_App, 0, sizeof(m_App));
    logger()->Info("Leave CTWAINDS_Quorvik::closeDS success");
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::enableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::enableDS _pData->ShowUI={}",
                   pData != nullptr ? TW_BOOL(pData->ShowUI) : TW_BOOL(0));
    if (m_CurrentState != dsState_Open || pData == nullptr)
    {
        setConditionCode(pData == nullptr ? TWCC_BADVALUE : TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: with the sensor set and the dialog: search, open and configure the sensors
    // (updateDevicesList; failure: TWCC_SEQERROR, state 4); m_nImageCounter = 0; state 5; clear
    // m_bAcquisitionError, m_bCanceled and m_bScanningFromGui; UpdateXferCount;
    // updateScannerFromCaps (false: TWCC_BADVALUE, state 4); then without the dialog
    // ArmAllDevices, AcquireAllDevices and DoXferReadyEvent, with it DisplayTWAINGUI.
    logger()->Error("CTWAINDS_Quorvik::enableDS no sensor set to enable");
    setConditionCode(TWCC_OPERATIONERROR);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::enableDSOnly(TW_USERINTERFACE* pData)
{
    m_bScanningFromGui = false;
    logger()->Info("Enter CTWAINDS_Quorvik::enableDSOnly");
    if (m_CurrentState != dsState_Open || pData == nullptr)
    {
        setConditionCode(pData == nullptr ? TWCC_BADVALUE : TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: with the sensor set and the dialog: updateDevicesList (failure: TWCC_SEQERROR), state 5,
    // UpdateXferCount, the dialog's parameters, DisplayTWAINGUI in its settings-only mode
    // (failure: state 4, TWCC_OPERATIONERROR).
    logger()->Error("CTWAINDS_Quorvik::enableDSOnly no sensor set to enable");
    setConditionCode(TWCC_OPERATIONERROR);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::disableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::disableDS");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // TODO: cancel the pending acquisition of every sensor (the sensor set's
    // CancelPendingAcquisition with m_bScanningFromGui), with the sensor set.
    logger()->Info("CTWAINDS_Quorvik::disableDS m_pGUI->DestroyTWAINGUI");
    // TODO: m_pGUI->DestroyTWAINGUI() (closes the dialog), with the dialog controller.
    m_CurrentState = dsState_Open;
    logger()->Info("!!! CTWAINDS_Quorvik::disableDS: NewState=dsState_Open");
    logger()->Info("Leave CTWAINDS_Quorvik::disableDS success");
    logger()->Flush();
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::processEvent(TW_EVENT* pEvent)
{
    // Called for every event of the application's loop, so it logs nothing.
    if (m_CurrentState < dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    if (pEvent == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // TODO: with a dialog controller, let it run the dialog's posted events (its processEvent) and
    // answer TWRC_DSEVENT when it says the event was the source's.
    pEvent->TWMessage = MSG_NULL;
    return TWRC_NOTDSEVENT;
}

bool CTWAINDS_Quorvik::DoCloseDSOkEvent()
{
    logger()->Info("Enter DoCloseDSOkEvent");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return false;
    }
    return CTWAINDS_Base::DoCloseDSOkEvent();
}

TW_INT16 CTWAINDS_Quorvik::refuseUnbuilt(DS_State first, DS_State last, TW_INT16 conditionCode)
{
    setConditionCode(m_CurrentState < first || m_CurrentState > last ? TWCC_SEQERROR : conditionCode);
    return TWRC_FAILURE;
}

// TODO: the image information, the transfers and the end of transfers, with the sensor set's
// acquisition. Until then each refuses in the states it will accept, after the sequence check.
TW_INT16 CTWAINDS_Quorvik::getImageInfo(TW_IMAGEINFO* pImageInfo)
{
    return refuseUnbuilt(dsState_XferReady, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::getMemoryXfer(TW_SETUPMEMXFER* pData)
{
    return refuseUnbuilt(dsState_Open, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::endXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_XferReady, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::getXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_XferReady, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::resetXfer(TW_PENDINGXFERS* pXfers)
{
    return refuseUnbuilt(dsState_Open, dsState_Xferring, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::transfer()
{
    return refuseUnbuilt(dsState_XferReady, dsState_XferReady, TWCC_BADPROTOCOL);
}

TW_INT16 CTWAINDS_Quorvik::WaitForImage(bool bGetImageInfo)
{
    setConditionCode(TWCC_BADPROTOCOL);
    return TWRC_FAILURE;
}

CTWAINContainer* CTWAINDS_Quorvik::findCapability(TW_UINT16 capId)
{
    // TODO: with the containers: CAP_DEVICEONLINE takes the sensor set's getDeviceOnline as its
    // current value before it is returned; ICAP_BITDEPTH answers getICAP_BITDEPTH.
    return CTWAINDS_Base::findCapability(capId);
}

CTWAINContainer* CTWAINDS_Quorvik::getICAP_BITDEPTH()
{
    // TODO: with the containers: the m_BitDepthMap entry for the current ICAP_PIXELTYPE value.
    return nullptr;
}

TW_INT16 CTWAINDS_Quorvik::validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)
{
    // TODO: with the containers: after the base check, refuse TWFF_BMP with a bit depth of 16 from
    // either side (ICAP_IMAGEFILEFORMAT and ICAP_BITDEPTH, TWCC_BADVALUE).
    return CTWAINDS_Base::validateCapabilitySet(capId, conType, pContainer);
}

bool CTWAINDS_Quorvik::updateScannerFromCaps()
{
    // TODO: with the containers and the sensor set: copy ICAP_PIXELTYPE, the resolutions,
    // ICAP_BITDEPTH, ICAP_IMAGEFILEFORMAT and the largest sensor size into the scan settings.
    return false;
}

void CTWAINDS_Quorvik::UpdateXferCount()
{
    // TODO: with the containers and the settings object of the sensor set: m_Xfers.Count from
    // CAP_XFERCOUNT (or from the settings when there is no such container).
}

void CTWAINDS_Quorvik::UpdateGuiParameters()
{
    // TODO: with the sensor set and the dialog parameter records: the settings object and one
    // entry per open sensor into m_GuiParameters.
}

bool CTWAINDS_Quorvik::ArmAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::ArmAllDevices");
    // TODO: the sensor set's armDevices (every sensor armed, or none), with the sensor set.
    const bool bSuccess = false;
    logger()->Info("Leave CTWAINDS_Quorvik::ArmAllDevices bSuccess={}", bSuccess);
    return bSuccess;
}

void CTWAINDS_Quorvik::AcquireAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::AcquireAllDevices");
    m_bAcquisitionError = false;
    // TODO: the sensor set's LaunchAllAcquisitionThreads, with the sensor set.
    logger()->Info("CTWAINDS_Quorvik::AcquireAllDevices m_pGUI->NotifyXrayCanBeSent(true)");
    // TODO: MainForm::NotifyXRayCanBeSent(true), with the dialog's notifications.
    logger()->Info("Leave CTWAINDS_Quorvik::AcquireAllDevices");
}

bool CTWAINDS_Quorvik::StartScanning()
{
    m_bScanningFromGui = true;
    m_bCanceled = false;
    // TODO: m_Xfers.Count from the settings (65535 when unlimited, else the low 16 bits of the
    // transfer count), with the sensor set's settings object.
    return true;
}

void CTWAINDS_Quorvik::StopScanning()
{
    logger()->Info("Enter CTWAINDS_Quorvik::StopScanning");
    m_bCanceled = true;
    // TODO: the sensor set's CancelPendingAcquisition with m_bScanningFromGui, with the sensor set.
    logger()->Info("Leave CTWAINDS_Quorvik::StopScanning");
}
