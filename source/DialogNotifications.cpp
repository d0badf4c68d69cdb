// The source's way to notify the open dialog: forwards to the installed receiver, or does nothing.
#include "source/DialogNotifications.h"

std::atomic<IDialogNotifications*> DialogNotifications::m_pReceiver{nullptr};

void DialogNotifications::SetReceiver(IDialogNotifications* pReceiver)
{
    m_pReceiver.store(pReceiver);
}

void DialogNotifications::NotifyXRayCanBeSent(bool bCanBeSent)
{
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->NotifyXRayCanBeSent(bCanBeSent);
}

void DialogNotifications::NotifyXferReadyIfNeeded()
{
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

void DialogNotifications::ProcessAllEvents()
{
    if (IDialogNotifications* pReceiver = m_pReceiver.load())
        pReceiver->ProcessAllEvents();
}
