// The source's way to notify the open dialog: forwards to the installed receiver, or does nothing.
#pragma once

#include "source/IDialogNotifications.h"

#include <atomic>
#include <mutex>

// Static entry points that the source, the sensor set and the sensors call. With no receiver
// installed (no dialog, or the application runs its own Qt application) every call does nothing.
//
// Threads: SetReceiver and RemoveReceiver run on the application's thread; the notifications read
// the receiver atomically. The receiver is borrowed: the dialog installs itself when it is shown and
// removes itself before it is destroyed. NotifyXferReadyIfNeeded, the one notification made on an
// acquisition thread, holds m_Mutex while it uses the receiver, and installing or removing one takes
// it too, so a receiver is never removed (and then deleted) under that call; this matters when one
// source's thread runs while another source's dialog closes. The application's thread calls the
// others without the lock: a dialog closed from inside such a call is deleted only after it.
class DialogNotifications
{
public:
    static void SetReceiver(IDialogNotifications* pReceiver);
    // Removes the receiver only when it is still the given one (another dialog may have replaced it).
    static void RemoveReceiver(IDialogNotifications* pReceiver);

    static void NotifyXRayCanBeSent(bool bCanBeSent);
    static void NotifyXferReadyIfNeeded();
    static void NotifyIncNbOfImagesAcquired();
    static void NotifyEndLastTransfer();
    static void ProcessAllEvents();

private:
    static std::atomic<IDialogNotifications*> m_pReceiver;
    static std::mutex m_Mutex;
};
