// CTWAIN_UI: the data source's handle on its dialog, and the dialog's only way back into the source.
#pragma once

#include "source/IDialogController.h"
#include "twain/twain.h"

#include <QObject>

#include <string>
#include <vector>

class DialogNotifications;
class GuiParameters;
class IDialogSource;

// The source calls DisplayTWAINGUI when it is enabled (with or without the setup mode),
// DestroyTWAINGUI when it is disabled, and processEvent for every event the application passes; the
// dialog calls Scan, DoXferReady, Save, CancelConfiguration and CancelAcquisition, which turn into
// calls on the source. This class shows nothing: its display operations only record their
// arguments, QT_UI adds the windows.
//
// Re-entry: the source brackets each triplet (BeginTriplet/EndTriplet) and each dialog action
// brackets itself, since both may end in a notification that the application answers with nested
// triplets; a loop that a dialog handler runs is bracketed as an action (BeginLoop/EndLoop), since
// the host's own events run inside it. Teardown that a nested triplet, or the host inside such a
// loop, asks for waits until no bracket is open (HasDeferredTeardown, FinishDeferredTeardown).
//
// Threads: the application's thread only; no lock.
//
// Ownership: m_pDS is borrowed: the source creates the controller in its constructor and deletes
// it (DestroyUI) in its destructor. The controller knows its source only as IDialogSource.
class CTWAIN_UI : public QObject, public IDialogController
{
    Q_OBJECT

public:
    explicit CTWAIN_UI(IDialogSource* pDS);
    ~CTWAIN_UI() override;

    // Records its arguments and forgets the close asked for by an earlier display; TWRC_SUCCESS.
    TW_INT16 DisplayTWAINGUI(TW_USERINTERFACE Data, bool bSetup, bool bIndicators,
                             GuiParameters* pGuiParameters) override;
    // Clears the recorded record, the scan flag and the close asked for (held or sent); the setup
    // and indicator flags keep the values of the last display.
    void DestroyTWAINGUI() override;
    virtual void UpdateProgress(bool bShow, unsigned char percent, unsigned int imageNumber,
                                std::string text);

    // The dialog's actions.
    // Starts a scan from the dialog: arms the sensors and starts their acquisition threads; true when
    // armed. Refused (false, logged) once the dialog has asked the application to close the source.
    virtual bool Scan();
    // Moves the source to state 6 and tells the application an image is ready; false outside state 5.
    virtual bool DoXferReady();
    // Asks the application to close the source, accepting the settings (close-OK; state 5 only).
    virtual void Save();
    // Setup mode's Cancel: asks the application to close the source without accepting anything
    // (close-request; state 5 only).
    virtual void CancelConfiguration();
    // Stops a running scan; with bDoCloseRequestEvent also asks the application to close the source.
    // During a transfer (states 6 and 7), and while an exposure taken is still to be transferred, the
    // request is held and sent once the source is back in state 5 with the scan over
    // (PostHeldCloseRequest), so it is neither lost nor sent before the image.
    virtual void CancelAcquisition(bool bDoCloseRequestEvent);

    // Shows nothing; 0.
    virtual unsigned int MessageBoxA(std::string text, std::string title, unsigned int icon);
    // False: the event is not the source's.
    bool processEvent(TW_EVENT* pEvent) override;

    void BeginTriplet(bool bEventProcessing) override;
    void EndTriplet(bool bEventProcessing) override;
    bool IsInCall() const override { return m_nTripletDepth > 0 || m_nActionDepth > 0; }
    // Something of this source runs below the current triplet: a triplet that this one is nested
    // in, or a dialog action (whose handler is on the stack).
    bool IsNestedCall() const { return m_nTripletDepth > 1 || m_nActionDepth > 0; }
    // A loop that a dialog handler runs (a box's, or its event processing): counted as an action for
    // its whole length, since the host's events run inside it and may disable or close the source
    // while the handler, the dialog and the box are on the stack.
    void BeginLoop();
    void EndLoop();
    bool HasDeferredTeardown() const override;
    void PostHeldCloseRequest() override;

    // Capability helpers over the source's own negotiation; nothing in the system calls them.
    bool GetCapRangeFloat(TW_UINT16 cap, float& min, float& max, float& step);
    float GetCapValueFloat(TW_UINT16 cap);
    int GetCurrentCapIndex(TW_UINT16 cap);
    // The supported values of an integer or boolean capability; null for other classes.
    const std::vector<int>* GetValidCap(TW_UINT16 cap);
    const std::vector<float>* GetValidCapFloat(TW_UINT16 cap);
    bool ResetAllCaps();
    bool SetCapValueFloat(TW_UINT16 cap, float value);
    bool SetCapValueInt(TW_UINT16 cap, int value);

    // Where the source sends its dialog's notifications: the dialog installs itself there while it is
    // shown. Null without a source.
    DialogNotifications* Notifications() const;

    // The mode and flags of the last display; the dialog reads them.
    bool IsSetup() const { return m_bSetup; }
    bool IsScanning() const { return m_bScanning; }
    const TW_USERINTERFACE& UserInterface() const { return m_UserInterface; }
    // The dialog has asked the application to close the source (close-request sent or held for the
    // end of a transfer, or close-OK sent): it starts nothing more until it is disabled.
    bool IsCloseRequested() const { return m_bCloseRequested; }
    // The error text of the source's last failed arming or thread start; "" when none was recorded.
    std::string LastScanError() const;
    // A sensor of the scan still waits, reads its image out or holds it; false without a source.
    bool IsAcquisitionPending() const;
    // A sensor was exposed and its image is not handed over yet; false without a source.
    bool HasExposureTaken() const;

protected:
    // Deletes what a nested teardown left for later; called when no bracket is open. The base
    // never defers, so it has nothing to delete.
    virtual void FinishDeferredTeardown() {}

    IDialogSource* m_pDS; // borrowed: the source that owns this controller
    TW_USERINTERFACE m_UserInterface;
    bool m_bScanning;
    bool m_bSetup;

private:
    // Brackets one dialog action.
    class ActionScope;
    void endAction();
    // Sends a close notification (send gives whether it went out) and marks the close as asked for.
    template <typename Send> void requestClose(Send send);
    // Sends a capability triplet built in a manager block of `size` bytes by `fill`; true on success.
    template <typename Fill> bool sendOneValue(TW_UINT16 cap, TW_UINT32 size, Fill fill);
    bool tripletSucceeded(TW_INT16 twrc);
    // A close request held for an exposure that will not be transferred after all (its read-out
    // failed, the application refused its transfer-ready) goes out once the scan is over in state 5.
    void sendHeldCloseRequestIfScanOver();
    // Sends the held close request, from the dialog's event processing: now when the scan is over in
    // state 5 and no call of the application other than MSG_PROCESSEVENT is on the stack, later
    // (posted again) while one is.
    void sendHeldCloseRequest();

    int m_nTripletDepth = 0;
    int m_nEventTripletDepth = 0; // the MSG_PROCESSEVENT triplets among m_nTripletDepth
    int m_nActionDepth = 0;
    bool m_bCloseRequestHeld = false;
    bool m_bCloseRequestPosted = false; // a sendHeldCloseRequest is queued
    bool m_bCloseRequested = false;     // see IsCloseRequested
};
