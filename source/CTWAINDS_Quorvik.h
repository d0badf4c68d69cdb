// CTWAINDS_Quorvik: the concrete data source over the sensors.
#pragma once

#include "source/CScanner_Quorvik.h"
#include "source/GuiParameters.h"
#include "source/IDialogController.h"
#include "source/IDialogSource.h"
#include "twain/CTWAINDS_Base.h"
#include "twain/twain.h"

#include <map>
#include <memory>
#include <string>

class CSettings;
class CTWAINContainer;

// The one concrete source: one object per application, made by the entry point right after the
// application's first triplet, initialised at once and deleted when the application closes the
// source or fails to open it. The base dispatches the application's triplets to the overrides
// below; the dialog's controller calls the scan-control functions through IDialogSource.
//
// Threads: every member runs on the application's thread that calls DS_Entry, also when the
// dialog triggers it (its slots and posted events run on that thread). The acquisition threads
// never call into this class; they only post to the dialog. Nothing here takes a lock.
//
// Re-entry: a notification to the application (transfer-ready, close-request, close-OK) may come
// back as triplets before it returns, while the dialog's handler is on the stack. DS_Entry below
// brackets every triplet for the controller and refuses the nested ones that would delete what
// the stack still runs.
//
// Ownership: the entry point owns the object; what the object owns its members' types say. The
// containers of m_CapabilityMap belong to the base.
class CTWAINDS_Quorvik : public CTWAINDS_Base, public IDialogSource
{
public:
    // Builds no capability and opens no sensor; Initialize does the first, enabling the second.
    explicit CTWAINDS_Quorvik(TW_IDENTITY AppID);
    ~CTWAINDS_Quorvik() override;

    CTWAINDS_Quorvik(const CTWAINDS_Quorvik&) = delete;
    CTWAINDS_Quorvik& operator=(const CTWAINDS_Quorvik&) = delete;

    // The base's dispatcher inside the controller's bracket. Nested in a triplet or a dialog action
    // of this source, enabling while a closed dialog still waits for its deletion answers
    // TWRC_FAILURE with TWCC_SEQERROR; a nested MSG_CLOSEDS is taken, and the entry point deletes
    // the object once IsInCall is false. A close request that the dialog made during a transfer
    // goes to the application, from the dialog's event processing, once a triplet leaves the source
    // in dsState_Enabled.
    TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData) override;
    // A triplet of this object, or an action of its dialog, is on the stack.
    bool IsInCall() const override;

    void fillIdentityStructure(TW_IDENTITY& identity) override;
    // Called once by the entry point right after construction: loads the processing bridge and
    // builds the capability table. TWRC_FAILURE leaves TWCC_LOWMEMORY.
    TW_INT16 Initialize() override;
    TW_INT16 enableDS(TW_USERINTERFACE* pData) override;
    TW_INT16 enableDSOnly(TW_USERINTERFACE* pData) override;
    TW_INT16 disableDS(TW_USERINTERFACE* pData) override;
    TW_INT16 getImageInfo(TW_IMAGEINFO* pImageInfo) override;
    TW_INT16 openDS(TW_IDENTITY* pOrigin) override;
    TW_INT16 closeDS() override;
    TW_INT16 getMemoryXfer(TW_SETUPMEMXFER* pData) override;
    TW_INT16 processEvent(TW_EVENT* pEvent) override;
    TW_INT16 endXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 getXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 resetXfer(TW_PENDINGXFERS* pXfers) override;
    TW_INT16 transfer() override;
    // Close-OK after the dialog's Save: only in dsState_Enabled, else TWCC_SEQERROR and false.
    bool DoCloseDSOkEvent() override;
    // The base's, for the dialog's controller. None of the three notifications goes out while the
    // application ends the acquisition (inside its MSG_DISABLEDS, or the source's deletion at its
    // MSG_CLOSEDS or unload): the application has left the states that take them (false, logged).
    bool DoXferReadyEvent() override;
    bool DoCloseDSRequestEvent() override;
    DS_State getCurrentState() const override { return CTWAINDS_Base::getCurrentState(); }
    TW_INT16 dat_capability(TW_UINT16 MSG, TW_CAPABILITY* pCap) override
    {
        return CTWAINDS_Base::dat_capability(MSG, pCap);
    }
    void setConditionCode(TW_INT16 conditionCode) override { CTWAINDS_Base::setConditionCode(conditionCode); }
    // ICAP_XRESOLUTION and ICAP_YRESOLUTION follow the open sensors' binning: each look offers the
    // one resolution they deliver at (GetResolution of the sensor set), the native one before any
    // sensor is configured. In states 6 and 7, once the image is there, it is that image's.
    CTWAINContainer* findCapability(TW_UINT16 capId) override;
    TW_INT16 validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer) override;

    // The way to this source's own dialog: the dialog installs itself there while it is shown.
    DialogNotifications& Notifications() override { return m_Scanner.Notifications(); }

    // Scan control, for enabling without the dialog and for the dialog's controller.
    // Starts one acquisition thread per armed sensor; false when one could not be started (the scan
    // is then cancelled).
    bool AcquireAllDevices() override;
    bool ArmAllDevices() override;
    // The error text of the last arming or thread start that failed; "" when none was recorded.
    const std::string& LastScanError() const override { return m_Scanner.LastArmError(); }
    bool IsAcquisitionPending() const override
    {
        return m_Scanner.AnyAcquisitionThreadRunning() || m_Scanner.IsDevicesImageAvailable();
    }
    bool HasExposureTaken() const override { return m_Scanner.HasExposureTaken(); }
    bool StartScanning() override;
    // The user's cancel: the sensors still waiting for an exposure stop; an exposure a sensor reads
    // out or holds is transferred, and the series ends after it. Nothing at all while the application
    // ends the acquisition (its own disable stops everything).
    void StopScanning() override;

    // The ICAP_BITDEPTH container of the current pixel type, or null (without a condition code).
    CTWAINContainer* getICAP_BITDEPTH();
    // Copies the negotiated values into the sensor set's scan settings; false when one is missing.
    bool updateScannerFromCaps();

    // Fills m_ImageInfo from the sensor set's scan settings.
    TW_INT16 UpdateImageInfo();

protected:
    TW_INT16 WaitForImage(bool bGetImageInfo) override;
    // The resolution of the sensor that delivered the pending image, as the scan settings hold it.
    void getImageResolutionDpi(float& xResolution, float& yResolution) override;
    // Refreshes what the dialog receives before it opens.
    void UpdateGuiParameters();
    // Sets the pending-transfer count m_Xfers.Count from CAP_XFERCOUNT.
    void UpdateXferCount();

private:
    // The settings' transfer count as CAP_XFERCOUNT takes it (65535: unlimited).
    int settingsXferCountNow();
    // Enabling that failed after the state moved on: back to dsState_Open with the given condition.
    TW_INT16 backToOpen(const char* line, TW_INT16 conditionCode);
    // Every drop to dsState_Open closes the dialog: nothing shown may outlive the enabled states.
    void closeDialog();
    // The application ends the acquisition (see DoXferReadyEvent): logs the refusal of the
    // notification named, and gives true.
    bool refuseWhileEnding(const char* pszNotification) const;

    // The sensors, scan settings, processing settings and the processing binding.
    CScanner_Quorvik m_Scanner;
    std::map<int, std::unique_ptr<CTWAINContainer>> m_BitDepthMap; // ICAP_BITDEPTH containers by pixel type
    TW_IDENTITY m_AppID; // the application identity given to the constructor
    // An acquisition wait ended without an image: the next end of transfer drops the pending ones.
    bool m_bAcquisitionError = false;
    // The scan was cancelled: a wait that finds no exposure taken answers TWRC_CANCEL (an image a
    // sensor holds or reads out is still transferred), the next end of transfer drops the pending
    // ones. Set and read on the application's thread only.
    bool m_bCanceled = false;
    // Inside the application's MSG_DISABLEDS, or the object's deletion: the dialog's events that the
    // waits there process send nothing to the application. Application's thread only.
    bool m_bApplicationEnding = false;
    // The dialog controller that ui/ registered, for the object's life; null without ui/.
    DialogControllerPtr m_pGUI{nullptr, nullptr};
    bool m_bScanningFromGui = false; // the current scan was started from the dialog
    int m_nTripletDepth = 0;         // DS_Entry calls on the stack (see IsInCall)
    GuiParameters m_GuiParameters;   // what the dialog receives: one entry per open sensor, the settings
};
