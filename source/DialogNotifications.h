// The source's way to notify the open dialog: forwards to the installed receiver, or does nothing.
#pragma once

#include "source/IDialogNotifications.h"

#include <atomic>

// Static entry points that the source, the sensor set and the sensors call. With no receiver
// installed (no dialog, or the application runs its own Qt application) every call does nothing.
//
// Threads: SetReceiver runs on the application's thread; the notifications read the receiver
// atomically from any thread. The receiver is borrowed: the dialog installs itself when it is shown
// and removes itself (SetReceiver(nullptr)) before it is destroyed; the source cancels and waits for
// every acquisition thread before it destroys the dialog, so no thread still uses a removed receiver.
class DialogNotifications
{
public:
    static void SetReceiver(IDialogNotifications* pReceiver);

    static void NotifyXRayCanBeSent(bool bCanBeSent);
    static void NotifyXferReadyIfNeeded();
    static void NotifyIncNbOfImagesAcquired();
    static void NotifyEndLastTransfer();
    static void ProcessAllEvents();

private:
    static std::atomic<IDialogNotifications*> m_pReceiver;
};
