// DialogNotifications: one source's way to notify its own open dialog.
#include "source/DialogNotifications.h"

void DialogNotifications::SetReceiver(IDialogNotifications* pReceiver)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Taking the lock makes the swap wait until a notification sent from an acquisition thread,
    // which holds the lock, has finished with the previous receiver.
    m_pReceiver.store(pReceiver);
}

void DialogNotifications::RemoveReceiver(IDialogNotifications* pReceiver)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The exchange clears the slot only when it still holds this receiver, so a dialog that was
    // already replaced leaves its successor installed; a failed exchange only rewrites the local
    // copy of the argument.
    m_pReceiver.compare_exchange_strong(pReceiver, nullptr);
}

void DialogNotifications::NotifyXRayCanBeSent(bool bCanBeSent)
{
    // No lock here: only the application's thread sends this, and a dialog closed from inside the
    // call is deleted after it returns.
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyXRayCanBeSent(bCanBeSent);
}

void DialogNotifications::NotifyXferReadyIfNeeded()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyXferReadyIfNeeded();
}

void DialogNotifications::NotifyIncNbOfImagesAcquired()
{
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyIncNbOfImagesAcquired();
}

void DialogNotifications::NotifyEndLastTransfer()
{
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyEndLastTransfer();
}

void DialogNotifications::NotifyAcquisitionFailed(const std::string& strError)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyAcquisitionFailed(strError);
}

void DialogNotifications::ProcessAllEvents()
{
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->ProcessAllEvents();
}
