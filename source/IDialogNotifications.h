// The dialog's side of the notifications that the source and its sensors send to it.
#pragma once

#include <string>

// Implemented by the open dialog, which installs itself in its own source's DialogNotifications for
// as long as it is shown (a Qt application, the host's or the source's own, then exists).
// NotifyXferReadyIfNeeded is called on an acquisition thread, NotifyAcquisitionFailed on an
// acquisition thread or the application's, every other function on the application's thread.
class IDialogNotifications
{
public:
    virtual ~IDialogNotifications() = default;

    // Posts the X-ray-ready lamp's new state to the dialog, then processes the calling thread's events.
    virtual void NotifyXRayCanBeSent(bool bCanBeSent) = 0;
    // Posts the transfer-ready event to the dialog, then processes the calling thread's events.
    virtual void NotifyXferReadyIfNeeded() = 0;
    // Posts "one more image acquired" to the dialog, then processes the calling thread's events.
    virtual void NotifyIncNbOfImagesAcquired() = 0;
    // Posts "the last transfer has ended" to the dialog, then processes the calling thread's events.
    virtual void NotifyEndLastTransfer() = 0;
    // Posts a sensor's failure in the scan (strError: the sensor's error text, "" when none was
    // recorded) to the dialog, processing no events: the scan ends with it once no other sensor
    // waits, and the dialog then shows a box, whose loop must not run inside the caller's call.
    virtual void NotifyAcquisitionFailed(const std::string& strError) = 0;
    // Processes the calling thread's pending events, posting nothing.
    virtual void ProcessAllEvents() = 0;
};
