// DialogNotifications: one source's way to notify its own open dialog.
#pragma once

#include "source/IDialogNotifications.h"

#include <atomic>
#include <mutex>
#include <string>

// Each sensor set holds one, and hands it to its sensors: the source, the sensor set and the sensors
// notify through it, and only the dialog of that source receives, so two sources in one process never
// see each other's lamp, count or transfer-ready. With no receiver installed (no dialog shown) every
// call does nothing.
//
// Threads: SetReceiver and RemoveReceiver run on the application's thread; the notifications read
// the receiver atomically. NotifyXferReadyIfNeeded and NotifyAcquisitionFailed, the notifications
// made on an acquisition thread, hold m_Mutex while they use the receiver, and installing or
// removing one takes it too, so a dialog is never removed (and then deleted) under such a call. The
// application's thread calls the others without the lock: a dialog closed from inside such a call is deleted
// only after it.
//
// Ownership: the receiver is borrowed: the dialog installs itself when it is shown and removes itself
// before it is destroyed. The sensor set and its sensors share this object (shared_ptr): a sensor
// left open (LeftOpenDevices) outlives its set, and its threads still reach the object, never a
// destroyed one. Every dialog of the source is gone before the set.
class DialogNotifications
{
public:
    DialogNotifications() = default;
    DialogNotifications(const DialogNotifications&) = delete;
    DialogNotifications& operator=(const DialogNotifications&) = delete;

    void SetReceiver(IDialogNotifications* pReceiver);
    // Removes the receiver only when it is still the given one.
    void RemoveReceiver(IDialogNotifications* pReceiver);

    void NotifyXRayCanBeSent(bool bCanBeSent);
    void NotifyXferReadyIfNeeded();
    void NotifyIncNbOfImagesAcquired();
    void NotifyEndLastTransfer();
    void NotifyAcquisitionFailed(const std::string& strError);
    void ProcessAllEvents();

private:
    std::atomic<IDialogNotifications*> m_pReceiver{nullptr};
    std::mutex m_Mutex;
};
