// IDialogSource: what the dialog's controller calls on its source.
#pragma once

#include "twain/twain.h"

#include <string>

class CTWAINContainer;
class DialogNotifications;

// The concrete source as its dialog controller (ui/) sees it: the scan control, the notifications
// to the application that the dialog's buttons ask for, the state they depend on, the capability
// access of the controller's helpers, the way to the dialog's own notifications and the text of the
// last failed scan. ui/ calls the source object through this interface only, so it never needs the
// concrete source's header; CTWAINDS_Quorvik implements it.
//
// Threads: the application's thread only, as every call of the concrete source.
//
// Ownership: the controller borrows its source for its whole life; the source owns the controller
// and deletes it first, so the controller never deletes the source through this interface.
class IDialogSource
{
public:
    // Scan control. Marks the next scan as the dialog's and takes its image count from the
    // settings; true.
    virtual bool StartScanning() = 0;
    // Arms every open sensor that has not failed in this enabling; one that refuses is left out of
    // this scan. False only when no sensor was armed.
    virtual bool ArmAllDevices() = 0;
    // Starts one acquisition thread per armed sensor; false when one could not be started.
    virtual bool AcquireAllDevices() = 0;
    // Cancels the scan: the sensors still waiting for an exposure stop and are waited for. An
    // exposure already taken (a sensor reads its image out, or holds it) is kept and transferred,
    // and the series ends after that transfer; its read-out is not waited for.
    virtual void StopScanning() = 0;
    // The error text of the last arming or thread start that failed; "" when none was recorded.
    virtual const std::string& LastScanError() const = 0;
    // The scan is not over: a sensor still waits for its exposure or reads its image out, or holds
    // an image not yet handed over. False once every sensor has ended without an image.
    virtual bool IsAcquisitionPending() const = 0;
    // A sensor was exposed and its image is not handed over yet (it reads it out, or holds it): a
    // cancel keeps the scan going until that image is transferred.
    virtual bool HasExposureTaken() const = 0;

    // The notifications to the application; each only in the state TWAIN allows it, else false.
    virtual bool DoXferReadyEvent() = 0;
    virtual bool DoCloseDSOkEvent() = 0;
    virtual bool DoCloseDSRequestEvent() = 0;
    virtual DS_State getCurrentState() const = 0;

    // Capability access as the application has it: the container of a capability (null when the
    // source has none), the capability triplet, and the condition code the triplet leaves.
    virtual CTWAINContainer* findCapability(TW_UINT16 capId) = 0;
    virtual TW_INT16 dat_capability(TW_UINT16 MSG, TW_CAPABILITY* pCap) = 0;
    virtual void setConditionCode(TW_INT16 conditionCode) = 0;

    // The way to this source's own dialog: the dialog installs itself there while it is shown.
    virtual DialogNotifications& Notifications() = 0;

protected:
    ~IDialogSource() = default;
};
