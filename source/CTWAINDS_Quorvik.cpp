// CTWAINDS_Quorvik: construction, identity, open, close, enabling and scan control.
#include "source/CTWAINDS_Quorvik.h"

#include "logging/Log.h"
#include "settings/ReadSettingsFile.h"
#include "source/UserInterfaceRegistry.h"
#include "twain/CTWAINContainer.h"
#include "twain/CTWAINContainerBool.h"

#include <cstring>
#include <iostream>
#include <string>

namespace
{
using logs::logger;

// A TW_STR32 of the application's identity, read within its field: the application may have
// filled it to the end without a terminating NUL.
std::string identityText(const char (&field)[sizeof(TW_STR32)])
{
    return std::string(field, strnlen(field, sizeof(field)));
}
} // namespace

CTWAINDS_Quorvik::CTWAINDS_Quorvik(TW_IDENTITY AppID) : m_AppID(AppID)
{
    m_Scanner.SetShift16bitMsb(gbShift16bitMs);
    m_bSaveImagesToFile = gbSaveImagesToFile;
    m_MyIdentity = CTWAINDS_Base::m_TheIdentity;
    m_pGUI = UserInterfaceRegistry::CreateDialogController(*this);
    if (m_pGUI == nullptr)
        logger()->Warn(
            "CTWAINDS_Quorvik::CTWAINDS_Quorvik no dialog controller: enabling with the dialog fails");
}

CTWAINDS_Quorvik::~CTWAINDS_Quorvik()
{
    logger()->Info("Enter CTWAINDS_Quorvik~CTWAINDS_Quorvik");
    // The dialog may still be shown: an unloaded or exiting host closes nothing. The acquisition threads
    // post to the dialog, so they end first; then the dialog, its window and the Qt application.
    m_bApplicationEnding = true;
    m_Scanner.CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
    if (m_pGUI != nullptr)
        m_pGUI->DestroyTWAINGUI();
    m_pGUI.reset();
}

bool CTWAINDS_Quorvik::IsInCall() const
{
    return m_nTripletDepth > 0 || (m_pGUI != nullptr && m_pGUI->IsInCall());
}

TW_UINT16 CTWAINDS_Quorvik::DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                     TW_MEMREF pData)
{
    // Counted on every way out: a close nested in this call leaves the object to the entry point
    // until the count is back to 0.
    struct DepthScope
    {
        int& nDepth;
        explicit DepthScope(int& n) : nDepth(n) { ++nDepth; }
        ~DepthScope() { --nDepth; }
    } depth(m_nTripletDepth);
    if (m_pGUI == nullptr)
        return CTWAINDS_Base::DS_Entry(pOrigin, DG, DAT, MSG, pData);

    if (m_pGUI->IsInCall() && DG == DG_CONTROL)
    {
        // Enabling would build a second dialog while the first is still waiting for its deletion.
        // (A close is taken: the entry point deletes this object once the frames that called back
        // have returned.)
        const bool bEnable = DAT == DAT_USERINTERFACE && (MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY) &&
                             m_pGUI->HasDeferredTeardown();
        if (bEnable)
        {
            logger()->Error("CTWAINDS_Quorvik::DS_Entry refused nested DAT={} MSG={}: the dialog's "
                            "call is still running",
                            DAT, MSG);
            setConditionCode(TWCC_SEQERROR);
            return TWRC_FAILURE;
        }
    }

    // The bracket closes on every way out: a bracket left open would keep a closed dialog forever.
    struct TripletBracket
    {
        IDialogController* pGUI;
        bool bEvents;
        TripletBracket(IDialogController* p, bool b) : pGUI(p), bEvents(b) { pGUI->BeginTriplet(bEvents); }
        ~TripletBracket() { pGUI->EndTriplet(bEvents); }
    } bracket(m_pGUI.get(), DG == DG_CONTROL && DAT == DAT_EVENT && MSG == MSG_PROCESSEVENT);
    const TW_UINT16 twrc = CTWAINDS_Base::DS_Entry(pOrigin, DG, DAT, MSG, pData);
    if (m_CurrentState == dsState_Enabled)
        m_pGUI->PostHeldCloseRequest();
    return twrc;
}

void CTWAINDS_Quorvik::closeDialog()
{
    if (m_pGUI != nullptr)
        m_pGUI->DestroyTWAINGUI();
}

void CTWAINDS_Quorvik::fillIdentityStructure(TW_IDENTITY& identity)
{
    identity = CTWAINDS_Base::m_TheIdentity;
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

    if (!m_Scanner.resetScanner())
    {
        std::memset(&m_App, 0, sizeof(m_App));
        setConditionCode(TWCC_BUMMER);
        logger()->Info("Leave CTWAINDS_Quorvik::openDS ret:{}", TWRC_FAILURE);
        return TWRC_FAILURE;
    }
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

TW_INT16 CTWAINDS_Quorvik::backToOpen(const char* line, TW_INT16 conditionCode)
{
    m_CurrentState = dsState_Open;
    closeDialog();
    logger()->Info(line);
    setConditionCode(conditionCode);
    return TWRC_FAILURE;
}

TW_INT16 CTWAINDS_Quorvik::enableDS(TW_USERINTERFACE* pData)
{
    logger()->Info("Enter CTWAINDS_Quorvik::enableDS _pData->ShowUI={}",
                   pData != nullptr ? TW_BOOL(pData->ShowUI) : TW_BOOL(0));
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (m_CurrentState != dsState_Open || !m_Scanner.updateDevicesList())
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_nImageCounter = 0;
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Enabled");
    m_bAcquisitionError = false;
    m_bCanceled = false;
    m_bScanningFromGui = false;

    UpdateXferCount();
    logger()->Info("CTWAINDS_Quorvik::enableDS  m_Xfers.Count={}", m_Xfers.Count);

    if (!updateScannerFromCaps())
    {
        std::cerr << "ds: There was an error while prepping the image for scanning" << std::endl;
        m_CurrentState = dsState_Open;
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    if (pData->ShowUI == 0)
    {
        if (!ArmAllDevices() || !AcquireAllDevices())
            return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_SEQERROR);
        if (!DoXferReadyEvent())
        {
            m_Scanner.CancelPendingAcquisition(false, CScanner_Quorvik::kApplicationEnded);
            return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_SEQERROR);
        }
        logger()->Info("Leave CTWAINDS_Quorvik::enableDS success");
        return TWRC_SUCCESS;
    }

    bool bIndicators = false;
    if (auto* pIndicators = dynamic_cast<CTWAINContainerBool*>(findCapability(CAP_INDICATORS)))
        pIndicators->GetCurrent(bIndicators);
    UpdateGuiParameters();
    if (m_pGUI == nullptr ||
        m_pGUI->DisplayTWAINGUI(*pData, false, bIndicators, &m_GuiParameters) != TWRC_SUCCESS)
        return backToOpen("!!! CTWAINDS_Quorvik::enableDS: NewState=dsState_Open", TWCC_OPERATIONERROR);
    logger()->Info("Leave CTWAINDS_Quorvik::enableDS success");
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::enableDSOnly(TW_USERINTERFACE* pData)
{
    m_bScanningFromGui = false;
    logger()->Info("Enter CTWAINDS_Quorvik::enableDSOnly");
    if (pData == nullptr)
    {
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    if (m_CurrentState != dsState_Open || !m_Scanner.updateDevicesList())
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    m_CurrentState = dsState_Enabled;
    logger()->Info("!!! CTWAINDS_Quorvik::enableDSOnly: NewState=dsState_Enabled");
    UpdateXferCount();
    UpdateGuiParameters();
    if (m_pGUI == nullptr || m_pGUI->DisplayTWAINGUI(*pData, true, false, &m_GuiParameters) != TWRC_SUCCESS)
        return backToOpen("!!! CTWAINDS_Quorvik::enableDSOnly: NewState=dsState_Open", TWCC_OPERATIONERROR);
    logger()->Info("Leave CTWAINDS_Quorvik::enableDSOnly success");
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Quorvik::disableDS(TW_USERINTERFACE* /*pData*/)
{
    logger()->Info("Enter CTWAINDS_Quorvik::disableDS");
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return TWRC_FAILURE;
    }
    // The waits below may run the dialog's events (a Cancel, a transfer-ready queued): none of them
    // may reach the application from inside its own disable.
    m_bApplicationEnding = true;
    m_Scanner.CancelPendingAcquisition(m_bScanningFromGui, CScanner_Quorvik::kApplicationEnded);
    logger()->Info("CTWAINDS_Quorvik::disableDS m_pGUI->DestroyTWAINGUI");
    closeDialog();
    m_bApplicationEnding = false;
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
    if (m_pGUI == nullptr)
    {
        pEvent->TWMessage = MSG_NULL;
        return TWRC_NOTDSEVENT;
    }
    const bool bOwnEvent = m_pGUI->processEvent(pEvent);
    pEvent->TWMessage = MSG_NULL;
    return bOwnEvent ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
}

bool CTWAINDS_Quorvik::refuseWhileEnding(const char* pszNotification) const
{
    if (!m_bApplicationEnding)
        return false;
    logger()->Warn("CTWAINDS_Quorvik::{} not sent: the application is ending the acquisition",
                   pszNotification);
    return true;
}

bool CTWAINDS_Quorvik::DoXferReadyEvent()
{
    if (refuseWhileEnding("DoXferReadyEvent"))
        return false;
    return CTWAINDS_Base::DoXferReadyEvent();
}

bool CTWAINDS_Quorvik::DoCloseDSRequestEvent()
{
    if (refuseWhileEnding("DoCloseDSRequestEvent"))
        return false;
    return CTWAINDS_Base::DoCloseDSRequestEvent();
}

bool CTWAINDS_Quorvik::DoCloseDSOkEvent()
{
    logger()->Info("Enter DoCloseDSOkEvent");
    if (refuseWhileEnding("DoCloseDSOkEvent"))
        return false;
    if (m_CurrentState != dsState_Enabled)
    {
        setConditionCode(TWCC_SEQERROR);
        return false;
    }
    return CTWAINDS_Base::DoCloseDSOkEvent();
}

void CTWAINDS_Quorvik::UpdateGuiParameters()
{
    m_GuiParameters.m_TwainParameters.SetSettings(&m_Scanner.GetSettings());
    m_Scanner.GetGuiParameters(m_GuiParameters.m_vecDeviceParameters);
}

bool CTWAINDS_Quorvik::ArmAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::ArmAllDevices");
    const bool bSuccess = m_Scanner.armDevices();
    logger()->Info("Leave CTWAINDS_Quorvik::ArmAllDevices bSuccess={}", bSuccess);
    return bSuccess;
}

bool CTWAINDS_Quorvik::AcquireAllDevices()
{
    logger()->Info("Enter CTWAINDS_Quorvik::AcquireAllDevices");
    m_bAcquisitionError = false;
    // A sensor whose thread could not be started would be skipped without a word: the scan fails
    // instead, as a failed arming does (the sensor set has stopped what it started).
    if (!m_Scanner.LaunchAllAcquisitionThreads())
    {
        logger()->Error("Leave CTWAINDS_Quorvik::AcquireAllDevices error");
        return false;
    }
    // The text keeps the call's old form, m_pGUI->NotifyXrayCanBeSent, on purpose.
    logger()->Info("CTWAINDS_Quorvik::AcquireAllDevices m_pGUI->NotifyXrayCanBeSent(true)");
    m_Scanner.Notifications().NotifyXRayCanBeSent(true);
    logger()->Info("Leave CTWAINDS_Quorvik::AcquireAllDevices");
    return true;
}

bool CTWAINDS_Quorvik::StartScanning()
{
    m_bScanningFromGui = true;
    m_bCanceled = false;
    m_Xfers.Count = static_cast<TW_UINT16>(settingsXferCountNow());
    return true;
}

void CTWAINDS_Quorvik::StopScanning()
{
    logger()->Info("Enter CTWAINDS_Quorvik::StopScanning");
    if (m_bApplicationEnding)
    {
        // Inside the application's disable (or the deletion), whose own cancel stops every sensor and
        // says which exposure it drops.
        logger()->Warn("CTWAINDS_Quorvik::StopScanning the application is ending the acquisition: nothing "
                       "more to stop");
        return;
    }
    m_bCanceled = true;
    // An exposure that a sensor holds or is reading out is the patient's, and is still transferred,
    // whether or not the application has heard of it yet: only the sensors still waiting for an
    // exposure stop, and the series ends at the MSG_ENDXFER of the last exposure kept.
    m_Scanner.CancelAcquisitionAwaitingExposure(m_bScanningFromGui);
    if (m_CurrentState == dsState_Enabled && !m_Scanner.HasExposureTaken())
    {
        // Nothing was exposed: the scan ends here, and what could not be stopped is released.
        m_Scanner.CancelPendingAcquisition(m_bScanningFromGui, CScanner_Quorvik::kApplicationEnded);
    }
    logger()->Info("Leave CTWAINDS_Quorvik::StopScanning");
}
